// A music manager whose play position is set by hand, for the minigame's tests and
// `kesttool chart flight`, and for the director's page music: published under the music
// manager's instance identifier, it makes every note's time exact. It records the calls it
// gets (with their arguments) and keeps the sub-volume; it plays nothing.
//
//   ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
//   music->Publish();
//   music->position = 3000;
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/music_mng.h"

class KestRecordingMusic : public KestUnknown<IKMusicMng> {
public:
    HRESULT Init(IKPcmDevice*) override { return Note("Init"); }
    HRESULT Term() override { return Note("Term"); }
    HRESULT GetDevice(IKPcmDevice**) override { return E_FAIL; }
    HRESULT SetTrackFile(int32_t, const char*) override { return Note("SetTrackFile"); }
    HRESULT PlayTrack(int32_t, bool, int32_t, int32_t, int32_t) override { return Note("PlayTrack"); }
    HRESULT PlayStream(IKStream*, bool, int32_t, int32_t, int32_t) override { return Note("PlayStream"); }
    // "PlayFile <name> <loop> <fade-in> <fade-out> <start>".
    HRESULT PlayFile(const char* name, bool loop, int32_t fadeIn, int32_t fadeOut, int32_t start) override {
        return Note(std::string("PlayFile ") + (name ? name : "") + " " + (loop ? "1" : "0") + " " +
                    std::to_string(fadeIn) + " " + std::to_string(fadeOut) + " " + std::to_string(start));
    }
    HRESULT Stop(int32_t fadeOut) override { return Note("Stop " + std::to_string(fadeOut)); }
    bool IsPlaying() override { return playing; }
    HRESULT SetEnabled(bool) override { return S_OK; }
    HRESULT SetVolume(int32_t) override { return S_OK; }
    // Kept, not recorded: a ramp sets it every frame.
    HRESULT SetSubVolume(int32_t volume) override {
        subVolume = volume;
        return S_OK;
    }
    bool IsEnabled() override { return true; }
    int32_t GetVolume() override { return 0; }
    int32_t GetSubVolume() override { return subVolume; }
    HRESULT Update() override { return S_OK; }
    int32_t GetPosition() override { return position; }
    HRESULT GetPlayInfo(KestPcmPlayInfo*) override { return E_FAIL; }
    int32_t GetLength() override { return length; }

    // Publishes this object under IID_KestMusicMngInstance; Withdraw takes it away again.
    void Publish();
    void Withdraw();

    int32_t position = 0;
    bool playing = true;
    int32_t length = 0;
    int32_t subVolume = 0;
    std::vector<std::string> calls;

private:
    HRESULT Note(std::string call) {
        calls.push_back(std::move(call));
        return S_OK;
    }
};
