// The headless output of the sound family: a virtual device that mixes, on the engine
// thread, everything due by the virtual clock (44100 frames per 1000 ms since the device was
// created), with an optional capture for tests and KEST_AUDIO_OUT=<file.wav>.
#include <cstdio>
#include <cstdlib>
#include "platform/files.h"
#include "platform/internal.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

namespace kp::detail {

namespace {

class HeadlessSoundOutput;

struct HeadlessSound {
    bool capturing = false;
    std::vector<int16_t> capture;
    std::function<void(const int16_t*, size_t)> sink;
    HeadlessSoundOutput* live = nullptr;
    bool exitHook = false;
};
HeadlessSound& HS() {
    static HeadlessSound state;
    return state;
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class HeadlessSoundOutput final : public SoundOutput {
public:
    explicit HeadlessSoundOutput(SoundCore& core) : core_(core), start_(GetBackend().Now()) {
        const char* path = std::getenv("KEST_AUDIO_OUT");
        if (path && *path) {
            // Written while it plays, in place: a new file made at the name, never through a link.
            file_ = CreateHostFileForWriting(path);
            if (!file_) std::fprintf(stderr, "platform: cannot write KEST_AUDIO_OUT file %s\n", path);
            if (file_) WriteHeader();
        }
        HeadlessSound& hs = HS();
        hs.live = this;
        if (!hs.exitHook) {
            hs.exitHook = true;
            std::atexit([] {
                if (HS().live) HS().live->Finish();
            });
        }
    }
    ~HeadlessSoundOutput() override {
        Finish();
        if (file_) std::fclose(file_);
        if (HS().live == this) HS().live = nullptr;
    }

    void CatchUp() override {
        const uint32_t elapsed = GetBackend().Now() - start_;
        const uint64_t target = uint64_t{elapsed} * kMixRate / 1000;
        int16_t block[2 * 4096];
        while (mixed_ < target) {
            const uint32_t n = static_cast<uint32_t>(target - mixed_ < 4096 ? target - mixed_ : 4096);
            core_.mixer.Mix(block, n);
            HeadlessSound& hs = HS();
            if (hs.capturing && hs.sink) {
                hs.sink(block, size_t{2} * n);
            } else if (hs.capturing) {
                hs.capture.insert(hs.capture.end(), block, block + 2 * n);
            }
            if (file_) {
                // Little-endian hosts only write the samples as they lie in memory.
                std::fwrite(block, 4, n, file_);
                dataBytes_ += uint64_t{n} * 4;
            }
            mixed_ += n;
        }
    }

    // Mixes up to now and completes the file's header (the file stays open for more).
    void Finish() {
        CatchUp();
        if (!file_) return;
        WriteHeader();
        std::fseek(file_, 0, SEEK_END);
        std::fflush(file_);
    }

private:
    void WriteHeader() {
        const uint32_t data = dataBytes_ > 0xFFFFFFD3u ? 0xFFFFFFD3u : static_cast<uint32_t>(dataBytes_);
        uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                         1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
        PutLe32(h + 4, 36 + data);
        PutLe32(h + 24, kMixRate);
        PutLe32(h + 28, kMixRate * 4);
        PutLe32(h + 40, data);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file_);
    }

    SoundCore& core_;
    uint32_t start_;
    uint64_t mixed_ = 0;
    std::FILE* file_ = nullptr;
    uint64_t dataBytes_ = 0;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenHeadlessSoundOutput(SoundCore& core) {
    return std::make_unique<HeadlessSoundOutput>(core);
}

}  // namespace kp::detail

namespace kp::headless {
using kp::detail::HS;

void StartSoundCapture() {
    HS().capture.clear();
    HS().capturing = true;
}
void StopSoundCapture() { HS().capturing = false; }
const std::vector<int16_t>& SoundCapture() { return HS().capture; }
void SetSoundCaptureSink(std::function<void(const int16_t*, size_t)> sink) { HS().sink = std::move(sink); }

}  // namespace kp::headless
