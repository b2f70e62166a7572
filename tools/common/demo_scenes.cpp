// The demo's scene data (see demo_scenes.h).
#include "tools/common/demo_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/demo_picture.h"
#include "tools/common/demo_save.h"
#include "tools/common/wave_writer.h"

namespace {

constexpr uint32_t kRate = 44100;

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
    "コンボで左のボールがたまります",
    "ボールが四つそろうとカットインが入ります",
    "コンボを切らさないようにしましょう",
};

// A tutorial page's picture of the play field, at the game's own size: the start point, the
// six paths and gates (80 apart, so that the whole field fits the left of the page), the
// lanes' colour names under them; on the right of the page what the line speaks of. The
// screen's centre (400, 300) is left in the page's colour.
constexpr int32_t kTutorStartX = 256, kTutorStartY = 96, kTutorGateY = kDemoTutorialGateY;
constexpr int32_t TutorGateX(int32_t lane) { return KestDemoTutorialGateX(lane); }
// Where a note of the lane is at fraction f of its flight to its gate.
int32_t TutorBallX(int32_t lane, double f) { return kTutorStartX + static_cast<int32_t>(std::lround(f * (TutorGateX(lane) - kTutorStartX))); }
int32_t TutorBallY(double f) { return kTutorStartY + static_cast<int32_t>(std::lround(f * (kTutorGateY - kTutorStartY))); }

// The cut-in's character on its page: the field's drawing at about half its size, its
// bust (x 250 to 620 of the screen) in the middle of the panel's 220 columns, the coat's hem
// (the screen's bottom) on the panel's bottom row, 420.
constexpr double kTutorCutinScale = 0.55;
constexpr double kTutorCutinX = 590 - 435 * kTutorCutinScale, kTutorCutinY = 420 - 600 * kTutorCutinScale;

// The stock balls' row as the field shows it: `filled` of the four, at (x, y), on the
// field's plate.
void ComboRow(KestDemoPicture& p, int32_t x, int32_t y, int32_t filled) {
    p.Fill(x - 8, y - 8, x + 4 * 40 + 8, y + 40, kDemoGaugePlate);
    for (int32_t i = 0; i < 4; ++i) {
        if (i < filled) KestDemoDrawStockBall(p, x + 40 * i, y, kDemoStockColours[i]);
        else KestDemoDrawStockSlot(p, x + 40 * i, y);
    }
}

