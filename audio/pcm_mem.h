// KestPcmMem: a sound decoded completely into one buffer of the platform's mixer (sound
// effects), and KestNullPcmMem, the silent stand-in that a device without output hands out.
//
//   ref_ptr<IKPcmMem> se;
//   device->CreatePcmMem(se.receive());
//   if (SUCCEEDED(se->LoadFile("se/click.wav", nullptr))) se->Play(false);
#pragma once
#include <cstdint>
#include <string>

#include "audio/pcm_sound.h"
#include "platform/sound.h"

class KestPcmDevice;
class IKStream;

// Why a sound file is too large to be decoded whole, checked by its size before any of it is
// read (data/size_bound.h): a file past the largest decoded sound plus room for its headers;
// empty when it fits.
std::string KestPcmMemSizeRefusal(IKStream* stream);

class KestPcmMem : public KestUnknown<IKPcmMem> {
public:
    // Largest decoded size accepted: the largest buffer the mixer makes.
    static constexpr uint32_t kMaxBytes = kp::DSBSIZE_MAX;

    // A sound of the device (entered in its list by the device, not here).
    explicit KestPcmMem(KestPcmDevice* device);
    ~KestPcmMem() override;

    HRESULT Play(bool loop) override;
    HRESULT Stop() override;
    HRESULT SetVolume(int32_t volume) override;
    HRESULT SetFrequency(uint32_t hertz) override;
    HRESULT SetPan(int32_t pan) override;
    int32_t GetVolume() override;
    bool IsPlaying() override;
    uint32_t GetFrequency() override;
    int32_t GetPan() override;
    HRESULT GetPlayInfo(KestPcmPlayInfo* info) override;
    HRESULT Load(IKStream* stream, IKPcmDecoder* decoder) override;
    HRESULT LoadFile(const char* name, IKPcmDecoder* decoder) override;
    HRESULT Unload() override;
    uint32_t GetSize() override;
    HRESULT Duplicate(IKPcmMem** out) override;

    // The buffer while loaded (tests read its flags and volume).
    kp::SoundBuffer* GetBuffer() const { return buffer_; }

private:
    void ReleaseBuffer();
    // Copies this sound's data into copy's new buffer; false on any failure.
    bool CopyInto(KestPcmMem& copy);

    ref_ptr<KestPcmDevice> device_;
    kp::SoundBuffer* buffer_ = nullptr;  // one reference while held
    uint32_t size_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
};

// Accepts every call and plays nothing; reports the volume as silent.
class KestNullPcmMem : public KestUnknown<IKPcmMem> {
public:
    HRESULT Play(bool) override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT SetVolume(int32_t) override { return S_OK; }
    HRESULT SetFrequency(uint32_t) override { return S_OK; }
    HRESULT SetPan(int32_t) override { return S_OK; }
    int32_t GetVolume() override { return -10000; }
    bool IsPlaying() override { return false; }
    uint32_t GetFrequency() override { return 0; }
    int32_t GetPan() override { return 0; }
    HRESULT GetPlayInfo(KestPcmPlayInfo*) override { return S_OK; }
    HRESULT Load(IKStream*, IKPcmDecoder*) override { return S_OK; }
    HRESULT LoadFile(const char*, IKPcmDecoder*) override { return S_OK; }
    HRESULT Unload() override { return S_OK; }
    uint32_t GetSize() override { return 0; }
    HRESULT Duplicate(IKPcmMem** out) override;
};
