// KestPcmStream: a sound played through a four-second ring buffer that is refilled behind the
// play cursor, so a piece of any length (looping at its "loop" label) plays from a fixed
// amount of memory. While it plays, a KestPcmStreamJob under the sound device's own root job
// ticks it on every refill timer message: fade-in, hold and fade-out of the volume, then the
// refill. KestNullPcmStream is the silent stand-in of a device without output.
//
//   ref_ptr<IKPcmStream> bgm;
//   device->CreatePcmStream(bgm.receive());
//   bgm->LoadFile("bgm/m01.wav", nullptr);
//   bgm->SetFadeInTime(1000);
//   bgm->Play(true);   // sounds from the next timer message on
//
// Fades and the refill time read kp::timeGetTime.
#pragma once
#include <cstdint>

#include "audio/pcm_decoder.h"
#include "audio/pcm_sound.h"
#include "core/job.h"
#include "platform/sound.h"

class KestPcmDevice;
class KestPcmStream;

// Feeds one stream: starts its playback when attached to the device's root job, ticks it
// each step, and stops it when it leaves. The stream pointer is not counted; the stream
// clears it before it goes.
class KestPcmStreamJob : public KestJob {
public:
    explicit KestPcmStreamJob(KestPcmStream* stream) : stream_(stream) {}
    void OnAttachedToRoot() override;
    void OnFrame() override;
    void OnDetach() override;
    // Stops the stream's playback and forgets the stream.
    void StopPlayback();

private:
    KestPcmStream* stream_;
};

class KestPcmStream : public KestUnknown<IKPcmStream> {
public:
    enum FadeState : int32_t { kFadeIn = 0, kHold = 1, kFadeOut = 2 };
    static constexpr int32_t kBufferSeconds = 4;

    explicit KestPcmStream(KestPcmDevice* device);
    ~KestPcmStream() override;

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
    HRESULT Seek(uint32_t sampleFrame) override;
    HRESULT PlayWithLoop(bool loop, int32_t loopStart) override;
    HRESULT Close() override;
    HRESULT SetFadeTimes(uint32_t fadeInMs, uint32_t fadeOutMs) override;
    HRESULT SetFadeInTime(uint32_t ms) override;
    HRESULT SetFadeOutTime(uint32_t ms) override;
    uint32_t GetLength() override;
    virtual void Reserved() {}
    virtual uint32_t GetWritePosition() { return writePosition_; }

    // Used by the feeding job.
    void StartPlayback();
    void StopPlayback();
    // One tick: the fade, the refill, the stop request. False once the stream has ended.
    bool Tick();

    // Looked at by tests.
    kp::SoundBuffer* GetBuffer() const { return buffer_; }
    uint32_t GetBufferSize() const { return bufferSize_; }
    uint32_t GetBytesWritten() const { return bytesWritten_; }
    uint32_t GetBytesPlayed() const { return bytesPlayed_; }
    int32_t GetFadeState() const { return fadeState_; }

private:
    // Sets the buffer's volume to the combination of volume and the master volume.
    void ApplyVolume(int32_t volume);
    // Clears what was played and decodes ahead; false when a sound that does not loop has
    // played all its data.
    bool Refill();
    void Fill(uint32_t request);
    // Bytes decoded into the ring and not played yet (0 when played ran ahead).
    uint32_t Unplayed() const;
    // Zeroes count bytes of the ring from offset (wrapping at the end).
    void ZeroRing(uint32_t offset, uint32_t count);

    ref_ptr<KestPcmDevice> device_;
    ref_ptr<IKPcmDecoder> decoder_;
    ref_ptr<KestPcmStreamJob> job_;
    kp::SoundBuffer* buffer_ = nullptr;  // one reference while held
    bool opened_ = false;
    bool loop_ = true;
    bool stopRequested_ = false;
    int32_t fadeState_ = kFadeIn;
    uint32_t stateStart_ = 0;
    int32_t targetVolume_ = 0;
    uint32_t fadeInTime_ = 0;
    uint32_t fadeOutTime_ = 0;
    bool playing_ = false;
    int32_t pan_ = 0;
    uint32_t bufferSize_ = 0;
    uint32_t writePosition_ = 0;
    uint32_t carry_ = 0;
    uint32_t bytesWritten_ = 0;
    uint32_t bytesPlayed_ = 0;
    uint32_t lastCursor_ = 0;
    int64_t refillTime_ = -1;  // clock value of the last refill, -1 for none
};

// Accepts every call, returns 0 and never plays.
class KestNullPcmStream : public KestUnknown<IKPcmStream> {
public:
    HRESULT Play(bool) override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT SetVolume(int32_t) override { return S_OK; }
    HRESULT SetFrequency(uint32_t) override { return S_OK; }
    HRESULT SetPan(int32_t) override { return S_OK; }
    int32_t GetVolume() override { return 0; }
    bool IsPlaying() override { return false; }
    uint32_t GetFrequency() override { return 0; }
    int32_t GetPan() override { return 0; }
    HRESULT GetPlayInfo(KestPcmPlayInfo*) override { return S_OK; }
    HRESULT Load(IKStream*, IKPcmDecoder*) override { return S_OK; }
    HRESULT LoadFile(const char*, IKPcmDecoder*) override { return S_OK; }
    HRESULT Seek(uint32_t) override { return S_OK; }
    HRESULT PlayWithLoop(bool, int32_t) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT SetFadeTimes(uint32_t, uint32_t) override { return S_OK; }
    HRESULT SetFadeInTime(uint32_t) override { return S_OK; }
    HRESULT SetFadeOutTime(uint32_t) override { return S_OK; }
    uint32_t GetLength() override { return 0; }
};
