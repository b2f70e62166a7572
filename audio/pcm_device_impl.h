// KestPcmDevice: the sound device behind IKPcmDevice (see audio/pcm_device.h). It owns the
// platform's sound device object and primary buffer, keeps the master volume and the list of
// live sounds it created, and runs its own root job (never given a draw target) on every
// WM_TIMER of the main window; the 50 ms timer with identifier 0 that it starts drives the
// refilling of the streamed sounds, whose jobs live under that root job.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/pcm_device.h"
#include "audio/pcm_sound.h"
#include "core/window.h"
#include "platform/sound.h"

class KestPcmDevice : public KestUnknown<IKPcmDevice> {
public:
    KestPcmDevice();
    ~KestPcmDevice() override;

    HRESULT Init(IKWindow* window) override;
    HRESULT Term() override;
    HRESULT SetPrimaryFormat(int32_t bits, int32_t samplesPerSecond, int32_t channels) override;
    HRESULT SetMasterVolume(int32_t volume) override;
    int32_t GetMasterVolume() override;
    HRESULT CreatePcmMem(IKPcmMem** out) override;
    HRESULT CreatePcmStream(IKPcmStream** out) override;
    // The description's flags lose DSBCAPS_STATIC and gain DSBCAPS_LOCSOFTWARE (everything is
    // mixed in software). E_FAIL without a device object.
    HRESULT CreateBuffer(kp::SoundBufferDesc* description, kp::SoundBuffer** out) override;
    KestRootJob* GetRootJob() override;

    // Called by each registered sound when it goes.
    void Unregister(IKPcmBase* sound);
    // True while the sound is in the list of live sounds (tests).
    bool IsRegistered(IKPcmBase* sound) const;
    // True while a device object exists (sounds are real, not silent).
    bool HasOutput() const { return sound_ != nullptr; }

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KestWindowCallbackInfo& info);
    void ReleaseOutput();
    // A new real sound entered in the list, or a null sound without output.
    template <class Real, class Null, class I>
    HRESULT CreateSound(I** out);

    ref_ptr<IKWindow> window_;
    kp::SoundDevice* sound_ = nullptr;     // one reference while held
    kp::SoundBuffer* primary_ = nullptr;   // one reference while held
    ref_ptr<KestWindowCallback> callback_;
    uint32_t timer_ = 0;
    int32_t masterVolume_ = 0;
    // Live sounds in creation order (not counted: each sound removes itself when it goes).
    std::vector<IKPcmBase*> registry_;
    ref_ptr<KestRootJob> rootJob_;
};

// Shared by the in-memory and the streamed sounds.
// The given decoder, or a new one of the default class when none is given (empty if that fails).
ref_ptr<IKPcmDecoder> KestPcmDecoderOrDefault(IKPcmDecoder* given);
// Opens the named file through the stream manager and loads it into sound.
HRESULT KestLoadPcmFile(IKPcmBase* sound, const char* name, IKPcmDecoder* decoder);
