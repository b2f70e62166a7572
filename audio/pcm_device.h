// The sound device: owns the sound output for the whole program, keeps the master volume,
// hands out in-memory and streamed sounds, and steps the stream jobs from a 50 ms window
// timer under a root job of its own. Created by class identifier (CLSID_KestPcmDevice) and
// published under IID_KestPcmDeviceInstance. A device whose output cannot be set up hands out
// silent sounds, so the rest of the program runs without special cases.
//
// Volumes are hundredths of a decibel: 0 full, -10000 silent.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKWindow;
class IKPcmMem;
class IKPcmStream;
class KestRootJob;
namespace kp {
struct SoundBufferDesc;  // a buffer description of the platform's mixer
class SoundBuffer;       // a buffer of the platform's mixer
}  // namespace kp

class IKPcmDevice : public IUnknown {
public:
    // Sets up the output for the window (16 bits, 44100 Hz, stereo) and the refill timer.
    // 0, or E_FAIL when there is no output (the device then hands out silent sounds).
    virtual HRESULT Init(IKWindow* window) = 0;
    virtual HRESULT Term() = 0;
    virtual HRESULT SetPrimaryFormat(int32_t bits, int32_t samplesPerSecond, int32_t channels) = 0;
    virtual HRESULT SetMasterVolume(int32_t volume) = 0;
    virtual int32_t GetMasterVolume() = 0;
    // A new sound, handed out with a reference. Returns 0.
    virtual HRESULT CreatePcmMem(IKPcmMem** out) = 0;
    virtual HRESULT CreatePcmStream(IKPcmStream** out) = 0;
    virtual HRESULT CreateBuffer(kp::SoundBufferDesc* description, kp::SoundBuffer** out) = 0;
    // The device's own root job, under which the stream jobs run.
    virtual KestRootJob* GetRootJob() = 0;
    virtual ~IKPcmDevice() {}
};
