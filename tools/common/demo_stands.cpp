// The demo's stage extras (see demo_stands.h).
#include "tools/common/demo_stands.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "platform/picture_codec.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"
#include "tools/common/stx_writer.h"
#include "tools/common/wave_writer.h"

namespace {

// Samples per second of every sound made here; it sets both the frame counts and the rate passed
// to the wave writer, so pitch and length stay right together.
constexpr uint32_t kRate = 44100;
constexpr double kPi = 3.141592653589793;

// --- Standing pictures ---

// A picture drawn at a scale of num / den: every coordinate given is scaled.
struct Canvas {
    // The pixels are stored row by row from the top as 0xAARRGGBB. Integer division drops
    // fractions when scaling, so at 3 / 2 an edge at 13 lands on 19.
    kp::PictureData data;
    int32_t num, den;
    // Takes the size in unscaled units: 200 x 450 at 3 / 2 becomes 300 x 675. The whole canvas
    // starts in `fill`, which is clear for a body and opaque skin for a face.
    Canvas(int32_t w, int32_t h, int32_t n, int32_t d, uint32_t fill) : num(n), den(d) {
        data.width = w * n / d;
        data.height = h * n / d;
        data.alpha = true;
        data.pixels.assign(static_cast<size_t>(data.width) * data.height, fill);
    }
    // Right and bottom are exclusive. Each edge is scaled by itself rather than as a start plus a
    // size, so rectangles that share an edge still meet after rounding. Parts outside the canvas
    // are clipped, and a later fill replaces an earlier one without blending.
    void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) {
        const int32_t x0 = std::max(0, l * num / den), y0 = std::max(0, t * num / den);
        const int32_t x1 = std::min(data.width, r * num / den), y1 = std::min(data.height, b * num / den);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) data.pixels[static_cast<size_t>(y) * data.width + x] = c;
    }
};

// One speaker's colours; the two cloth colours become the two body layers of the same file.
struct Look {
    const char* file;  // base name of the file under "stand/"
    uint32_t hair, skin, uniform, casual;
};

constexpr Look kLooks[] = {
    {"akari", 0xFF6A3A2A, 0xFFF6D8C0, 0xFF2A3A78, 0xFFE07890},
    {"minato", 0xFF202028, 0xFFEED0B4, 0xFF303848, 0xFF5A9A5A},
    // The girl of the second chapter's other view, who comes close on its zoom page.
    {"nueri", 0xFFC8CCE0, 0xFFF8E0D0, 0xFF5A3A7A, 0xFF8A6AAA},
};

// The plain stand is 200 x 450; the face layers cover (70, 60)-(130, 110) of it.
constexpr int32_t kStandW = 200, kStandH = 450;
// Left, top, right, bottom on the plain stand. It lies wholly within the skin painted by Body,
// (60, 30)-(140, 120), so an opaque face layer leaves no visible edge. Its edges are even numbers,
// so at 3 / 2 the scaled edges span exactly the scaled canvas size.
constexpr int32_t kFaceRect[4] = {70, 60, 130, 110};
constexpr uint32_t kInk = 0xFF201818;

// Paints from back to front, and the order matters: the skin covers the middle of the hair and
// leaves a fringe above and at the sides, and the cloth covers the last two rows of the neck.
Canvas Body(const Look& look, uint32_t cloth, bool uniform, int32_t num, int32_t den) {
    Canvas c(kStandW, kStandH, num, den, 0x00000000);
    c.Fill(50, 10, 150, 70, look.hair);
    c.Fill(60, 30, 140, 120, look.skin);
    c.Fill(90, 120, 110, 142, look.skin);
    c.Fill(30, 140, 170, 450, cloth);
    if (uniform) {
        // The narrow strip is drawn after the pale panel and runs 20 rows below it, so the uniform
        // differs from the casual cloth in shape as well as in colour.
        c.Fill(80, 140, 120, 200, 0xFFF4F4F4);
        c.Fill(94, 150, 106, 220, 0xFFB02030);
    } else {
        c.Fill(30, 260, 170, 276, 0xFFF0E0A0);
    }
    return c;
}

