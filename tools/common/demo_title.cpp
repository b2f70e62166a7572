// The title's demo data (see demo_title.h).
#include "tools/common/demo_title.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"
#include "tools/common/wave_writer.h"

namespace {

// Draws the demo title's pictures in memory, encodes them, then synthesises its music and wraps it
// as a wave with a loop mark. The sizes and places come from the constants of demo_title.h, so the
// buttons and logo are drawn at the same size as the layers that place them. Captions need a
// working KestDemoCaptions, so that is made ready before the first picture. The pictures are
// encoded before the music is made, and a step that fails ends the run with false.
constexpr uint32_t kRate = 44100;
// What each button does: a new game, load, the settings menu, the extras menu, the end.
constexpr const char* kCaptions[5] = {"はじめから", "つづきから", "設定", "おまけ", "終了"};

// A calm loop: a two-chord pad and a slow melody, four seconds; the loop starts at one.
std::vector<int16_t> TitleMusic() {
    const int32_t frames = static_cast<int32_t>(kRate) * 4;
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    const double melody[8] = {392.0, 440.0, 493.9, 587.3, 523.3, 493.9, 440.0, 392.0};
    for (int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double chord = i < frames / 2 ? 196.0 : 174.6;
        // The integer division gives each of the eight notes 22050 frames, half a second: frame
        // 50000 gives 400000 / 176400 = 2, the third note.
        const double note = melody[(i * 8) / frames];
        const double pad = 0.3 * std::sin(2 * M_PI * chord * t) + 0.2 * std::sin(2 * M_PI * chord * 1.5 * t);
        const double lead = 0.3 * std::sin(2 * M_PI * note * t);
        // The three sines add up to at most 0.8, so the peak is 9600 and the cast to 16 bits
        // cannot overflow. Raising the weights or the factor uses up that room.
        const int16_t s = static_cast<int16_t>(std::lround((pad + lead) * 12000.0));
        out[2 * static_cast<size_t>(i)] = s;
        out[2 * static_cast<size_t>(i) + 1] = s;
    }
    return out;
}

}  // namespace

