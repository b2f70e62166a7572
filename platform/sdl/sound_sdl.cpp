// The SDL output of the sound family: the default device at 44100 Hz, signed 16-bit,
// stereo (SDL converts when the hardware differs); the mixer runs in SDL's audio callback.
#include <SDL.h>
#include <cstdio>
#include "platform/sound_internal.h"

namespace kp::detail {

namespace {

class SdlSoundOutput final : public SoundOutput {
public:
    explicit SdlSoundOutput(SoundCore& core) : core_(core) {}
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
    void CatchUp() override {}

private:
    static void Callback(void* self, Uint8* stream, int len) {
        auto* out = static_cast<SdlSoundOutput*>(self);
        out->core_.mixer.Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
    }

    SoundCore& core_;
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
