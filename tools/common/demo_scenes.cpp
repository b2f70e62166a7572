// The demo's scene data (see demo_scenes.h).
#include "tools/common/demo_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"
#include "tools/common/demo_save.h"
#include "tools/common/wave_writer.h"

namespace {

constexpr uint32_t kRate = 44100;

// Horizontal bands of two colours, band rows high: cheap to compress, and a move shows.
KestDemoPicture Bands(int32_t w, int32_t h, int32_t band, uint32_t a, uint32_t b) {
    KestDemoPicture p(w, h, a);
    for (int32_t y = band; y < h; y += 2 * band) p.Fill(0, y, w, std::min(h, y + band), b);
    return p;
}

// Vertical stripes of two colours.
KestDemoPicture Stripes(int32_t w, int32_t h, int32_t stripe, uint32_t a, uint32_t b) {
    KestDemoPicture p(w, h, a);
    for (int32_t x = stripe; x < w; x += 2 * stripe) p.Fill(x, 0, std::min(w, x + stripe), h, b);
    return p;
}

// The pages' lines: how the snowball game is played (nine pages), then its combos (four).
const char* const kTutorialLines[13] = {
    "雪玉が上から六つのゲートへ飛んできます",
    "ゲートはそれぞれ色で見分けられます",
    "雪玉がゲートに重なったときに",
    "そのゲートのキーを押しましょう",
    "ぴったりならベスト、少しずれるとベター",
    "大きくずれるとプアになります",
    "右のゲージは成績で伸び縮みします",
    "曲の終わりにゲージが残っていればクリア",
    "それでは始めましょう！",
    "続けて当てるとコンボになります",
    "コンボで左下のボールがたまります",
    "ボールが四つそろうとカットインが入ります",
    "コンボを切らさないようにしましょう",
};

// n cells of 800 x 600, cell i filled with colour(first + i), its title and page number along
// its top and its line in the light bar below.
KestDemoPicture TutorialPages(KestDemoCaptions& text, int32_t n, int32_t first) {
    KestDemoPicture p(800 * n, 600, 0xFF000000);
    p.SetCells(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = 800 * i;
        p.Fill(x, 0, x + 800, 600, KestDemoTutorialColour(first + i));
        p.Fill(x + 100, 450, x + 700, 520, 0xFFF0F0F0);
        const std::string title = std::string(first == 0 ? "遊び方" : "コンボ") + "  " + std::to_string(i + 1) + " / " + std::to_string(n);
        text.Draw(p, title, x + 40, 30, 40, 0xFFFFFFFF, 0xFF000000);
        text.Fitted(p, kTutorialLines[first + i], {x + 100, 450, x + 700, 520}, 28, 12, 0xFF202020);
    }
    return p;
}

// A round glow of the colour, opaque in the middle and clear at the edge.
KestDemoPicture Glow(int32_t size, uint32_t rgb) {
    KestDemoPicture p(size, size, 0x00000000);
    const double r = size / 2.0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            if (d >= 1.0) continue;
            const uint32_t a = static_cast<uint32_t>(std::lround(255.0 * (1.0 - d * d)));
            p.Fill(x, y, x + 1, y + 1, (a << 24) | (rgb & 0xFFFFFF));
        }
    }
    return p;
}

// The lullaby: a slow melody over a held chord, stereo (the melody leans left, the chord
// right), its level swelling and fading every eight seconds so that the particles' glow moves.
std::vector<int16_t> Lullaby() {
    const size_t frames = static_cast<size_t>(kDemoLullabyMs) * kRate / 1000;
    const double melody[8] = {392.0, 329.6, 349.2, 293.7, 329.6, 261.6, 293.7, 196.0};
    std::vector<int16_t> samples(frames * 2);
    const double pi = 3.141592653589793;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const size_t note = static_cast<size_t>(t / 1.5) % 8;
        const double inNote = std::fmod(t, 1.5);
        const double swell = 0.25 + 0.75 * (0.5 - 0.5 * std::cos(2.0 * pi * t / 8.0));
        const double lead = std::sin(2.0 * pi * melody[note] * t) * std::exp(-1.2 * inNote) * swell;
        const double chord = (std::sin(2.0 * pi * 130.8 * t) + std::sin(2.0 * pi * 196.0 * t)) * 0.5 * swell;
        samples[2 * i] = static_cast<int16_t>(std::lround(20000.0 * (0.7 * lead + 0.3 * chord)));
        samples[2 * i + 1] = static_cast<int16_t>(std::lround(20000.0 * (0.3 * lead + 0.7 * chord)));
    }
    return samples;
}

// A short voice line: a hum rising from `hz`, mono IMA ADPCM.
kestwave::Bytes VoiceLine(double hz, int32_t ms) {
    const size_t frames = static_cast<size_t>(ms) * kRate / 1000;
    std::vector<int16_t> hum(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::sin(3.141592653589793 * static_cast<double>(i) / static_cast<double>(frames));
        hum[i] = static_cast<int16_t>(std::lround(12000.0 * env * std::sin(2.0 * 3.141592653589793 * hz * (1.0 + t / 4.0) * t)));
    }
    const uint16_t perBlock = 1017;
    kestwave::Writer voice;
    voice.Add("fmt ", kestwave::FmtIma(1, kRate, perBlock));
    voice.Add("fact", kestwave::Fact(static_cast<uint32_t>(hum.size())));
    voice.Add("data", kestwave::ImaEncode(hum, 1, perBlock));
    return voice.Build();
}

}  // namespace