bool KestDemoMakeTitleData(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    // A manager is made here only when the caller has none. It is declared before `text`, so it is
    // also destroyed after it.
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;

    KestDemoPicture maker(800, 600, 0xFF000000);
    maker.Fill(300, 220, 500, 380, 0xFFE0E0E0);
    maker.Fill(310, 230, 490, 370, 0xFF101010);
    text.Centred(maker, "TESK", {300, 220, 500, 380}, 64, 0xFFE0E0E0);

    KestDemoPicture title(800, 600, kDemoTitleGround);
    for (int32_t band = 0; band < 6; ++band) title.Fill(0, 420 + band * 30, 800, 435 + band * 30, 0xFF2A4468);
    const KestDemoRect& l = kDemoTitleLogoRect;
    title.Add({"%logo", 0, l.left, l.top, l.right, l.bottom});
    for (int32_t i = 0; i < 5; ++i) {
        // The buttons start at 300, 352, 404, 456 and 508; the last ends at 548, inside the 600
        // pixel picture.
        const int32_t y = kDemoTitleButtonY(i);
        title.Add({"%btn", i, kDemoTitleButtonX, y, kDemoTitleButtonX + kDemoTitleButtonW, y + kDemoTitleButtonH});
    }

    KestDemoPicture logo(l.right - l.left, l.bottom - l.top, 0x00000000);
    logo.Fill(0, 0, l.right - l.left, l.bottom - l.top, 0xC0F0F0FF);
    logo.Fill(6, 6, l.right - l.left - 6, l.bottom - l.top - 6, 0xE0304878);
    text.Centred(logo, "Halvenne", {0, 0, l.right - l.left, l.bottom - l.top - 24}, 64, 0xFFFFFFFF, 0xFF101828);
    text.Centred(logo, "ハルヴェンヌ", {0, l.bottom - l.top - 44, l.right - l.left, l.bottom - l.top - 8}, 22, 0xFFE0E8FF);

    // The opening: bands from a dark sky down to a pale ground, with marks to follow the scroll.
    KestDemoPicture scroll(kDemoScrollW, kDemoScrollH, 0xFF000000);
    // The steps fill the height exactly (87 x 13 = 1131); the min matters only if kDemoScrollH
    // changes.
    for (int32_t y = 0; y < kDemoScrollH; y += 13) {
        // v runs from 20 at the top to 217 in the last band (y = 1118). It must stay below 256, or
        // it would spill into the green byte of the colour built from it.
        const uint32_t v = static_cast<uint32_t>(20 + 200 * y / kDemoScrollH);
        scroll.Fill(0, y, kDemoScrollW, std::min(y + 13, kDemoScrollH), 0xFF000000 | (v / 2) << 16 | (v * 2 / 3) << 8 | v);
    }
    // The last mark starts at 1100 and is cut to 31 rows by the picture's end.
    for (int32_t y = 100; y < kDemoScrollH; y += 200) scroll.Fill(380, y, 420, std::min(y + 40, kDemoScrollH), 0xFFFFF0C0);

    // Six looks (normal, on, focus, on with focus, disabled, disabled and on) of the five
    // buttons stacked in each; the disabled looks are grey with dark captions.
    const int32_t cellH = 5 * kDemoTitleButtonH;
    KestDemoPicture buttons(6 * kDemoTitleButtonW, cellH, 0x00000000);
    const uint32_t faces[6] = {0xFF3A5A90, 0xFFB04848, 0xFF5A80C8, 0xFFD06060, kDemoTitleDisabled, 0xFF909090};
    for (int32_t cell = 0; cell < 6; ++cell) {
        const bool disabled = cell >= 4;
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t x = cell * kDemoTitleButtonW, y = i * kDemoTitleButtonH;
            buttons.Fill(x + 2, y + 2, x + kDemoTitleButtonW - 2, y + kDemoTitleButtonH - 2, faces[cell]);
            text.Centred(buttons, kCaptions[i], {x, y, x + kDemoTitleButtonW, y + kDemoTitleButtonH}, 22,
                         disabled ? 0xFF404040 : 0xFFFFFFFF, disabled ? 0x00000000 : 0xFF182030);
        }
    }
    // The rectangles cover the first look only; the same button in look n is drawn n x 180 pixels
    // further right.
    for (int32_t i = 0; i < 5; ++i) buttons.Add({"%parts", i, 0, i * kDemoTitleButtonH, kDemoTitleButtonW, (i + 1) * kDemoTitleButtonH});
    buttons.SetCells(6);

    const std::vector<std::pair<std::string, KestDemoPicture>> pictures = {
        {"parts/title/tesk.pgx", maker},        {"parts/title/title.pgx", title}, {"parts/title/title_logo.pgx", logo},
        {"parts/title/scroll.pgx", scroll},     {"parts/title/btn.pgx", buttons},
    };
    // The captions' results are not looked at while drawing, so Check is asked once after the last
    // one, and nothing is encoded if it fails.
    if (!text.Check(error) || !KestDemoEncodePictures(pictures, out, error)) return false;

    const std::vector<int16_t> music = TitleMusic();
    const kestwave::Bytes ogg = kestwave::VorbisEncode(music, 2, kRate, 0.1f);
    if (ogg.empty()) {
        error = "the Vorbis encoder refused the title music";
        return false;
    }
    // The length is given in frames, not samples: 352800 interleaved samples are 176400 stereo
    // frames.
    const kestwave::Bytes wave = kestwave::VorbisWave(ogg, 2, kRate, music.size() / 2);
    kestwave::Writer withLoop;
    // The first 12 bytes are the RIFF header (tag, size, "WAVE"). Only the chunks after it are
    // taken over, so that more chunks can follow them.
    withLoop.AddRaw(kestwave::Bytes(wave.begin() + 12, wave.end()));
    // kRate serves as a position here: frame 44100 is one second in. The id 1 ties this cue point
    // to its label in the next chunk.
    withLoop.Add("cue ", kestwave::Cue({{1, kRate}}));
    withLoop.Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    out.push_back(KestDemoFile{"music", "dravin_song_short_offvocal.wav", withLoop.Build()});
    return true;
}
