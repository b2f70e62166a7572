// The sound interfaces handed out by the sound device: IKPcmBase (what every sound offers),
// IKPcmMem (a sound decoded completely into one buffer: sound effects) and IKPcmStream (a
// sound decoded bit by bit into a four-second ring: music, voices, looping effects), and the
// play information record that a stream fills for effects that follow the music.
//
// Volumes and pans are hundredths of a decibel: volume 0 full, -10000 silent.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKStream;
class IKPcmDecoder;

// Filled by GetPlayInfo; the caller sets flags to choose what is filled. Grouped by field,
// each array indexed by channel.
struct KestPcmPlayInfo {
    enum : int32_t {
        kPosition = 0x1,  // position
        kChannels = 0x2,  // channels
        kCurrent = 0x4,   // current
        kMean = 0x8,      // mean10, mean50, mean100
        kPeak = 0x10,     // peak10, peak50, peak100
    };
    int32_t flags;
    int32_t position;  // milliseconds played since playback began, loops included
    int32_t channels;  // at most 8
    int32_t current[8];  // the sample at the play cursor, as a signed 16-bit value
    int32_t mean10[8];   // mean magnitude over the first 10, 50 and 100 frames from the cursor
    int32_t mean50[8];
    int32_t mean100[8];
    int32_t peak10[8];  // greatest magnitude over the same spans
    int32_t peak50[8];
    int32_t peak100[8];
};

class IKPcmBase : public IUnknown {
public:
    virtual HRESULT Play(bool loop) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT SetVolume(int32_t volume) = 0;
    virtual HRESULT SetFrequency(uint32_t hertz) = 0;
    virtual HRESULT SetPan(int32_t pan) = 0;
    // The sound's own volume (the value last given to SetVolume).
    virtual int32_t GetVolume() = 0;
    virtual bool IsPlaying() = 0;
    virtual uint32_t GetFrequency() = 0;
    virtual int32_t GetPan() = 0;
    // 1 for a null record or a sound without data to report, else 0.
    virtual HRESULT GetPlayInfo(KestPcmPlayInfo* info) = 0;
    // Opens the WAVE data with the decoder (a new KestPcmDecorder when null). 0 or E_FAIL.
    virtual HRESULT Load(IKStream* stream, IKPcmDecoder* decoder) = 0;
    virtual HRESULT LoadFile(const char* name, IKPcmDecoder* decoder) = 0;
    virtual ~IKPcmBase() {}
};

class IKPcmMem : public IKPcmBase {
public:
    // Lets go of the data; size and own volume become 0. Returns 0.
    virtual HRESULT Unload() = 0;
    // Bytes of decoded data.
    virtual uint32_t GetSize() = 0;
    // A second sound on the same device with its own copy of the data. The copy is handed
    // out even when copying failed (then empty, with E_FAIL).
    virtual HRESULT Duplicate(IKPcmMem** out) = 0;
};

class IKPcmStream : public IKPcmBase {
public:
    // Moves the decoder to a sample frame before Play. Returns 0.
    virtual HRESULT Seek(uint32_t sampleFrame) = 0;
    // Starts playing: loops from loopStart, or from the file's "loop" label for -1.
    virtual HRESULT PlayWithLoop(bool loop, int32_t loopStart) = 0;
    // Ends feeding and playback at once and lets go of the decoder. Returns 0.
    virtual HRESULT Close() = 0;
    virtual HRESULT SetFadeTimes(uint32_t fadeInMs, uint32_t fadeOutMs) = 0;
    virtual HRESULT SetFadeInTime(uint32_t ms) = 0;
    virtual HRESULT SetFadeOutTime(uint32_t ms) = 0;
    // Length of the sound in milliseconds, 0 without one.
    virtual uint32_t GetLength() = 0;
};

// Two volumes combined on the linear scale of hundredths: (a + 10000) × (b + 10000) ÷ 10000
// − 10000, truncated toward zero. Worked out in 64 bits so that volumes out of range (from
// scripts) cannot overflow; the result is kept within 32 bits.
inline int32_t KestCombineVolume(int32_t a, int32_t b) {
    const int64_t v = (int64_t{a} + 10000) * (int64_t{b} + 10000) / 10000 - 10000;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}
