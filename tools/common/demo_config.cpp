// The configuration pages' demo data (see demo_config.h).
#include "tools/common/demo_config.h"

#include <cmath>
#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_picture.h"
#include "tools/common/wave_writer.h"

namespace {

// Samples per second. The tone loops and the wave headers both use it, so a change keeps pitch and
// length right.
constexpr uint32_t kRate = 44100;

// A mono hum: each note a sine with a short attack and a decay, the notes one after another.
std::vector<int16_t> Hum(const std::vector<std::pair<double, int32_t>>& notes, double level) {
    // A note's phase and envelope start afresh at its first sample, and the samples of all notes
    // are joined without a gap.
    std::vector<int16_t> out;
    for (const auto& [hz, ms] : notes) {
        // Milliseconds to samples: 150 ms gives 44100 * 150 / 1000 = 6615. The product is 32-bit,
        // so a single note has to stay below about 48 seconds.
        const int32_t n = static_cast<int32_t>(kRate) * ms / 1000;
        for (int32_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The attack climbs from 0 to 1 over the first 441 samples (10 ms), and the decay
            // falls in a straight line to 1/n at the last. Both ends of a note are therefore near
            // silence, and the joins do not click.
            const double attack = std::min(1.0, i / (kRate * 0.01));
            const double decay = 1.0 - static_cast<double>(i) / n;
            // A second harmonic makes the voices sound less like test tones.
            const double s = std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t);
            // The two sines reach at most 1.3 together, so a level of 1.0 peaks below 32500 and
            // still fits 16 bits. A louder harmonic or a larger factor would have to keep that
            // bound.
            out.push_back(static_cast<int16_t>(std::lround(s * attack * decay * level * 25000.0)));
        }
    }
    return out;
}

// Three knocks: low thumps that die away fast.
std::vector<int16_t> Knocks() {
    std::vector<int16_t> out;
    for (int32_t k = 0; k < 3; ++k) {
        // Each knock is 7938 samples long, and the next one starts right after it, which makes
        // 0.54 seconds for the three.
        const int32_t n = static_cast<int32_t>(kRate) * 180 / 1000;
        for (int32_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The level falls by a factor of e every 25 ms. At the end of the 180 ms less than a
            // thousandth is left, so no pause is needed between knocks.
            const double env = std::exp(-t * 40.0);
            const double s = std::sin(2 * M_PI * kDemoKnockHz * t) + 0.5 * std::sin(2 * M_PI * 410.0 * t);
            // The sines add up to at most 1.5, which gives a peak of 30000, inside the 16-bit
            // range.
            out.push_back(static_cast<int16_t>(std::lround(s * env * 20000.0)));
        }
    }
    return out;
}

// Paints one look per cell, side by side from the left, each with a border 2 px wide. `colours`
// must hold as many entries as `cells`: with fewer, the last cells stay transparent.
KestDemoPicture Strip(int32_t cells, int32_t w, int32_t h, std::initializer_list<uint32_t> colours, uint32_t border) {
    KestDemoPicture p(cells * w, h, 0x00000000);
    int32_t i = 0;
    for (uint32_t c : colours) {
        p.Fill(i * w, 0, (i + 1) * w, h, border);
        p.Fill(i * w + 2, 2, (i + 1) * w - 2, h - 2, c);
        ++i;
    }
    p.SetCells(cells);
    return p;
}

}  // namespace