// One face state drawn on the skin of the face rectangle (60 x 50): eyes 0 open, 1 half,
// 2 closed, 3 smiling arcs; mouth 0 plain, 1 smile, 2 sad.
Canvas Face(const Look& look, int32_t eyes, int32_t mouth, int32_t num, int32_t den) {
    // Coordinates here count from the face rectangle's own corner, not the stand's. The skin fill
    // makes the layer opaque, so it hides whatever face lies under it.
    Canvas c(kFaceRect[2] - kFaceRect[0], kFaceRect[3] - kFaceRect[1], num, den, look.skin);
    // The eyes' left edges; at 10 wide they span 10-20 and 40-50, mirrored about the middle of the
    // 60-wide face.
    for (int32_t x : {10, 40}) {
        switch (eyes) {
            case 0: c.Fill(x, 8, x + 10, 20, kInk); break;
            // The lid comes down from the top: the eye starts at row 8 when open, 13 when half
            // shut and 17 when closed, while its lower edge stays near row 20. That makes the
            // three layers read as one blink.
            case 1: c.Fill(x, 13, x + 10, 20, kInk); break;
            case 2: c.Fill(x, 17, x + 10, 19, kInk); break;
            default:
                c.Fill(x, 12, x + 10, 14, kInk);
                c.Fill(x - 2, 14, x, 17, kInk);
                c.Fill(x + 10, 14, x + 12, 17, kInk);
                break;
        }
    }
    switch (mouth) {
        case 0: c.Fill(22, 34, 38, 37, 0xFFA04040); break;
        // The smile's ends stand higher than its middle bar, and the sad mouth's ends hang lower;
        // both overlap or touch the bar so that the mouth stays in one piece.
        case 1:
            c.Fill(20, 36, 40, 39, 0xFFA04040);
            c.Fill(17, 32, 21, 37, 0xFFA04040);
            c.Fill(39, 32, 43, 37, 0xFFA04040);
            break;
        default:
            c.Fill(22, 34, 38, 37, 0xFFA04040);
            c.Fill(18, 37, 22, 42, 0xFFA04040);
            c.Fill(38, 37, 42, 42, 0xFFA04040);
            break;
    }
    return c;
}

// A rectangle of the plain stand scaled by num / den and moved by (dx, dy).
void SetRect(IKCDBNode* info, const std::string& path, const int32_t (&r)[4], int32_t num, int32_t den, int32_t dx,
             int32_t dy) {
    // Even indexes are left and right and take dx; odd ones are top and bottom and take dy. For
    // the enlarged face, 70, 60, 130, 110 becomes 105, 90, 195, 165 and, moved by (250, 60), 355,
    // 150, 445, 225: 90 x 75, the size of the canvas Face paints at that scale.
    IKCDBDataLongArray* a = info->GetLongArray(path.c_str());
    for (int32_t i = 0; i < 4; ++i) a->SetAt(r[i] * num / den + (i % 2 == 0 ? dx : dy), i);
}

// Writes the names in the order given, from index 0, so the order of a list is the order of its
// layers.
void SetNames(IKCDBNode* info, const std::string& path, std::initializer_list<const char*> names) {
    IKCDBDataStringArray* a = info->GetStringArray(path.c_str());
    int32_t i = 0;
    for (const char* n : names) a->SetAt(n, i++);
}

