// The drawn and synthesised parts of the demo game (see demo_media.h).
#include "tools/common/demo_media.h"

#include <algorithm>
#include <cmath>

#include "data/mem_stream.h"
#include "platform/picture_codec.h"
#include "platform/text.h"
#include "sprite/font_file.h"
#include "sprite/kest_font.h"
#include "tools/common/demo_game.h"
#include "tools/common/wave_writer.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

uint32_t Mix(uint32_t a, uint32_t b, int32_t t, int32_t range) {
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
        const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t / range) << shift;
    }
    return out;
}

// The square at night: stars in a dark sky, a full moon with its halo and a few darker
// patches on its face, the lamps of the station front along the horizon. Drawn over the
// paving of DrawBackground.
void DrawNight(std::vector<uint32_t>& px, int32_t horizon) {
    auto put = [&](int32_t x, int32_t y, uint32_t c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < horizon) px[static_cast<size_t>(y) * kWidth + x] = c;
    };
    // Stars: the program's generator from a fixed start, so the sky is the same every time.
    uint32_t state = 73;
    auto next = [&]() {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767);
    };
    for (int32_t i = 0; i < 140; ++i) {
        const int32_t x = next() % kWidth, y = next() % (horizon - 60), bright = next() % 3;
        const uint32_t c = bright == 0 ? 0xFFFFFFF0u : (bright == 1 ? 0xFFB8C4E0u : 0xFF8090B8u);
        put(x, y, c);
        if (bright == 0) put(x + 1, y, c), put(x, y + 1, c);
    }
    const int32_t mx = 600, my = 120, r = 46;
    for (int32_t y = my - 3 * r; y <= my + 3 * r; ++y) {
        for (int32_t x = mx - 3 * r; x <= mx + 3 * r; ++x) {
            if (x < 0 || x >= kWidth || y < 0 || y >= horizon) continue;
            const int32_t d2 = (x - mx) * (x - mx) + (y - my) * (y - my);
            uint32_t& c = px[static_cast<size_t>(y) * kWidth + x];
            if (d2 <= r * r) {
                const bool patch = (x - mx + 14) * (x - mx + 14) + (y - my + 10) * (y - my + 10) < 150 ||
                                   (x - mx - 12) * (x - mx - 12) + (y - my - 16) * (y - my - 16) < 90;
                c = patch ? 0xFFD8D8C4u : 0xFFF4F2E2u;
            } else if (d2 <= 9 * r * r) {
                // The halo fades out over twice the moon's radius.
                const int32_t t = static_cast<int32_t>(std::sqrt(static_cast<double>(d2))) - r;
                c = Mix(0xFF5A6A96u, c, t, 2 * r);
            }
        }
    }
    // Lamps along the station front: a post and a warm light each.
    for (int32_t lx = 80; lx < kWidth; lx += 160) {
        for (int32_t y = horizon - 70; y < horizon; ++y) put(lx, y, 0xFF10141Cu), put(lx + 1, y, 0xFF10141Cu);
        for (int32_t y = horizon - 80; y < horizon - 68; ++y) {
            for (int32_t x = lx - 5; x < lx + 7; ++x) put(x, y, 0xFFFFD890u);
        }
    }
}

