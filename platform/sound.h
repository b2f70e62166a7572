// The sound family: our stand-in for the part of DirectSound the engine calls. A counted
// device object hands out counted buffers; one mixer (platform/sound_mixer.h) plays the
// secondary buffers into a 44100 Hz, signed 16-bit, stereo output, whatever format the
// primary buffer is given.
//
//   SoundDevice* ds = nullptr;
//   if (SUCCEEDED(kp::CreateSoundDevice(&ds)) && SUCCEEDED(ds->Initialize(nullptr))) {
//       ds->SetCooperativeLevel(hwnd, kp::DSSCL_PRIORITY);
//       SoundBufferDesc d{20, DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS, bytes, 0, &format};
//       SoundBuffer* b = nullptr;
//       ds->CreateSoundBuffer(&d, &b, nullptr);  // then Lock / copy / Unlock / Play
//   }
//
// Backends: SDL opens the default output when the device object is created (no output: the
// creation fails, and the engine runs silent); the mixer runs in SDL's audio callback and
// reads each buffer under that buffer's own lock. Headless: a virtual device whose play
// position follows the virtual clock (44100 output frames per 1000 ms since the device was
// created); every device or buffer call first mixes up to now, so cursors, loop wraps and
// the end of a one-shot are exact. KEST_AUDIO_OUT=<file.wav> also writes what the headless
// device plays (the header is completed when the device goes and at exit).
//
// Lock hands out a copy of the locked region; Unlock copies it back under the buffer's lock,
// so the mixer never reads bytes that the engine is writing.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "platform/types.h"
#include "platform/wave_format.h"

namespace kp {

// Buffer capability flags.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;

// Play, lock and status bits.
constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;

// Cooperative levels (accepted and without effect).
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

// Limits.
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
// The most channels a secondary buffer takes (the mixer plays the first two).
constexpr WORD kSoundMaxChannels = 8;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// Results.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88780082u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);

// A buffer description. dwSize is at least 20 (the size the engine's code writes).
struct SoundBufferDesc {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;  // 0 for the primary buffer
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;  // null for the primary buffer; PCM only otherwise
};

struct SoundBufferCaps {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
};

// A sound buffer. The primary buffer (DSBCAPS_PRIMARYBUFFER) only records SetFormat and
// answers GetFormat / GetCaps; it is never mixed. A secondary buffer holds PCM data
// (8-bit unsigned or 16/24/32-bit signed, 1 to 8 channels of which 0 and 1 are heard, a mono
// buffer on both sides) played at its frequency, volume and pan.
class SoundBuffer {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT GetCaps(SoundBufferCaps* caps) = 0;
    // Byte offsets of the play and write cursors (either pointer may be null).
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // Locks `bytes` at `offset` (flags: DSBLOCK_FROMWRITECURSOR, DSBLOCK_ENTIREBUFFER). A region
    // that passes the end continues at 0 as the second piece (ptr2 / bytes2 null and 0 when
    // it does not, and the lock stops at the end when ptr2 is null). One lock at a time.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD offset) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    // Hundredths of a decibel, -10000 (silent) to 0; needs DSBCAPS_CTRLVOLUME.
    virtual HRESULT SetVolume(LONG volume) = 0;
    // -10000 (left only) to 10000 (right only), hundredths of a decibel taken from the other
    // side; needs DSBCAPS_CTRLPAN.
    virtual HRESULT SetPan(LONG pan) = 0;
    // 100 to 200000 Hz, or DSBFREQUENCY_ORIGINAL; needs DSBCAPS_CTRLFREQUENCY.
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    // Stops; the play cursor stays where it is.
    virtual HRESULT Stop() = 0;
    // Hands the locked pieces back (the byte counts written, at most what was locked).
    virtual HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) = 0;

protected:
    virtual ~SoundBuffer() = default;
};

class SoundDevice {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT Initialize(const GUID* device) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) = 0;
    virtual HRESULT CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** buffer, void* outer) = 0;

protected:
    virtual ~SoundDevice() = default;
};

// A new device object (one reference) with the output open, or DSERR_NODRIVER when there is
// no output.
HRESULT CreateSoundDevice(SoundDevice** device);

// Fault switches for tests (both backends): each makes the named call fail until cleared.
enum class SoundFault : uint32_t {
    CreateDevice,   // CreateSoundDevice: DSERR_NODRIVER
    PrimaryBuffer,  // CreateSoundBuffer of a primary buffer: DSERR_GENERIC
    CreateBuffer,   // CreateSoundBuffer of a secondary buffer: DSERR_OUTOFMEMORY
    Lock,           // DSERR_BUFFERLOST
    Unlock,         // DSERR_INVALIDCALL
};
void SetSoundFault(SoundFault fault, bool on);
void ClearSoundFaults();

namespace headless {
// The capture of what the headless device mixed while capturing was on: interleaved stereo
// 16-bit frames. Starting clears it.
void StartSoundCapture();
void StopSoundCapture();
const std::vector<int16_t>& SoundCapture();
// While capturing, the mixed samples go to `sink` as they are made (interleaved stereo, a few
// thousand frames a call) instead of the capture, which stays empty: a long capture is never
// held in memory. An empty function restores the capture.
void SetSoundCaptureSink(std::function<void(const int16_t* samples, size_t count)> sink);
}  // namespace headless

}  // namespace kp