// One standing-picture file of a look at a scale: the canvas is the whole stage (the stage
// places a stand's canvas at its own position, bottom on the stage's bottom), the figure stands
// with its top left at (left, top) of it.
bool MakeStand(const Look& look, int32_t num, int32_t den, int32_t left, int32_t top, std::vector<uint8_t>& out,
               std::string& error) {
    // Creating the tree needs an interface manager, which the caller sets up first.
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    if (!info.get()) {
        error = "the configuration tree class is not available";
        return false;
    }
    // Scale 1 and no offset even for the enlarged stand: the canvas remains the stage, and only
    // the figure's layers grow.
    SetRect(info.get(), "StxInfo/rect", kDemoStandCanvas, 1, 1, 0, 0);
    for (int32_t face = 0; face < 3; ++face) info->GetLong(("StxInfo/face/" + std::to_string(face)).c_str())->Set(0);
    // Each name in these lists must match a name in `layers` below, because the LayerInfo nodes
    // are made from that table.
    SetNames(info.get(), "StxInfo/base/0/cloth/uniform", {"body_uniform"});
    SetNames(info.get(), "StxInfo/base/0/cloth/casual", {"body_casual"});
    // The blink's layers run from open to closed.
    SetNames(info.get(), "StxInfo/base/0/face/0", {"e0", "e1", "e2"});
    SetNames(info.get(), "StxInfo/base/0/face/1", {"smile"});
    SetNames(info.get(), "StxInfo/base/0/face/2", {"sad"});

    // `name` serves as both the tree node and the stem of the PNG's name; `body` picks which
    // rectangle places the layer.
    struct Layer {
        const char* name;
        Canvas picture;
        bool body;
    };
    // All seven pictures use the same num / den as their rectangles below; a different scale in
    // one place would make a layer and its rectangle disagree in size.
    const Layer layers[] = {
        {"body_uniform", Body(look, look.uniform, true, num, den), true},
        {"body_casual", Body(look, look.casual, false, num, den), true},
        {"e0", Face(look, 0, 0, num, den), false},
        {"e1", Face(look, 1, 0, num, den), false},
        {"e2", Face(look, 2, 0, num, den), false},
        {"smile", Face(look, 3, 1, num, den), false},
        {"sad", Face(look, 0, 2, num, den), false},
    };
    constexpr int32_t kBodyRect[4] = {0, 0, kStandW, kStandH};
    std::vector<KestStxMember> members;
    for (const Layer& l : layers) {
        const std::string node = std::string("LayerInfo/") + l.name + "/0/";
        const std::string file = std::string(l.name) + ".png";
        info->GetString((node + "filename").c_str())->Set(file.c_str());
        SetRect(info.get(), node + "rect", l.body ? kBodyRect : kFaceRect, num, den, left, top);
        // The member carries the same file name as the tree's "filename" entry, which ties the
        // layer to its picture in the archive.
        KestStxMember m{file, {}};
        if (!kp::EncodePng(l.picture.data, m.bytes)) {
            error = "cannot encode " + file;
            return false;
        }
        members.push_back(std::move(m));
    }
    // Only the first of the three eye layers carries the option.
    info->GetString("LayerInfo/e0/0/option")->Set("eye");
    return KestWriteStx(info.get(), members, false, out, error);
}

// --- Sounds ---

// A mono hum of the length, from hz falling a third, with a short attack and a linear decay.
std::vector<int16_t> Hum(double hz, int32_t ms) {
    // Widened before multiplying; 1100 ms gives 48510 frames. A length of 0 gives an empty sound,
    // and the loop's division by `frames` is then never reached.
    const size_t frames = static_cast<size_t>(ms) * kRate / 1000;
    std::vector<int16_t> samples(frames);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        // The pitch changes with time, so the phase is summed frame by frame to keep the wave
        // unbroken. The frequency slides towards four fifths of its start: 262 Hz ends near 210
        // Hz.
        phase += 2.0 * kPi * hz * (1.0 - t / 5.0) / kRate;
        // The volume rises over the first 441 frames (10 ms), starting from exactly 0, so the
        // sound begins without a click; the factor 1 - t brings it back to almost nothing at the
        // end. The peak stays under 0.4 * 32767, about 13107, well within 16 bits.
        const double attack = std::min(1.0, static_cast<double>(i) / (kRate * 0.01));
        samples[i] = static_cast<int16_t>(std::lround(std::sin(phase) * attack * (1.0 - t) * 0.4 * 32767.0));
    }
    return samples;
}