void TutorialPicture(KestDemoCaptions& text, const KestDemoKeys& keys, KestDemoPicture& p, int32_t page, int32_t x) {
    // The stock's two pages show the stock alone: where it fills, and the cut-in.
    const int32_t gates = page == 10 || page == 11 ? 0 : 6;
    for (int32_t lane = 0; lane < gates; ++lane)
        KestDemoDrawPath(p, x + kTutorStartX + 24, kTutorStartY + 24, x + TutorGateX(lane) + 24, kTutorGateY + 24, kDemoLaneColours[lane], true);
    if (gates > 0) KestDemoDrawStart(p, x + kTutorStartX, kTutorStartY);
    const bool lit = page == 3;
    // Each gate with its key's cap under it, as the field shows them.
    for (int32_t lane = 0; lane < gates; ++lane) {
        KestDemoDrawGate(p, lane, x + TutorGateX(lane), kTutorGateY, lit && lane == 2);
        KestDemoDrawKeyCap(text, p, keys.lanes[lane], x + TutorGateX(lane), kTutorGateY + kDemoTutorialCapDy);
    }
    if (page == 1) {
        // The colours' names in the gates' lamps.
        const char* const names[6] = {"赤", "橙", "黄", "緑", "青", "紫"};
        for (int32_t lane = 0; lane < 6; ++lane) {
            const KestDemoRect lamp{x + TutorGateX(lane), kTutorGateY, x + TutorGateX(lane) + 48, kTutorGateY + 48};
            text.Centred(p, names[lane], lamp, 24, 0xFFFFFFFF, 0xFF000000);
        }
    }
    const KestDemoRect right{x + 560, 120, x + 780, 440};
    auto label = [&](const char* words, int32_t top) {
        text.Centred(p, words, {right.left, top, right.right, top + 28}, 22, 0xFFFFFFFF, 0xFF000000);
    };
    auto onGate = [&](int32_t lane) { KestDemoDrawBall(p, x + TutorGateX(lane), kTutorGateY, kDemoLaneColours[lane]); };
    switch (page) {
        case 0:  // notes on their way
            for (const auto& [lane, f] : {std::pair<int32_t, double>{0, 0.35}, {2, 0.75}, {5, 0.55}})
                KestDemoDrawBall(p, x + TutorBallX(lane, f), TutorBallY(f), kDemoLaneColours[lane]);
            KestDemoDrawBall(p, right.left + 86, 150, kDemoLaneColours[4]);
            label("雪玉", 204);
            KestDemoDrawGate(p, 4, right.left + 86, 290, false);
            label("ゲート", 352);
            break;
        case 2:  // a note on its gate
            onGate(2);
            KestDemoDrawGate(p, 2, right.left + 86, 200, false);
            KestDemoDrawBall(p, right.left + 86, 200, kDemoLaneColours[2]);
            label("重なったとき", 270);
            break;
        case 3:  // the key pressed: the gate's lamp lit, its key's cap under it
            onGate(2);
            KestDemoDrawGate(p, 2, right.left + 86, 170, true);
            KestDemoDrawBall(p, right.left + 86, 170, kDemoLaneColours[2]);
            KestDemoDrawKeyCap(text, p, keys.lanes[2], right.left + 86, 170 + kDemoTutorialCapDy);
            label("キーを押すと光る", 280);
            text.Fitted(p, "キーは設定で変更できます", {right.left - 10, 316, right.right + 10, 340}, 18, 2, 0xFFFFFFFF, 0xFF000000);
            break;
        case 4:  // best and better
            onGate(2);
            KestDemoDrawMark(text, p, 2, x + TutorGateX(2), kTutorGateY - 40);
            KestDemoDrawMark(text, p, 2, right.left + 70, 180);
            label("ぴったり", 216);
            KestDemoDrawMark(text, p, 1, right.left + 70, 290);
            label("少しずれる", 326);
            break;
        case 5:  // poor
            KestDemoDrawBall(p, x + TutorBallX(2, 1.08), TutorBallY(1.08), kDemoLaneColours[2]);
            KestDemoDrawMark(text, p, 0, x + TutorBallX(2, 1.08), TutorBallY(1.08) - 40);
            KestDemoDrawMark(text, p, 0, right.left + 70, 220);
            label("大きくずれる", 256);
            break;
        case 6:  // the gauge moving with the play
        case 7:  // the clear line
        case 8:  // all of it
            KestDemoDrawGauge(p, right.left + 96, right.top, 30, 300, page == 7 ? 90 : 140);
            if (page == 6) {
                text.Centred(p, "▲", {right.left + 140, right.top, right.left + 180, right.top + 40}, 28, 0xFFFFFFFF, 0xFF000000);
                text.Centred(p, "▼", {right.left + 140, right.top + 260, right.left + 180, right.top + 300}, 28, 0xFFFFFFFF, 0xFF000000);
            } else if (page == 7) {
                text.Draw(p, "クリア", right.left + 140, right.top + 300 - 300 * 50 / 200 - 14, 22, 0xFFFFFFFF, 0xFF000000);
            } else {
                KestDemoDrawBall(p, x + TutorBallX(1, 0.5), TutorBallY(0.5), kDemoLaneColours[1]);
                onGate(4);
                KestDemoDrawMark(text, p, 2, x + TutorGateX(4), kTutorGateY - 40);
            }
            break;
        case 9:  // a combo: best after best
        case 12:
            for (int32_t lane = 0; lane < 3; ++lane) {
                onGate(lane);
                KestDemoDrawMark(text, p, 2, x + TutorGateX(lane), kTutorGateY - 40 - 36 * (lane % 2));
            }
            if (page == 12) {
                // The stock on the left, as the field keeps it: above the gates, clear of the paths.
                ComboRow(p, x + kDemoStockX, 100, 3);
            } else {
                // The count growing with each best in a row.
                for (int32_t k = 0; k < 3; ++k) {
                    KestDemoDrawMark(text, p, 2, right.left + 20, 140 + 56 * k);
                    text.Draw(p, std::to_string(k + 1) + " コンボ", right.left + 112, 142 + 56 * k, 24, 0xFFFFF0A0, 0xFF000000);
                }
                label("コンボ！", 320);
            }
            break;
        case 10:  // the stock balls filling where the field keeps them: on the left, under the dancer
        {
            // The dancer's place below the page's title, down to where the field's dancer ends.
            const KestDemoRect dancer{x + kDemoDancerX, 84, x + kDemoDancerX + kDemoDancerW, kDemoDancerY + kDemoDancerH};
            p.Fill(dancer.left, dancer.top, dancer.right, dancer.bottom, 0xFFE8E8F0);
            p.Fill(dancer.left + 2, dancer.top + 2, dancer.right - 2, dancer.bottom - 2, 0xFF182838);
            text.Centred(p, "踊り手", dancer, 22, 0xFFFFFFFF, 0xFF000000);
        }
            ComboRow(p, x + kDemoStockX, kDemoStockY, 2);
            text.Draw(p, "← 踊り手の下にたまる", x + kDemoStockX + 180, kDemoStockY + 2, 22, 0xFFFFFFFF, 0xFF000000);
            break;
        case 11:  // the cut-in: the field's character, made small on the band's colour
            ComboRow(p, x + 60, 380, 4);
            p.Fill(x + 480, 130, x + 700, 420, 0xC0203060);
            KestDemoDrawCutinCharacter(p, x + kTutorCutinX, kTutorCutinY, kTutorCutinScale);
            text.Centred(p, "カットイン", {x + 480, 130, x + 700, 160}, 22, 0xFFFFFFFF, 0xFF000000);
            break;
        default:
            break;
    }
}

