// Internal pieces of the sound family: the output end of a device (SDL callback or the
// headless virtual device). Included only by platform/ sources.
#pragma once
#include <memory>
#include "platform/sound_mixer.h"

namespace kp::detail {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Headless: mixes up to the virtual clock's now. SDL: nothing (the callback mixes).
    virtual void CatchUp() = 0;
};

// The mixer of one device and its output end; buffers share it with their device, so a
// buffer that outlives its device still answers (it is no longer heard).
struct SoundCore {
    SoundMixer mixer;
    SoundOutput* output = nullptr;  // engine thread only; null once the device is gone
    void CatchUp() {
        if (output) output->CatchUp();
    }
};

// Null when the output cannot be opened.
std::unique_ptr<SoundOutput> OpenSdlSoundOutput(SoundCore& core);
std::unique_ptr<SoundOutput> OpenHeadlessSoundOutput(SoundCore& core);

}  // namespace kp::detail