// A soft wind of whole periods (every frequency a whole number of hertz over one second), so
// that its end joins its start without a click when it loops. Stereo, the sides drifting.
std::vector<int16_t> Wind() {
    // The loop is seamless only while this length holds whole periods of every sine below, the
    // slow ones included. At 1500 ms, for example, 233 Hz would make 349.5 periods and the ends
    // would not meet.
    const size_t frames = static_cast<size_t>(kDemoLoopSeMs) * kRate / 1000;
    std::vector<int16_t> samples(frames * 2);
    // Frequency in hertz and gain. The gains add up to 0.68, so with the swell at most 1, a side's
    // share at most 0.8 and the final 0.8, a sample stays below about 14261 and cannot overflow.
    const double tones[][2] = {{110.0, 0.30}, {233.0, 0.20}, {347.0, 0.12}, {521.0, 0.06}};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const auto& [hz, gain] : tones) v += gain * std::sin(2.0 * kPi * hz * t);
        // The loudness moves between 0.2 and 1.0 twice a second, and the right side's share
        // between 0.2 and 0.8 once a second; the left side gets the rest.
        const double swell = 0.6 + 0.4 * std::sin(2.0 * kPi * 2.0 * t);
        const double pan = 0.5 + 0.3 * std::sin(2.0 * kPi * 1.0 * t);
        // Left and right alternate, as the two-channel wave file expects.
        samples[2 * i] = static_cast<int16_t>(std::lround(v * swell * (1.0 - pan) * 0.8 * 32767.0));
        samples[2 * i + 1] = static_cast<int16_t>(std::lround(v * swell * pan * 0.8 * 32767.0));
    }
    return samples;
}

// --- Rule maps ---

constexpr int32_t kStageW = 800, kStageH = 600;

// The grey of each stage pixel: its distance from the centre, 0 there and 255 in the corners.
uint8_t CircleGrey(int32_t x, int32_t y) {
    // The half diagonal is 500 pixels, so a pixel 200 to the right of the centre gets 200 * 255 /
    // 500 = 102. No stage pixel lies farther than 500 away, which keeps the result within a byte.
    const double dx = x - kStageW / 2, dy = y - kStageH / 2;
    const double corner = std::sqrt(double(kStageW * kStageW + kStageH * kStageH)) / 2.0;
    return static_cast<uint8_t>(std::lround(std::sqrt(dx * dx + dy * dy) * 255.0 / corner));
}

