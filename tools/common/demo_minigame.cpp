// The minigame's demo pictures (see demo_minigame.h).
#include "tools/common/demo_minigame.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/interface_mng.h"
#include "platform/keyboard.h"
#include "tools/common/chart_writer.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"
#include "tools/common/wave_writer.h"

namespace {

using Layer = KestDemoLayer;
using Picture = KestDemoPicture;

constexpr int W = kDemoDancerW, H = kDemoDancerH;
// The face colours of the moods 0..3, so that a probe tells the cells apart.
constexpr uint32_t kMoodColours[4] = {0xFF8090B0, 0xFFF0C8A0, 0xFFF8A8B8, 0xFFFFE060};

// A point layer: the left/top of "%center" is the point a part turns about.
Layer Centre(int x, int y) { return {"%center", 0, x, y, x + 1, y + 1}; }

// The dancing character's parts, each laid out on the character's whole area (W x H), and
// the still character with one cell per mood.
void AddCharacter(std::vector<std::pair<std::string, Picture>>& pictures) {
    Picture bg(6 * W, H, 0x00000000);
    bg.Cells(6, {0xFF283048, 0xFF302848, 0xFF483028, 0xFF284830, 0xFF404020, 0xFF203C40});
    pictures.emplace_back("parts/game/c_bg.pgx", bg);

    Picture face(4 * W, H, 0x00000000);
    face.Cells(4, {});
    for (int m = 0; m < 4; ++m) {
        face.Fill(m * W + 60, 40, m * W + 120, 100, kMoodColours[m]);
        face.Fill(m * W + 72, 60, m * W + 80, 68, 0xFF202020);  // eyes
        face.Fill(m * W + 100, 60, m * W + 108, 68, 0xFF202020);
    }
    face.Add(Centre(90, 100));  // the neck: the head turns about it
    pictures.emplace_back("parts/game/c_face.pgx", face);

    Picture strand(W, H, 0x00000000);
    strand.Fill(86, 20, 94, 40, 0xFF603020);
    strand.Add(Centre(90, 40));
    pictures.emplace_back("parts/game/c_afo.pgx", strand);

    Picture right(W, H, 0x00000000);
    right.Fill(120, 40, 132, 110, 0xFF603020);
    right.Add(Centre(120, 45));
    pictures.emplace_back("parts/game/c_r_hair.pgx", right);
    Picture left(W, H, 0x00000000);
    left.Fill(48, 40, 60, 110, 0xFF603020);
    left.Add(Centre(60, 45));
    pictures.emplace_back("parts/game/c_l_hair.pgx", left);

    Picture body(W, H, 0x00000000);
    body.Fill(65, 100, 115, 180, 0xFF4060C0);
    body.Add(Centre(90, 180));  // the hips
    pictures.emplace_back("parts/game/c_body.pgx", body);
    Picture leftLeg(W, H, 0x00000000);
    leftLeg.Fill(70, 180, 86, 235, 0xFF303030);
    pictures.emplace_back("parts/game/c_l_leg.pgx", leftLeg);
    Picture rightLeg(W, H, 0x00000000);
    rightLeg.Fill(94, 180, 110, 235, 0xFF303030);
    pictures.emplace_back("parts/game/c_r_leg.pgx", rightLeg);

    Picture still(4 * W, H, 0x00000000);
    still.Cells(4, {});
    for (int m = 0; m < 4; ++m) {
        still.Fill(m * W + 65, 100, m * W + 115, 180, 0xFF4060C0);
        still.Fill(m * W + 70, 180, m * W + 110, 235, 0xFF303030);
        still.Fill(m * W + 60, 40, m * W + 120, 100, kMoodColours[m]);
    }
    pictures.emplace_back("parts/game/c_trial.pgx", still);
}

// The free-play select screen: the list area, the columns of the easy buttons ("%hard") and
// of the hard buttons ("%easy"), the close button; each button picture has six cells.
void AddFreePlay(KestDemoCaptions& text, std::vector<std::pair<std::string, Picture>>& pictures) {
    Picture menu(800, 600, 0xFF182030);
    menu.Fill(70, 90, 740, 470, 0xFF223048);
    // The screen's title and the list's column headings (the song titles, the two levels).
    text.Draw(menu, "フリープレイ", 70, 30, 36, 0xFFF0F0FF, 0xFF000000);
    menu.Fill(70, 72, 740, 74, 0xFF8090B0);
    text.Centred(menu, "曲名", {80, 74, 480, 92}, 16, 0xFFC0C8E0);
    text.Centred(menu, "やさしい", {500, 74, 600, 92}, 16, 0xFFC0C8E0);
    text.Centred(menu, "むずかしい", {620, 74, 720, 92}, 16, 0xFFC0C8E0);
    menu.Add({"%bgm", 0, 80, 100, 480, 460});
    menu.Add({"%hard", 0, 500, 106, 600, 146});
    menu.Add({"%easy", 0, 620, 106, 720, 146});
    menu.Add({"%close", 0, 660, 520, 760, 560});
    pictures.emplace_back("parts/freeplay/freeplay.pgx", menu);
    const struct {
        const char* name;
        uint32_t colour;
        const char* caption;
    } buttons[3] = {{"parts/freeplay/fp_easy.pgx", 0xFF40B060, "やさしい"},
                    {"parts/freeplay/fp_hard.pgx", 0xFFC04848, "むずかしい"},
                    {"parts/freeplay/fp_close.pgx", 0xFF808890, "閉じる"}};
    for (const auto& b : buttons) {
        Picture p(600, 40, 0x00000000);
        // normal, on, focus, on with focus, disabled, disabled and on
        p.Cells(6, {b.colour, 0xFFFFFFFF, b.colour | 0xFF303030, 0xFFFFFFFF, 0xFF505050, 0xFF707070});
        for (int c = 0; c < 6; ++c) {
            const bool light = c == 1 || c == 3;  // the white looks take dark words
            text.Fitted(p, b.caption, {c * 100, 0, (c + 1) * 100, 40}, 20, 6, light ? 0xFF202020 : 0xFFFFFFFF,
                        light ? 0x00000000 : 0xFF101010);
        }
        pictures.emplace_back(b.name, p);
    }
}

constexpr uint32_t kRate = 44100;

// A mix of decaying sine tones (start ms, length ms, hz), stereo.
struct Tone {
    int32_t at, length;
    double hz;
};
std::vector<int16_t> Mix(const std::vector<Tone>& tones, int32_t ms, double amplitude) {
    const size_t frames = static_cast<size_t>(kRate) * static_cast<size_t>(ms) / 1000;
    std::vector<float> mix(frames, 0.0f);
    for (const Tone& t : tones) {
        const size_t start = static_cast<size_t>(kRate) * static_cast<size_t>(t.at) / 1000;
        const size_t length = static_cast<size_t>(kRate) * static_cast<size_t>(t.length) / 1000;
        for (size_t i = 0; i < length && start + i < frames; ++i) {
            const double decay = 1.0 - static_cast<double>(i) / static_cast<double>(length);
            mix[start + i] += static_cast<float>(std::sin(2.0 * 3.141592653589793 * t.hz * static_cast<double>(i) / kRate) * decay);
        }
    }
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v = std::max(-1.0, std::min(1.0, mix[i] * amplitude));
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

// The left channel only.
std::vector<int16_t> Mono(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i];
    return mono;
}

bool AddVorbis(std::vector<KestDemoFile>& out, const char* name, const std::vector<int16_t>& samples, uint16_t channels,
               std::string& error) {
    const kestwave::Bytes ogg = kestwave::VorbisEncode(samples, channels, kRate, 0.0f);
    if (ogg.empty()) {
        error = std::string("the Vorbis encoder refused ") + name;
        return false;
    }
    out.push_back(KestDemoFile{"music", name, kestwave::VorbisWave(ogg, channels, kRate, samples.size() / channels)});
    return true;
}

// The pitch of a lane's note in the song: a pentatonic step per lane.
constexpr double kLaneHz[6] = {523.3, 587.3, 659.3, 784.0, 880.0, 1046.5};

// Every pixel whose centre lies within `r` of (cx, cy) set to the colour.
void Disc(Picture& p, double cx, double cy, double r, uint32_t colour) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y) {
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
            if (x < 0 || y < 0 || x >= p.Width() || y >= p.Height()) continue;
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) p.Fill(x, y, x + 1, y + 1, colour);
        }
    }
}

