// KestSeMng: the sound-effect manager behind IKSeMng (see audio/se_mng.h). A registered key
// owns its voices (the first decoded from the file, the others copies of it); looping
// effects and effects played by file name are streams of their own. Every started sound is
// a PlayingInfo under its identifier until Update finds it finished or it is stopped.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/pcm_device.h"
#include "audio/pcm_sound.h"
#include "audio/se_mng.h"

class KestSeMng : public KestUnknown<IKSeMng> {
public:
    struct PlayingInfo : public KestObject {
        ref_ptr<IKPcmBase> sound;
        bool loop = false;
        bool active = false;      // from its start until it is removed
        uint32_t startFrame = 0;  // the frame counter when it started
        int32_t id = -1;
        int32_t volume = 0;       // own volume
    };
    struct RegisteredSound {
        std::string fileName;
        std::vector<ref_ptr<PlayingInfo>> voices;  // at least one
        bool startedThisFrame = false;
    };

    KestSeMng();
    ~KestSeMng() override;

    HRESULT Init(IKPcmDevice* device) override;
    HRESULT Term() override;
    HRESULT GetDevice(IKPcmDevice** out) override;
    HRESULT Register(int32_t key, const char* fileName, int32_t voices) override;
    HRESULT Update() override;
    HRESULT PlayFile(const char* fileName, bool loop, int32_t* id) override;
    HRESULT Play(int32_t key, bool loop, int32_t* id) override;
    HRESULT Stop(int32_t id) override;
    bool IsPlaying(int32_t id) override;
    HRESULT StopKey(int32_t key) override;
    bool IsKeyPlaying(int32_t key) override;
    HRESULT StopAll() override;
    HRESULT SetEnabled(bool enabled) override;
    HRESULT SetVolume(int32_t volume) override;
    HRESULT SetDefaultVolume(int32_t volume) override;
    bool IsEnabled() override;
    int32_t GetVolume() override;
    int32_t GetDefaultVolume() override;
    HRESULT SetSoundVolume(int32_t id, int32_t volume) override;
    int32_t GetSoundVolume(int32_t id) override;

    // Looked at by tests.
    const std::map<int32_t, RegisteredSound>& GetRegistered() const { return registered_; }
    size_t GetPlayingCount() const { return playing_.size(); }

private:
    void StartSound(const ref_ptr<PlayingInfo>& info, int32_t* id);
    void RemoveSound(PlayingInfo& info);

    ref_ptr<IKPcmDevice> device_;
    std::map<int32_t, RegisteredSound> registered_;
    std::map<int32_t, ref_ptr<PlayingInfo>> playing_;
    int32_t masterVolume_ = 0;
    int32_t defaultVolume_ = 0;
    bool enabled_ = true;
    uint32_t frame_ = 1;
    int32_t nextId_ = 0;
};