// Paints the grey picture, converts it to a rule map, saves that to a memory stream and copies the
// stream's bytes to `out`.
bool CircleMap(std::vector<uint8_t>& out, std::string& error) {
    ref_ptr<KestBg> grey(new KestBg);
    if (FAILED(grey->Create(kStageW, kStageH, false, false))) {
        error = "cannot make the rule picture";
        return false;
    }
    for (int32_t y = 0; y < kStageH; ++y) {
        for (int32_t x = 0; x < kStageW; ++x) {
            const uint32_t g = CircleGrey(x, y);
            grey->GetBits()[static_cast<size_t>(y) * kStageW + x] = 0xFF000000 | (g << 16) | (g << 8) | g;
        }
    }
    ref_ptr<KestAlphaMap> map(new KestAlphaMap);
    ref_ptr<KestMemStream> stream(new KestMemStream);
    // The map is saved only if the conversion succeeded; either failure gives the same message.
    if (FAILED(map->CreateFromPicture(grey.get())) || FAILED(map->Save(stream.get()))) {
        error = "cannot write the rule map";
        return false;
    }
    // The buffer gets its full size before the read, and the stream goes back to its start, since
    // saving has moved its position.
    out.resize(stream->GetSize());
    stream->Seek(0);
    stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

bool BlindPicture(std::vector<uint8_t>& out) {
    kp::PictureData p;
    p.width = kStageW;
    p.height = kStageH;
    p.pixels.resize(static_cast<size_t>(kStageW) * kStageH);
    for (int32_t y = 0; y < kStageH; ++y) {
        // Each band of 40 rows runs from black to white, giving 15 blinds over 600 rows. Dividing
        // by 39 makes the last row exactly 255; row 10 of a band gets 2550 / 39 = 65.
        const uint32_t g = static_cast<uint32_t>((y % 40) * 255 / 39);
        std::fill_n(p.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kStageW, kStageW,
                    0xFF000000 | (g << 16) | (g << 8) | g);
    }
    return kp::EncodePng(p, out);
}

// --- The engine backlog ---

// A button strip of six 40 x 40 cells (normal, on, focus, on with focus, disabled, disabled
// with on), each with the mark drawn by `mark` in its ink.
template <typename Mark>
KestDemoPicture Buttons(Mark mark) {
    // `mark` receives the picture, the cell's left edge and the ink, and must keep its drawing
    // within the 40 pixels from that edge. The last two cells are the disabled ones and get the
    // dimmer ink.
    KestDemoPicture p(240, 40, 0x00000000);
    p.Cells(6, {0xFF505070, 0xFF7070A0, 0xFF6060C0, 0xFF8080E0, 0xFF404040, 0xFF505050});
    for (int32_t cell = 0; cell < 6; ++cell) mark(p, cell * 40, cell >= 4 ? 0xFF808080 : 0xFFF0F0F0);
    return p;
}

// A caption that fails to draw is not reported here; the caller asks `text` afterwards.
std::vector<std::pair<std::string, KestDemoPicture>> BacklogPictures(KestDemoCaptions& text) {
    std::vector<std::pair<std::string, KestDemoPicture>> out;
    KestDemoPicture base(800, 600, 0xC0101830);
    // Reaches 4 pixels beyond the "%text" area on each side.
    base.Fill(46, 46, 654, 554, 0xE0182440);
    text.Draw(base, "履歴", 50, 10, 30, 0xFFF0F0FF, 0xFF000000);  // the title above the text area
    // The slider's track, likewise 4 pixels wider than the area between the knob's top and bottom
    // places, "%pick_up" and "%pick_down".
    base.Fill(706, 96, 734, 484, 0xFF303850);
    base.Add({"%text", 0, 50, 50, 650, 550});
    base.Add({"%up", 0, 700, 50, 740, 90});
    // The button areas are 40 x 40 and the knob's 20 x 20, the cell sizes of the strips made
    // below; change them together.
    base.Add({"%down", 0, 700, 500, 740, 540});
    base.Add({"%exit", 0, 700, 550, 740, 590});
    base.Add({"%play", 0, 700, 300, 740, 340});
    base.Add({"%pick_up", 0, 710, 100, 730, 120});
    base.Add({"%pick_down", 0, 710, 460, 730, 480});
    out.emplace_back("parts/history/history_base.pgx", base);
    out.emplace_back("parts/history/history_btn_up.pgx", Buttons([](KestDemoPicture& p, int32_t x, uint32_t ink) {
                         // One row at a time, widening from 2 to 20 pixels about the cell's
                         // middle.
                         for (int32_t r = 0; r < 10; ++r) p.Fill(x + 19 - r, 14 + r, x + 21 + r, 15 + r, ink);
                     }));
    out.emplace_back("parts/history/history_btn_down.pgx", Buttons([](KestDemoPicture& p, int32_t x, uint32_t ink) {
                         for (int32_t r = 0; r < 10; ++r) p.Fill(x + 10 + r, 15 + r, x + 30 - r, 16 + r, ink);
                     }));
    out.emplace_back("parts/history/history_btn_exit.pgx", Buttons([](KestDemoPicture& p, int32_t x, uint32_t ink) {
                         for (int32_t r = 0; r < 16; ++r) {
                             // Two diagonals of overlapping 2 x 2 blocks, so the strokes have no
                             // gaps.
                             p.Fill(x + 12 + r, 12 + r, x + 14 + r, 14 + r, ink);
                             p.Fill(x + 26 - r, 12 + r, x + 28 - r, 14 + r, ink);
                         }
                     }));
    out.emplace_back("parts/history/history_btn_play.pgx", Buttons([](KestDemoPicture& p, int32_t x, uint32_t ink) {
                         // Every rectangle starts at the same left edge, and each is 2 wider and 2
                         // lower in height than the last; together they make a triangle pointing
                         // right.
                         for (int32_t r = 0; r < 9; ++r) p.Fill(x + 14, 11 + r, x + 16 + 2 * r, 29 - r, ink);
                     }));
    KestDemoPicture pick(80, 20, 0x00000000);
    pick.Cells(4, {0xFFC0C0D0, 0xFFE0E0F0, 0xFFD0D0FF, 0xFFF0F0FF});
    out.emplace_back("parts/history/history_slider_pick.pgx", pick);
    // The selection bar's frame: borders of 10 around a clear centre that stretches ("%zoom").
    KestDemoPicture select(30, 30, 0xFFFFE080);
    select.SetCells(1);
    select.Fill(3, 3, 27, 27, 0x60FFF0C0);
    select.Fill(10, 10, 20, 20, 0x30FFF0C0);
    // Must match the centre painted just above, or the stretching would take in part of the
    // border.
    select.Add({"%zoom", 0, 10, 10, 20, 20});
    out.emplace_back("parts/history/history_select.pgx", select);
    return out;
}

}  // namespace