// The colour laid over the rectangle: over a clear picture it stands as it is, over an opaque
// page it tints the page (a plain fill would leave see-through pixels in the page).
void Over(Picture& p, int l, int t, int r, int b, uint32_t colour) {
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) p.Blend(x, y, colour, 255);
}

// The frame of a rectangle, `width` pixels thick inside it.
void Outline(Picture& p, int l, int t, int r, int b, int width, uint32_t colour) {
    p.Fill(l, t, r, t + width, colour);
    p.Fill(l, b - width, r, b, colour);
    p.Fill(l, t + width, l + width, b - width, colour);
    p.Fill(r - width, t + width, r, b - width, colour);
}

Picture ScoreDigits(KestDemoCaptions& text) { return KestDemoDigitStrip(text, kDemoScoreDigitW, kDemoScoreDigitH, 0xFFFFFFFF); }

}  // namespace

void KestDemoDrawPath(KestDemoPicture& p, int x0, int y0, int x1, int y1, uint32_t colour, bool page) {
    // Each pixel by its distance from the segment, so that the band has one alpha throughout.
    // On a page (opaque) the line is drawn solid and its band laid over the page: a clear
    // pixel there would show the stage behind the page, not the page.
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int y = std::min(y0, y1) - 4; y <= std::max(y0, y1) + 4; ++y) {
        for (int x = std::min(x0, x1) - 4; x <= std::max(x0, x1) + 4; ++x) {
            if (x < 0 || y < 0 || x >= p.Width() || y >= p.Height()) continue;
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double u = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double d = std::hypot(px - u * dx, py - u * dy);
            if (page) {
                if (d <= 1.5) p.Fill(x, y, x + 1, y + 1, 0xFF000000 | colour);
                else if (d <= 3.5) p.Blend(x, y, 0xFF000000, 0x90);
            } else if (d <= 1.0) {
                p.Fill(x, y, x + 1, y + 1, 0xA0000000 | (colour & 0xFFFFFF));
            } else if (d <= 3.0 && (p.At(x, y) >> 24) == 0) {
                p.Fill(x, y, x + 1, y + 1, 0x60000000);
            }
        }
    }
}