// 1: a morning sky over a paved square (bands of stone below a gradient); 2: an evening sky
// with a low sun over a fountain's silhouette; 3: the square at night under a full moon.
// Integer arithmetic and correctly rounded square roots only, so every build draws the same bytes.
void DrawBackground(int32_t number, std::vector<uint32_t>& px) {
    px.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    const bool evening = number == 2, night = number == 3;
    const uint32_t skyTop = night ? 0xFF060A1Eu : (evening ? 0xFF2B1E4Au : 0xFF6FA8DCu);
    const uint32_t skyLow = night ? 0xFF26345Eu : (evening ? 0xFFF08A4Bu : 0xFFE8F1F8u);
    const uint32_t ground = night ? 0xFF3C4660u : (evening ? 0xFF3A2C2Eu : 0xFFB9B1A4u);
    const int32_t horizon = 380;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint32_t c;
            if (y < horizon) {
                c = Mix(skyTop, skyLow, y, horizon);
            } else {
                // Paving: rows of stones, each row's joints shifted by half a stone.
                const int32_t row = (y - horizon) / 24;
                const int32_t jointX = (x + (row % 2) * 40) % 80;
                const bool joint = (y - horizon) % 24 == 0 || jointX == 0;
                c = joint ? Mix(ground, 0xFF000000u, 1, 3) : Mix(ground, 0xFFFFFFFFu, (x + y) % 7, 40);
            }
            px[static_cast<size_t>(y) * kWidth + x] = c;
        }
    }
    if (night) {
        DrawNight(px, horizon);
        return;
    }
    // The sun (evening) or a pale morning sun, a disc with a hard edge.
    const int32_t sx = evening ? 560 : 160, sy = evening ? 330 : 110, r = evening ? 60 : 40;
    for (int32_t y = sy - r; y <= sy + r; ++y) {
        for (int32_t x = sx - r; x <= sx + r; ++x) {
            if (y < 0 || y >= horizon || (x - sx) * (x - sx) + (y - sy) * (y - sy) > r * r) continue;
            px[static_cast<size_t>(y) * kWidth + x] = evening ? 0xFFFFC36Au : 0xFFFFFBE8u;
        }
    }
    if (evening) {
        // The fountain, dark against the sky: a basin with its rim, a column, a wide bowl and
        // a small top bowl (each bowl wider at its lip), and pale water falling from the lips.
        const uint32_t stone = 0xFF1C1420u, rim = 0xFF3A2A30u, water = 0xFFBFD8E8u;
        auto put = [&](int32_t x, int32_t y, uint32_t c) {
            if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) px[static_cast<size_t>(y) * kWidth + x] = c;
        };
        for (int32_t y = 375; y < 420; ++y) {
            for (int32_t x = 270; x < 530; ++x) put(x, y, y < 381 ? rim : stone);
        }
        for (int32_t y = 300; y < 375; ++y) {
            for (int32_t x = 393; x < 407; ++x) put(x, y, stone);
        }
        const struct {
            int32_t top, bottom, lip, foot;
        } bowls[] = {{330, 348, 80, 22}, {292, 302, 30, 9}};
        for (const auto& bowl : bowls) {
            for (int32_t y = bowl.top; y < bowl.bottom; ++y) {
                const int32_t half = bowl.lip - (bowl.lip - bowl.foot) * (y - bowl.top) / (bowl.bottom - bowl.top);
                for (int32_t x = 400 - half; x < 400 + half; ++x) put(x, y, stone);
            }
            // Water from both lips down to the next level, in a falling curve.
            const int32_t level = bowl.bottom < 340 ? 330 : 375;
            for (int32_t y = bowl.top; y < level; ++y) {
                const int32_t drop = y - bowl.top;
                const int32_t out = bowl.lip + drop * drop / 40;
                for (int32_t side : {-1, 1}) {
                    put(400 + side * out, y, water);
                    put(400 + side * (out - 1), y, water);
                }
            }
        }
        for (int32_t y = 262; y < 292; ++y) put(400, y, water), put(399, y, water);  // the jet
    }
}

}  // namespace

bool KestDemoEncodeBackground(int32_t number, std::vector<uint8_t>& out) {
    kp::PictureData picture;
    picture.width = kWidth;
    picture.height = kHeight;
    DrawBackground(number, picture.pixels);
    return kp::EncodePng(picture, out);
}