// Adds two files for each look, and only once both are made, so a failure leaves the files of
// earlier looks in `out` but no half pair.
bool KestDemoMakeStands(std::vector<KestDemoFile>& out, std::string& error) {
    // A manager is made only when none exists yet, and it lasts until the function returns, so it
    // outlives the trees built in between.
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    for (const Look& look : kLooks) {
        // The plain stand, and the enlarged one (three halves, its feet below the stage).
        KestDemoFile plain{"pic", std::string("stand/") + look.file + ".stx", {}};
        if (!MakeStand(look, 1, 1, kDemoStandFigure[0], kDemoStandFigure[1], plain.bytes, error)) return false;
        KestDemoFile large{"pic", std::string("stand/l_") + look.file + ".stx", {}};
        // At 300 wide, a left edge of 250 centres the figure on the 800-wide stage; at 675 high
        // from row 60, it reaches row 735, and the stage ends at 600.
        if (!MakeStand(look, 3, 2, 250, 60, large.bytes, error)) return false;
        out.push_back(std::move(plain));
        out.push_back(std::move(large));
    }
    return true;
}

bool KestDemoMakeStageFiles(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    // The channel count must match the samples: Hum gives one value per frame, Wind two.
    out.push_back(KestDemoFile{"voice", "q47_0001b.wav", kestwave::PcmWave16(Hum(262.0, 1100), 1, kRate)});
    out.push_back(KestDemoFile{"voice", "q47_h01b.wav", kestwave::PcmWave16(Hum(392.0, 800), 1, kRate)});
    out.push_back(KestDemoFile{"voice", "q47_h02b.wav", kestwave::PcmWave16(Hum(294.0, 800), 1, kRate)});
    out.push_back(KestDemoFile{"se", "se_wind_loop.wav", kestwave::PcmWave16(Wind(), 2, kRate)});

    KestDemoFile circle{"pic", "rule/rule_circle.amap", {}};
    if (!CircleMap(circle.bytes, error)) return false;
    out.push_back(std::move(circle));
    KestDemoFile blind{"pic", "rule/rule_blind.png", {}};
    if (!BlindPicture(blind.bytes)) {
        error = "cannot encode rule/rule_blind.png";
        return false;
    }
    out.push_back(std::move(blind));
    // The captions must be ready before the backlog's title is drawn, and they are checked after
    // it, so a failed caption stops the backlog's pictures from being encoded.
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    const std::vector<std::pair<std::string, KestDemoPicture>> backlog = BacklogPictures(text);
    return text.Check(error) && KestDemoEncodePictures(backlog, out, error);
}