void KestDemoDrawStart(KestDemoPicture& p, int x, int y) {
    Disc(p, x + 24, y + 24, 14, 0xFFE8ECF0);
    Disc(p, x + 24, y + 24, 11, 0xFF101828);
}

void KestDemoDrawGate(KestDemoPicture& p, int lane, int x, int y, bool lit) {
    const uint32_t colour = kDemoLaneColours[lane];
    if (lit) {
        p.Fill(x - 8, y - 8, x + 56, y + 56, 0xFFFFFFFF);
        p.Fill(x - 5, y - 5, x + 53, y + 53, colour);
        return;
    }
    // At rest: a dark plate, the lane's colour as a thick frame round the 48 px where its
    // notes arrive and as a dim lamp inside it.
    Over(p, x - 8, y - 8, x + 56, y + 56, 0xD0101828);
    Outline(p, x - 4, y - 4, x + 52, y + 52, 4, colour);
    for (int yy = y; yy < y + 48; ++yy)
        for (int xx = x; xx < x + 48; ++xx) p.Blend(xx, yy, colour, 0x50);
}

void KestDemoDrawBall(KestDemoPicture& p, int x, int y, uint32_t colour) {
    Disc(p, x + 24, y + 24, 23, 0xFF101010);
    Disc(p, x + 24, y + 24, 20, colour);
    Disc(p, x + 17, y + 17, 5, 0xFFFFFFFF);
}

void KestDemoDrawStockBall(KestDemoPicture& p, int x, int y, uint32_t colour) {
    Disc(p, x + 16, y + 16, 15, 0xFF101010);
    Disc(p, x + 16, y + 16, 13, colour);
    Disc(p, x + 11, y + 11, 3.5, 0xFFFFFFFF);
}

void KestDemoDrawStockSlot(KestDemoPicture& p, int x, int y) {
    Disc(p, x + 16, y + 16, 13, 0xFF505868);
    Disc(p, x + 16, y + 16, 11, 0xFF283040);
}

void KestDemoDrawMark(KestDemoCaptions& text, KestDemoPicture& p, int kind, int x, int y) {
    static const uint32_t kColours[3] = {0xFFC8C8D0, 0xFF70D0FF, 0xFFFFD040};  // poor or miss, better, best
    static const char* const kWords[3] = {"プア", "ベター", "ベスト"};
    p.Fill(x, y, x + kDemoMarkW, y + 32, kColours[kind]);
    Over(p, x + 2, y + 2, x + kDemoMarkW - 2, y + 30, 0xF0101420);
    text.Centred(p, kWords[kind], {x + 2, y, x + kDemoMarkW - 2, y + 32}, 22, kColours[kind], 0xFF000000);
}

