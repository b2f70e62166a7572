// The demo's history voices (see demo_history.h): two falling hums of different pitch.
#include "tools/common/demo_history.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/common/wave_writer.h"

namespace {

constexpr uint32_t kRate = 44100;

// A hum from hz falling a fifth over its length, with a short attack and a linear decay.
std::vector<int16_t> Hum(double hz) {
    const size_t frames = static_cast<size_t>(kDemoHistoryVoiceMs) * kRate / 1000;
    std::vector<int16_t> samples(frames);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        phase += 2.0 * 3.141592653589793 * hz * (1.0 - t / 3.0) / kRate;
        const double attack = std::min(1.0, static_cast<double>(i) / (kRate * 0.01));
        samples[i] = static_cast<int16_t>(std::lround(std::sin(phase) * attack * (1.0 - t) * 0.4 * 32767.0));
    }
    return samples;
}

}  // namespace

bool KestDemoMakeHistoryVoices(std::vector<KestDemoFile>& out, std::string&) {
    out.push_back(KestDemoFile{"voice", "q47_h01.wav", kestwave::PcmWave16(Hum(330.0), 1, kRate)});
    out.push_back(KestDemoFile{"voice", "q47_h02.wav", kestwave::PcmWave16(Hum(220.0), 1, kRate)});
    return true;
}
