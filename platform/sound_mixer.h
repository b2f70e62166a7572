// The mixer of the sound family: the platform's own secondary buffers (bytes, cursor, loop
// flag, volume, pan, frequency), each guarded by its own lock, summed into the 44100 Hz,
// signed 16-bit stereo output. Both backends use it: SDL from its audio callback, the
// headless device from the engine thread as the virtual clock moves. Included by platform/
// sources and by the benchmarks.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>
#include "platform/wave_format.h"

namespace kp::detail {

constexpr uint32_t kMixRate = 44100;

// One secondary buffer as the mixer sees it. Every field is read and written under `lock`.
struct SoundVoice {
    std::mutex lock;
    std::vector<uint8_t> bytes;
    uint32_t frames = 0;          // whole frames in bytes
    uint32_t blockAlign = 0;      // bytes per frame
    uint32_t bytesPerSample = 0;  // 1 (unsigned), 2, 3 or 4 (signed)
    uint32_t channels = 0;
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;        // frames, 32.32 fixed point
    uint32_t frequency = kMixRate;
    int32_t gainLeft = 65536;     // Q16
    int32_t gainRight = 65536;
};

// 10^(hundredths / 2000) in Q16: 65536 at 0, 0 at -10000 and below.
int32_t SoundGainQ16(int32_t hundredths);
// The two side gains of a volume and a pan (both in hundredths of a decibel).
void SoundSideGains(int32_t volume, int32_t pan, int32_t& left, int32_t& right);

// Adds `frames` output frames of one voice to acc (interleaved left, right) and moves its
// cursor: a looping voice wraps, a one-shot stops at its end (cursor back to 0). The
// caller holds voice.lock.
void MixVoice(SoundVoice& voice, int32_t* acc, uint32_t frames);

class SoundMixer {
public:
    void Add(SoundVoice* voice);
    void Remove(SoundVoice* voice);
    // Mixes every playing voice into out (interleaved stereo), clamped to 16 bits.
    void Mix(int16_t* out, uint32_t frames);

private:
    std::mutex listLock_;  // held for list edits and while one Mix walks the list
    std::vector<SoundVoice*> voices_;
    std::vector<int32_t> acc_;
};

}  // namespace kp::detail