bool KestDemoReadKeys(const std::string& sources, KestDemoKeys& keys, std::string& error) {
    const std::filesystem::path path = std::filesystem::path(sources) / "game.ini";
    std::ifstream in(path, std::ios::binary);
    std::string line, section;
    std::map<std::string, std::string> values;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (const size_t eq = line.find('='); section == "GAME" && eq != std::string::npos) {
            std::string key = line.substr(0, eq);
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            values[key] = line.substr(eq + 1);
        }
    }
    auto read = [&](const std::string& key, int32_t& out) {
        const auto it = values.find(key);
        char* end = nullptr;
        const long v = it == values.end() ? -1 : std::strtol(it->second.c_str(), &end, 10);
        if (it == values.end() || end == it->second.c_str() || *end != '\0' || v < 1 || v > 255) {
            error = path.string() + ": no key code \"" + key + "\" in section GAME";
            return false;
        }
        out = static_cast<int32_t>(v);
        return true;
    };
    for (int i = 0; i < 6; ++i) {
        if (!read("key" + std::to_string(i), keys.lanes[i])) return false;
    }
    return read("combo", keys.combo);
}

std::string KestDemoKeyName(int32_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
    if (vk >= static_cast<int32_t>(kp::VK_NUMPAD0) && vk <= static_cast<int32_t>(kp::VK_NUMPAD0) + 9) {
        return "テンキー\n" + std::to_string(vk - static_cast<int32_t>(kp::VK_NUMPAD0));
    }
    return "#" + std::to_string(vk);
}

void KestDemoDrawKeyCap(KestDemoCaptions& text, KestDemoPicture& p, int32_t vk, int x, int y) {
    const int w = kDemoKeyCapW, h = kDemoKeyCapH;
    // A cap seen from above: its rim, a lighter top face and a shaded front edge.
    p.Fill(x, y, x + w, y + h, kDemoKeyCapRim);
    p.Fill(x + 2, y + h - 6, x + w - 2, y + h - 2, 0xFFB8BCC8);
    p.Fill(x + 2, y + 2, x + w - 2, y + h - 6, kDemoKeyCapFace);
    const std::string name = KestDemoKeyName(vk);
    const size_t nl = name.find('\n');
    const KestDemoRect face{x + 2, y + 2, x + w - 2, y + h - 6};
    if (nl == std::string::npos) {
        text.Centred(p, name, face, 24, 0xFF181820);
    } else {
        // The keypad's word small over the digit.
        text.Fitted(p, name.substr(0, nl), {face.left, face.top, face.right, face.top + 11}, 10, 1, 0xFF404858);
        text.Centred(p, name.substr(nl + 1), {face.left, face.top + 10, face.right, face.bottom}, 18, 0xFF181820);
    }
}

void KestDemoDrawGauge(KestDemoPicture& p, int x, int y, int w, int h, int gauge) {
    p.Fill(x - 4, y - 4, x + w + 4, y + h + 4, 0xFF101828);
    p.Fill(x, y, x + w, y + h, kDemoGaugeBack);
    p.Fill(x, y + h - h * gauge / 200, x + w, y + h, kDemoGaugeBar);
    const int line = y + h - h * 50 / 200;
    p.Fill(x - 7, line - 3, x + w + 7, line + 3, 0xFFF0F0F0);
}

