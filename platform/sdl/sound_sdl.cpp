// The SDL output of the sound family: the default device at 44100 Hz, signed 16-bit,
// stereo (SDL converts when the hardware differs); the mixer runs in SDL's audio callback, or
// on the virtual clock (KEST_CLOCK=virtual) on the engine thread, as far as the clock says, the
// callback playing what was mixed: a sound then ends, and a play cursor moves, at the same clock
// values as headless, however fast the device takes the samples.
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include "platform/sdl/sdl_backend.h"
#include "platform/sound_internal.h"

namespace kp::detail {

namespace {

class SdlSoundOutput final : public SoundOutput {
public:
    explicit SdlSoundOutput(SoundCore& core) : core_(core), start_(GetBackend().Now()) {}
    ~SdlSoundOutput() override {
        if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "platform: no sound output: %s\n", SDL_GetError());
            return false;
        }
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlSoundOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            std::fprintf(stderr, "platform: no sound output: %s\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void CatchUp() override {
        if (!clocked_) return;
        const uint64_t target = uint64_t{GetBackend().Now() - start_} * kMixRate / 1000;
        int16_t block[2 * 4096];
        while (mixed_ < target) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(target - mixed_, 4096));
            core_.mixer.Mix(block, n);
            mixed_ += n;
            std::lock_guard<std::mutex> hold(lock_);
            mixedSamples_.insert(mixedSamples_.end(), block, block + 2 * n);
            // A clock far ahead of the device keeps only the latest half second.
            if (mixedSamples_.size() > kKeptSamples) {
                mixedSamples_.erase(mixedSamples_.begin(), mixedSamples_.end() - kKeptSamples);
            }
        }
    }

private:
    static constexpr size_t kKeptSamples = 2 * kMixRate / 2;

    static void Callback(void* self, Uint8* stream, int len) {
        auto* out = static_cast<SdlSoundOutput*>(self);
        auto* samples = reinterpret_cast<int16_t*>(stream);
        const size_t count = static_cast<size_t>(len) / 2;
        if (!out->clocked_) {
            out->core_.mixer.Mix(samples, static_cast<uint32_t>(count / 2));
            return;
        }
        // Silence where the clock has not mixed as far as the device plays.
        std::lock_guard<std::mutex> hold(out->lock_);
        const size_t n = std::min(count, out->mixedSamples_.size());
        std::copy_n(out->mixedSamples_.begin(), n, samples);
        out->mixedSamples_.erase(out->mixedSamples_.begin(), out->mixedSamples_.begin() + static_cast<std::ptrdiff_t>(n));
        std::fill(samples + n, samples + count, int16_t{0});
    }

    SoundCore& core_;
    const bool clocked_ = SdlVirtualClock();
    const uint32_t start_;
    uint64_t mixed_ = 0;
    std::mutex lock_;
    std::deque<int16_t> mixedSamples_;  // mixed on the clock, not yet played
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenSdlSoundOutput(SoundCore& core) {
    auto out = std::make_unique<SdlSoundOutput>(core);
    if (!out->Open()) return nullptr;
    return out;
}

}  // namespace kp::detail