// n cells of 800 x 600, cell i filled with colour(first + i), its title and page number along
// its top, the picture of its line and the line in the light bar below.
KestDemoPicture TutorialPages(KestDemoCaptions& text, const KestDemoKeys& keys, int32_t n, int32_t first) {
    KestDemoPicture p(800 * n, 600, 0xFF000000);
    p.SetCells(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = 800 * i;
        p.Fill(x, 0, x + 800, 600, KestDemoTutorialColour(first + i));
        TutorialPicture(text, keys, p, first + i, x);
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

bool KestDemoMakeSceneFiles(const KestDemoKeys& keys, std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;

    // The closing page sums the tutorial up: the whole field with its keys and the gauge.
    KestDemoPicture endPage(800, 600, kDemoTutorialEndColour);
    TutorialPicture(text, keys, endPage, 8, 0);
    text.Draw(endPage, "遊び方  まとめ", 40, 30, 40, 0xFFFFFFFF, 0xFF000000);
    endPage.Fill(100, 450, 700, 520, 0xFFF0F0F0);
    text.Fitted(endPage, "説明はここまでです", {100, 450, 700, 520}, 28, 12, 0xFF202020);
    const KestDemoPicture lullaby = KestDemoLullabyBase();

    const std::vector<std::pair<std::string, KestDemoPicture>> pictures = {
        {"parts/tutorial/nomal.pgx", TutorialPages(text, keys, 9, 0)},
        {"parts/tutorial/combo.pgx", TutorialPages(text, keys, 4, 9)},
        {"parts/tutorial/end.pgx", endPage},
        {"parts/tutorial/non.pgx", KestDemoPicture(800, 600, 0xFF202028)},
        {"bg/w.pgx", KestDemoPicture(800, 600, 0xFFFFFFFF)},
        {"ov/10111_base.pgx", lullaby},
        // The gallery's thumbnail of the lullaby's picture (the cg table's row 10111): the
        // picture made small.
        {"ov/10111_base_s.pgx", KestDemoShrink(lullaby, kDemoEventThumbW, kDemoEventThumbH)},
        {"ov/10111_l1.pgx", KestDemoLullabyFront()},
        {"ov/10111_l2.pgx", KestDemoLullabyHills()},
        {"ov/10111_p1.pgx", Glow(32, 0xFFF0C0)},
        {"ov/10111_p2.pgx", Glow(32, 0xC0E0FF)},
        {"bg/bg5060b.pgx", KestDemoBattlePicture(5060)},
        {"bg/bg5061.pgx", KestDemoBattlePicture(5061)},
        {"bg/bg5064.pgx", KestDemoBattlePicture(5064)},
        {"ev/ev1005a_long.pgx", KestDemoFairyLong()},
        {"ev/ev1007a_long.pgx", KestDemoChargeLong()},
        {"ev/ev1007a_bg.pgx", KestDemoChargeBackground()},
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