bool KestDemoMakeMinigameData(const std::string& sources, std::vector<KestDemoFile>& out, std::string& error) {
    namespace fs = std::filesystem;
    // Charts from their text sources; the song plays a tone on each note of its hard chart.
    std::vector<KestChartRecord> songNotes;
    std::error_code ec;
    std::vector<fs::path> texts;
    for (const auto& entry : fs::directory_iterator(fs::path(sources) / "score", ec)) {
        if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    }
    if (ec || texts.empty()) {
        error = "no chart sources in " + (fs::path(sources) / "score").string();
        return false;
    }
    std::sort(texts.begin(), texts.end());
    for (const fs::path& path : texts) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<KestChartRecord> records;
        std::string why;
        if (!in.good() && !in.eof()) {
            error = "cannot read " + path.string();
            return false;
        }
        if (!KestParseChartText(text, records, why)) {
            error = path.string() + " " + why;
            return false;
        }
        if (path.stem() == "zb_song01_h") songNotes = records;
        out.push_back(KestDemoFile{"score", path.stem().string() + ".zbs", KestWriteChart(records)});
    }

    // Song 101: a beat every 375 ms and the notes' tones.
    std::vector<Tone> song;
    for (int32_t t = 0; t < kDemoSongMs - 400; t += 375) song.push_back({t, 150, t % 1500 == 0 ? 110.0 : 220.0});
    for (const KestChartRecord& r : songNotes) {
        const int lane = KestChartKeyLane(r.key);
        if (lane >= 0 && r.time >= 0) song.push_back({r.time, 200, kLaneHz[lane]});
    }
    if (!AddVorbis(out, "zb_song01.wav", Mix(song, kDemoSongMs, 0.3), 2, error)) return false;
    // The staff roll's track: 95 s of a slow arpeggio (the roll itself takes 93 s), mono, which
    // halves the encoder's time in every demo folder.
    std::vector<Tone> roll;
    for (int32_t t = 0; t < 95000 - 800; t += 750) roll.push_back({t, 700, kLaneHz[(t / 750) % 6] / 2});
    if (!AddVorbis(out, "zb_staffroll.wav", Mono(Mix(roll, 95000, 0.3)), 1, error)) return false;

    // The voices, told apart by pitch and length.
    const std::pair<const char*, std::vector<Tone>> voices[4] = {
        {"dravin_gamestart1.wav", {{0, 300, 392.0}, {250, 400, 523.3}}},
        {"dravin_win1.wav", {{0, 250, 523.3}, {200, 250, 659.3}, {400, 500, 784.0}}},
        {"dravin_win2.wav", {{0, 200, 659.3}, {150, 200, 784.0}, {300, 200, 880.0}, {450, 600, 1046.5}}},
        {"dravin_lose1.wav", {{0, 400, 330.0}, {350, 700, 247.0}}},
    };
    for (const auto& [name, tones] : voices) {
        out.push_back(KestDemoFile{"voice", name, kestwave::PcmWave16(Mono(Mix(tones, 1100, 0.4)), 1, kRate)});
    }

    // Backgrounds: free play (row 5131), the story game (5130) and the story's pages after it,
    // cleared (5133) and failed (5134).
    std::vector<std::pair<std::string, Picture>> backs;
    const std::pair<const char*, uint32_t> colours[4] = {{"bg/zb_freeplay.pgx", kDemoFreePlayBg},
                                                         {"bg/zb_story.pgx", kDemoStoryGameBg},
                                                         {"bg/zb_cleared.pgx", kDemoClearedBg},
                                                         {"bg/zb_failed.pgx", kDemoFailedBg}};
    for (const auto& [name, colour] : colours) {
        if (colour == kDemoClearedBg) {
            backs.emplace_back(name, KestDemoClearedField());
            continue;
        }
        Picture back(800, 600, colour);
        back.Fill(0, 400, 800, 600, 0xFFE8ECF0);  // snow
        backs.emplace_back(name, back);
    }
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    return KestDemoEncodePictures(backs, out, error);
}

bool KestDemoScoreDigits(KestDemoPicture& digits, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    digits = ScoreDigits(text);
    return text.Check(error);
}

