// The software mixer: linear resampling with a 32.32 fixed-point step, Q16 gains, 16-bit
// clamp of the sum.
#include "platform/sound_mixer.h"

#include <algorithm>
#include <cmath>

namespace kp::detail {

// Sums secondary buffers into interleaved 16-bit stereo. SoundMixer::Mix zeroes a 32-bit
// accumulator, has MixVoice add the listed voices, and clamps only the finished sum, so partial
// sums may pass the 16-bit range. Mix takes the list lock first and a voice's lock inside it; code
// already holding a voice's lock must not call Add, Remove or Mix, or the two threads can
// deadlock.
int32_t SoundGainQ16(int32_t hundredths) {
    if (hundredths <= -10000) return 0;
    if (hundredths >= 0) return 65536;
    // For example, -600 gives 65536 * 10^-0.3, which rounds to 32846, about half amplitude.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
}

void SoundSideGains(int32_t volume, int32_t pan, int32_t& left, int32_t& right) {
    // A positive pan takes its hundredths of a decibel from the left side, a negative one
    // from the right.
    left = SoundGainQ16(volume - (pan > 0 ? pan : 0));
    right = SoundGainQ16(volume + (pan < 0 ? pan : 0));
}

void MixVoice(SoundVoice& v, int32_t* acc, uint32_t frames) {
    if (!v.playing) return;
    if (v.frames == 0) {
        v.playing = false;
        return;
    }
    // Source frames per output frame: a 22050 Hz voice gets 0x80000000, half a frame. The widening
    // to 64 bits must come before the shift.
    const uint64_t step = (uint64_t{v.frequency} << 32) / kMixRate;
    const uint64_t end = uint64_t{v.frames} << 32;
    const uint8_t* data = v.bytes.data();
    const uint32_t bps = v.bytesPerSample;
    const uint32_t rightOffset = v.channels >= 2 ? bps : 0;
    const int64_t gl = v.gainLeft, gr = v.gainRight;
    uint64_t pos = v.position;
    for (uint32_t i = 0; i < frames; ++i) {
        if (pos >= end) {
            if (!v.looping) {
                v.playing = false;
                pos = 0;
                break;
            }
            // The remainder keeps the fractional position across the loop, even when one step is
            // longer than the buffer.
            pos %= end;
        }
        const uint32_t f = static_cast<uint32_t>(pos >> 32);
        const int64_t frac = static_cast<int64_t>((pos >> 16) & 0xFFFF);
        const uint8_t* a = data + size_t{f} * v.blockAlign;
        int32_t l = SampleAs16(a, bps), r = SampleAs16(a + rightOffset, bps);
        if (frac) {
            uint32_t g = f + 1;
            // The last frame has no successor: a loop blends towards frame 0, a one-shot towards
            // itself, so nothing past the data is read.
            if (g >= v.frames) g = v.looping ? 0 : f;
            const uint8_t* b = data + size_t{g} * v.blockAlign;
            l += static_cast<int32_t>(((SampleAs16(b, bps) - l) * frac) >> 16);
            r += static_cast<int32_t>(((SampleAs16(b + rightOffset, bps) - r) * frac) >> 16);
        }
        acc[2 * i] += static_cast<int32_t>((l * gl + 32768) >> 16);
        acc[2 * i + 1] += static_cast<int32_t>((r * gr + 32768) >> 16);
        pos += step;
    }
    // A voice that ends exactly with this block is stopped or wrapped now, not at the next Mix.
    if (v.playing && pos >= end) {
        if (v.looping) {
            pos %= end;
        } else {
            v.playing = false;
            pos = 0;
        }
    }
    v.position = pos;
}

void SoundMixer::Add(SoundVoice* voice) {
    std::lock_guard<std::mutex> guard(listLock_);
    voices_.push_back(voice);
}

void SoundMixer::Remove(SoundVoice* voice) {
    std::lock_guard<std::mutex> guard(listLock_);
    // Waits for a running Mix, so once this returns the mixer no longer touches the voice.
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void SoundMixer::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> guard(listLock_);
    if (acc_.size() < size_t{frames} * 2) acc_.resize(size_t{frames} * 2);
    std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(frames) * 2, 0);
    for (SoundVoice* v : voices_) {
        std::lock_guard<std::mutex> voiceGuard(v->lock);
        MixVoice(*v, acc_.data(), frames);
    }
    for (size_t i = 0; i < size_t{frames} * 2; ++i) {
        out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
    }
}

}  // namespace kp::detail