bool KestDemoMakeConfigData(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    // A manager that already exists is used as it is; otherwise this one serves until the function
    // returns.
    if (KestGetInterfaceMng() == nullptr) local.emplace();

    KestDemoPicture window(kDemoCfgWindowW, kDemoCfgWindowH, 0xFFD0D8E8);
    window.Fill(4, 4, kDemoCfgWindowW - 4, kDemoCfgWindowH - 4, 0xE8182840);
    const KestDemoRect& t = kDemoCfgWindowText;
    const KestDemoRect& z = kDemoCfgWindowZoom;
    window.Add({"%text", 0, t.left, t.top, t.right, t.bottom});
    window.Add({"%zoom", 0, z.left, z.top, z.right, z.bottom, "true;true"});
    window.Add({"%default", 0, kDemoCfgDefault.left, kDemoCfgDefault.top, kDemoCfgDefault.right, kDemoCfgDefault.bottom});
    window.Add({"%ok", 0, kDemoCfgOk.left, kDemoCfgOk.top, kDemoCfgOk.right, kDemoCfgOk.bottom});
    window.Add({"%cancel", 0, kDemoCfgCancel.left, kDemoCfgCancel.top, kDemoCfgCancel.right, kDemoCfgCancel.bottom});

    // Track looks: normal, on, focus, on with focus, disabled, disabled and on.
    KestDemoPicture track = Strip(6, kDemoCfgTrackW, kDemoCfgTrackH,
                                  {0xFF304060, 0xFF405878, 0xFF4868A0, 0xFF5878B0, 0xFF404040, 0xFF505050}, 0xFF8090B0);
    // Thumb looks: normal, focus, on, disabled.
    KestDemoPicture thumb = Strip(4, kDemoCfgThumbW, kDemoCfgTrackH, {0xFFE0E0F0, 0xFFFFF0A0, 0xFFFFC040, 0xFF808080}, 0xFF202020);
    // The fill: normal and while the keys adjust the slider, over the track's inside.
    KestDemoPicture bar(2 * kDemoCfgTrackW, kDemoCfgTrackH, 0x00000000);
    // The fill has no border of its own, so it is painted by hand instead of by Strip: 2 px in
    // from the sides and 4 px from top and bottom of each 220 px cell.
    bar.Fill(2, 4, kDemoCfgTrackW - 2, kDemoCfgTrackH - 4, 0xC060A0E0);
    bar.Fill(kDemoCfgTrackW + 2, 4, 2 * kDemoCfgTrackW - 2, kDemoCfgTrackH - 4, 0xC0F0C060);
    bar.SetCells(2);
    const KestDemoRect& a = kDemoCfgSliderArea;
    bar.Add({"%sld_area", 0, a.left, a.top, a.right, a.bottom});
    // The option lists' text button: six looks stretched as frames.
    KestDemoPicture textButton = Strip(6, kDemoCfgTextButtonW, kDemoCfgTextButtonH,
                                       {0xD0284068, 0xD0506898, 0xD0385890, 0xD06080B8, 0xD0404040, 0xD0505050}, 0xFFB0C0E0);
    // The stretched centre starts 6 px in, clear of the 2 px border. The rectangle is given in the
    // first cell's coordinates.
    textButton.Add({"%zoom", 0, 6, 6, kDemoCfgTextButtonW - 6, kDemoCfgTextButtonH - 6, "true;true"});

    const std::vector<std::pair<std::string, KestDemoPicture>> pictures = {
        {"parts/config/cfg_window.pgx", window},        {"parts/config/cfg_slider_base.pgx", track},
        {"parts/config/cfg_pick.pgx", thumb},           {"parts/config/cfg_slider_bar.pgx", bar},
        {"parts/config/cfg_textbtn.pgx", textButton},
    };
    // The pictures come before the sounds, so a failed encoding returns without any sound
    // appended.
    if (!KestDemoEncodePictures(pictures, out, error)) return false;

    out.push_back(KestDemoFile{"se", "knock_schoool_toilet.wav", kestwave::PcmWave16(Knocks(), 1, kRate)});
    // Seven short voices, each its own pitch and contour.
    const struct {
        const char* file;
        std::vector<std::pair<double, int32_t>> notes;
    } voices[] = {
        {"sample_dravin.wav", {{330.0, 150}, {392.0, 200}}},  {"sample_lusane.wav", {{523.3, 120}, {440.0, 120}, {587.3, 160}}},
        {"sample_mirado.wav", {{466.2, 250}, {349.2, 150}}},  {"sample_pelice.wav", {{659.3, 100}, {698.5, 100}, {784.0, 150}}},
        {"sample_tovane.wav", {{415.3, 180}, {554.4, 180}}},  {"sample_etc.wav", {{493.9, 300}}},
        {"sample_etc_m.wav", {{146.8, 200}, {130.8, 200}}},
    };
    // At level 0.5 a voice peaks below 16250. The first one is 6615 + 8820 = 15435 samples long.
    for (const auto& v : voices) out.push_back(KestDemoFile{"voice", v.file, kestwave::PcmWave16(Hum(v.notes, 0.5), 1, kRate)});
    return true;
}