uint32_t KestDemoTutorialColour(int32_t cell) {
    static const uint32_t kColours[13] = {0xFF803030, 0xFF308030, 0xFF303080, 0xFF808030, 0xFF803080, 0xFF308080,
                                          0xFFA06020, 0xFF20A060, 0xFF6020A0, 0xFFC04040, 0xFF40C040, 0xFF4040C0,
                                          0xFFC0C040};
    return cell >= 0 && cell < 13 ? kColours[cell] : 0xFF000000;
}

bool KestDemoMakeSceneFiles(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;

    // The mask layer: a dark hill over the lower left and a tree on the right are opaque, the
    // sky between them clear; the particles pass behind them.
    KestDemoPicture hills(800, 600, 0x00000000);
    hills.Fill(0, 380, 520, 600, 0xFF142018);
    hills.Fill(0, 300, 300, 380, 0xFF142018);
    hills.Fill(640, 120, 720, 600, 0xFF102014);
    KestDemoPicture front(800, 600, 0x00000000);
    front.Fill(0, 560, 800, 600, 0xFF080C10);  // the window sill in front of everything
    KestDemoPicture endPage(800, 600, kDemoTutorialEndColour);
    endPage.Fill(100, 450, 700, 520, 0xFFF0F0F0);
    text.Fitted(endPage, "説明はここまでです", {100, 450, 700, 520}, 28, 12, 0xFF202020);
    KestDemoPicture bg5061(800, 600, kDemoBattleBg5061);
    bg5061.Fill(0, 0, 800, 60, 0xFF402818);
    KestDemoPicture bg5064(800, 600, kDemoBattleBg5064);
    bg5064.Fill(0, 0, 800, 60, 0xFF184028);

    const std::vector<std::pair<std::string, KestDemoPicture>> pictures = {
        {"parts/tutorial/nomal.pgx", TutorialPages(text, 9, 0)},
        {"parts/tutorial/combo.pgx", TutorialPages(text, 4, 9)},
        {"parts/tutorial/end.pgx", endPage},
        {"parts/tutorial/non.pgx", KestDemoPicture(800, 600, 0xFF202028)},
        {"bg/w.pgx", KestDemoPicture(800, 600, 0xFFFFFFFF)},
        {"ov/10111_base.pgx", Bands(800, 600, 50, 0xFF101838, 0xFF182448)},
        // The gallery's thumbnail of the lullaby's picture (the cg table's row 10111).
        {"ov/10111_base_s.pgx", Bands(kDemoEventThumbW, kDemoEventThumbH, 8, 0xFF101838, 0xFF182448)},
        {"ov/10111_l1.pgx", front},
        {"ov/10111_l2.pgx", hills},
        {"ov/10111_p1.pgx", Glow(32, 0xFFF0C0)},
        {"ov/10111_p2.pgx", Glow(32, 0xC0E0FF)},
        {"bg/bg5060b.pgx", Stripes(1200, 600, 100, 0xFF605040, 0xFF504060)},
        {"bg/bg5061.pgx", bg5061},
        {"bg/bg5064.pgx", bg5064},
        {"ev/ev1005a_long.pgx", Bands(kDemoFairyLongW, kDemoFairyLongH, 91, 0xFFE0D0F0, 0xFFC0B0E0)},
        {"ev/ev1007a_long.pgx", Stripes(kDemoChargeLongW, kDemoChargeLongH, 127, 0xFFF0E0C0, 0xFFD0B080)},
        {"ev/ev1007a_bg.pgx", Stripes(kDemoChargeBgW, 600, 80, 0xFF402020, 0xFF602828)},
    };
    if (!text.Check(error) || !KestDemoEncodePictures(pictures, out, error)) return false;

    const std::vector<int16_t> song = Lullaby();
    const kestwave::Bytes ogg = kestwave::VorbisEncode(song, 2, kRate, -0.1f);
    if (ogg.empty()) {
        error = "the Vorbis encoder refused the lullaby";
        return false;
    }
    out.push_back(KestDemoFile{"music", "m90_komoriuta.wav", kestwave::VorbisWave(ogg, 2, kRate, song.size() / 2)});
    out.push_back(KestDemoFile{"voice", "ef_fairylance.wav", VoiceLine(330.0, 1400)});
    out.push_back(KestDemoFile{"voice", "ef_lancecharge.wav", VoiceLine(262.0, 1800)});
    // The "b" forms the voice manager plays instead while the player's name was changed.
    out.push_back(KestDemoFile{"voice", "ef_fairylanceb.wav", VoiceLine(330.0, 1400)});
    out.push_back(KestDemoFile{"voice", "ef_lancechargeb.wav", VoiceLine(262.0, 1800)});
    return true;
}