bool KestDemoMakeMinigamePictures(const KestDemoKeys& keys, std::vector<KestDemoFile>& out, std::string& error) {
    // The descriptions are configuration-database nodes, made through the interface manager:
    // a caller without one (a test writing a game folder) gets one for the duration.
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    std::vector<std::pair<std::string, Picture>> pictures;

    // The play field lies over the chart's background, so it is clear but for what it draws:
    // the notes' paths, the gates at rest and dark plates under the stock balls and the gauge,
    // so that each reads over a dark sky and over snow alike. Cell 1 (the staff roll, whose
    // credits scroll over the field) has the start point and the gates only.
    Picture game(1600, 600, 0x00000000);
    game.SetCells(2);
    for (int i = 0; i < 6; ++i) {
        KestDemoDrawPath(game, kDemoStartX + 24, kDemoStartY + 24, kDemoGateX[i] + 24, kDemoGateY + 24, kDemoLaneColours[i]);
    }
    for (int cell = 0; cell < 2; ++cell) {
        const int x = 800 * cell;
        KestDemoDrawStart(game, x + kDemoStartX, kDemoStartY);
        for (int i = 0; i < 6; ++i) {
            KestDemoDrawGate(game, i, x + kDemoGateX[i], kDemoGateY, false);
            KestDemoDrawKeyCap(text, game, keys.lanes[i], x + kDemoGateX[i], kDemoGateY + 48 + kDemoKeyCapGap);
        }
    }
    // The gauge's plate is opaque, one tone over sky and snow alike, with its label on top.
    const KestDemoRect gaugePlate{kDemoGaugeX - 10, kDemoGaugeLabelTop, kDemoGaugeX + kDemoGaugeW + 10, kDemoGaugeY + kDemoGaugeH + 6};
    game.Fill(gaugePlate.left, gaugePlate.top, gaugePlate.right, gaugePlate.bottom, 0xFF8090B0);
    game.Fill(gaugePlate.left + 1, gaugePlate.top + 1, gaugePlate.right - 1, gaugePlate.bottom - 1, kDemoGaugePlate);
    text.Centred(game, "ゲージ", {gaugePlate.left, gaugePlate.top + 2, gaugePlate.right, kDemoGaugeY - 6}, 14, 0xFFFFFFFF, 0xFF000000);
    // The stock balls, over their empty places.
    game.Fill(kDemoStockX - 8, kDemoStockY - 8, kDemoStockX + 168, kDemoStockY + 40, kDemoGaugePlate);
    for (int i = 0; i < 4; ++i) KestDemoDrawStockSlot(game, kDemoStockX + 40 * i, kDemoStockY);
    game.Add({"%dravin", 0, kDemoDancerX, kDemoDancerY, kDemoDancerX + kDemoDancerW, kDemoDancerY + kDemoDancerH});
    game.Add({"%score", 0, kDemoGaugeX, kDemoGaugeY, kDemoGaugeX + kDemoGaugeW, kDemoGaugeY + kDemoGaugeH});
    game.Add({"%num", 0, 20, 20, 210, 44});
    game.Add({"%sp", 0, kDemoStartX, kDemoStartY, kDemoStartX + 48, kDemoStartY + 48});
    for (int i = 0; i < 6; ++i) game.Add({"%ep", i, kDemoGateX[i], kDemoGateY, kDemoGateX[i] + 48, kDemoGateY + 48});
    for (int i = 0; i < 4; ++i) game.Add({"%combo", i, kDemoStockX + 40 * i, kDemoStockY, kDemoStockX + 32 + 40 * i, kDemoStockY + 32});
    game.Add({"%combo_spot", 0, kDemoStockX - 4, kDemoStockY - 4, kDemoStockX + 160, kDemoStockY + 36});
    pictures.emplace_back("parts/game/game.pgx", game);

    // The lamps: each lane's part lit in full over its gate mark, the note still seen over it.
    Picture gate(800, 600, 0x00000000);
    for (int i = 0; i < 6; ++i) {
        KestDemoDrawGate(gate, i, kDemoGateX[i], kDemoGateY, true);
        gate.Add({"%gate", i, kDemoGateX[i] - 8, kDemoGateY - 8, kDemoGateX[i] + 56, kDemoGateY + 56});
    }
    pictures.emplace_back("parts/game/gate.pgx", gate);

    Picture ball(7 * 48, 48, 0x00000000);
    ball.SetCells(7);
    for (int i = 0; i < 7; ++i) KestDemoDrawBall(ball, 48 * i, 0, kDemoLaneColours[i]);
    pictures.emplace_back("parts/game/ball.pgx", ball);

    // The judgement marks: bright words on a dark plate, narrow enough that a mark over the
    // last lane, even of a note judged late, stays left of the gauge.
    Picture result(3 * kDemoMarkW, 32, 0x00000000);
    result.SetCells(3);
    for (int c = 0; c < 3; ++c) KestDemoDrawMark(text, result, c, kDemoMarkW * c, 0);
    pictures.emplace_back("parts/game/result.pgx", result);

    Picture bar(kDemoGaugeW, kDemoGaugeH, kDemoGaugeBar);
    pictures.emplace_back("parts/game/score.pgx", bar);
    Picture back(kDemoGaugeW, kDemoGaugeH, kDemoGaugeBack);
    pictures.emplace_back("parts/game/d_score.pgx", back);
    Picture line(44, 12, 0xFFF0F0F0);
    pictures.emplace_back("parts/game/clearline.pgx", line);

    pictures.emplace_back("parts/game/num.pgx", ScoreDigits(text));

    // The stock: glossy balls as the notes are, as the tutorial pictures them.
    Picture combo(4 * 32, 32, 0x00000000);
    combo.SetCells(4);
    for (int i = 0; i < 4; ++i) KestDemoDrawStockBall(combo, 32 * i, 0, kDemoStockColours[i]);
    pictures.emplace_back("parts/game/combo.pgx", combo);
    Picture spot(164, 40, 0x80FFFFFF);
    pictures.emplace_back("parts/game/conbo_spot.pgx", spot);
    pictures.emplace_back("parts/game/cutin_char.pgx", KestDemoCutinCharacter());
    pictures.emplace_back("parts/game/cutin_bg.pgx", KestDemoCutinBackground());

    AddCharacter(pictures);
    AddFreePlay(text, pictures);

    Picture ret(1600, 600, 0x00000000);  // cleared, failed
    ret.Cells(2, {});
    // Opaque inside a light rim: the lanes and the balls behind a plate never show through it.
    ret.Fill(197, 247, 603, 353, kDemoResultRim);
    ret.Fill(200, 250, 600, 350, kDemoResultCleared);
    ret.Fill(997, 247, 1403, 353, kDemoResultRim);
    ret.Fill(1000, 250, 1400, 350, kDemoResultFailed);
    // The words above and below the plate's middle row, where the plate shows plain.
    text.Centred(ret, "クリア！", {200, 252, 600, 296}, 40, 0xFFFFFFFF, 0xFF103018);
    text.Centred(ret, "おめでとう", {200, 314, 600, 340}, 20, 0xFFFFFFFF, 0xFF103018);
    text.Centred(ret, "失敗…", {1000, 252, 1400, 296}, 40, 0xFFFFFFFF, 0xFF301010);
    text.Centred(ret, "もう一度がんばろう", {1000, 314, 1400, 340}, 20, 0xFFFFFFFF, 0xFF301010);
    pictures.emplace_back("parts/game/ret.pgx", ret);

    Picture fpResult(1600, 600, 0xFF101828);
    fpResult.Cells(2, {0xFF182838, 0xFF101820});
    fpResult.Add({"%best", 0, 500, 200, 557, 224});
    fpResult.Add({"%better", 0, 500, 240, 557, 264});
    fpResult.Add({"%poor", 0, 500, 280, 557, 304});
    fpResult.Add({"%combo", 0, 500, 320, 557, 344});
    fpResult.Add({"%score", 0, 400, 400, 590, 424});
    // Cell 0 is the result's: its title and each number's label, right-aligned before it.
    const struct {
        const char* label;
        int32_t top, right;
    } labels[5] = {{"ベスト", 200, 490}, {"ベター", 240, 490}, {"プア", 280, 490}, {"最大コンボ", 320, 490}, {"スコア", 400, 390}};
    text.Centred(fpResult, "リザルト", {0, 100, 800, 160}, 40, 0xFFF0F0FF, 0xFF000000);
    for (const auto& l : labels) text.Draw(fpResult, l.label, l.right - text.Width(l.label, 22), l.top + 1, 22, 0xFFD0D8F0, 0xFF000000);
    // Cell 1 is the ranking's ground: its title, and the words of the ten rows that slide in
    // over it (a row's digits stand 8 below its top, 50 + 50 k; "%rank" and "%Num" of
    // "fp_ranknum.pgx"), "位" after the rank and the score's label before its digits.
    text.Centred(fpResult, "ランキング", {800, 6, 1600, 46}, 32, 0xFFF0F0FF, 0xFF000000);
    for (int k = 0; k < 10; ++k) {
        const int32_t y = 50 + 50 * k + 9;
        text.Draw(fpResult, "位", 800 + 60, y, 22, 0xFFD0D8F0, 0xFF000000);
        text.Draw(fpResult, "スコア", 800 + 292 - text.Width("スコア", 22), y, 22, 0xFFD0D8F0, 0xFF000000);
    }
    pictures.emplace_back("parts/freeplay/fp_result.pgx", fpResult);

    Picture rank(800, 40, 0x40000000);
    rank.Add({"%rank", 0, 20, 8, 58, 32});
    rank.Add({"%Num", 0, 300, 8, 490, 32});
    pictures.emplace_back("parts/freeplay/fp_ranknum.pgx", rank);

    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