bool KestDemoMakeFont(int32_t height, std::vector<uint8_t>& out, std::string& error) {
    ref_ptr<KestFont> font(new KestFont());
    font->Create(height, kp::Lit("ＭＳ ゴシック"), 4);
    if (!font->GetSystemFont()) {
        error = std::string("no IPA font for the glyph fonts: install ") + KEST_DEMO_FONT_PACKAGE;
        return false;
    }
    KestFontFileBuild build;
    if (FAILED(KestBuildFontFile(font.get(), KestFontCodePageCodes(), build))) {
        error = "no glyph could be made";
        return false;
    }
    ref_ptr<KestMemStream> stream(new KestMemStream());
    if (FAILED(KestWriteFontFile(build, stream.get()))) {
        error = "cannot write a glyph font";
        return false;
    }
    out.resize(stream->GetSize());
    stream->Seek(0);
    if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

namespace {

// --- Sounds ---

constexpr uint32_t kRate = 44100;

// A tone of notes (Hz, start and length in ms) on a soft attack and decay, stereo 16-bit.
struct Note {
    double hz;
    int32_t startMs;
    int32_t lengthMs;
};
std::vector<int16_t> Tones(const std::vector<Note>& notes, int32_t totalMs, double amplitude) {
    const size_t frames = static_cast<size_t>(totalMs) * kRate / 1000;
    std::vector<double> mix(frames, 0.0);
    for (const Note& n : notes) {
        const size_t start = static_cast<size_t>(n.startMs) * kRate / 1000;
        const size_t length = static_cast<size_t>(n.lengthMs) * kRate / 1000;
        for (size_t i = 0; i < length && start + i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = std::min(1.0, static_cast<double>(i) / (kRate * 0.01));
            const double decay = 1.0 - static_cast<double>(i) / static_cast<double>(length);
            mix[start + i] += std::sin(2.0 * 3.141592653589793 * n.hz * t) * attack * decay;
        }
    }
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v = std::max(-1.0, std::min(1.0, mix[i] * amplitude));
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

// The system sounds (PCM), the music (Vorbis in WAVE, looping from its "loop" label after a
// one-bar introduction) and the voice (IMA ADPCM).
}  // namespace

bool KestDemoMakeSounds(std::vector<KestDemoFile>& data, std::string& error) {
    data.push_back(KestDemoFile{"se", "se_select01.wav",
                            kestwave::PcmWave16(Tones({{1318.5, 0, 60}}, 80, 0.5), 2, kRate)});
    data.push_back(KestDemoFile{"se", "se_confirm01.wav",
                            kestwave::PcmWave16(Tones({{987.8, 0, 70}, {1318.5, 60, 140}}, 220, 0.5), 2, kRate)});

    // Four bars of a slow arpeggio over A minor, F, C and G; the loop starts at bar two.
    const double chords[4][3] = {{220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {130.8, 164.8, 196.0}, {196.0, 246.9, 293.7}};
    std::vector<Note> notes;
    for (int32_t bar = 0; bar < 4; ++bar) {
        notes.push_back(Note{chords[bar][0] / 2, bar * 1600, 1600});
        for (int32_t step = 0; step < 4; ++step) notes.push_back(Note{chords[bar][step % 3] * 2, bar * 1600 + step * 400, 600});
    }
    const std::vector<int16_t> music = Tones(notes, 6400, 0.25);
    const kestwave::Bytes ogg = kestwave::VorbisEncode(music, 2, kRate, 0.1f);
    if (ogg.empty()) {
        error = "the Vorbis encoder refused the music";
        return false;
    }
    const uint32_t frames = static_cast<uint32_t>(music.size() / 2);
    kestwave::Bytes wave = kestwave::VorbisWave(ogg, 2, kRate, frames);
    // The loop label goes after the data: rebuild the file with "cue " and "LIST" chunks.
    kestwave::Writer withLoop;
    withLoop.AddRaw(kestwave::Bytes(wave.begin() + 12, wave.end()));
    withLoop.Add("cue ", kestwave::Cue({{1, kRate * 1600 / 1000}}));
    withLoop.Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    data.push_back(KestDemoFile{"music", "bgm01.wav", withLoop.Build()});

    // The voice: a short rising and falling hum, mono, as IMA ADPCM in blocks of 1017 samples.
    std::vector<int16_t> hum;
    const std::vector<int16_t> stereo = Tones({{196.0, 0, 700}, {246.9, 250, 450}, {220.0, 500, 600}}, 1100, 0.4);
    for (size_t i = 0; i < stereo.size(); i += 2) hum.push_back(stereo[i]);
    const uint16_t perBlock = 1017;
    kestwave::Writer voice;
    voice.Add("fmt ", kestwave::FmtIma(1, kRate, perBlock));
    voice.Add("fact", kestwave::Fact(static_cast<uint32_t>(hum.size())));
    voice.Add("data", kestwave::ImaEncode(hum, 1, perBlock));
    data.push_back(KestDemoFile{"voice", "q47_0001.wav", voice.Build()});
    return true;
}

std::vector<uint32_t> KestDemoBackground(int32_t number) {
    std::vector<uint32_t> px;
    DrawBackground(number, px);
    return px;
}
