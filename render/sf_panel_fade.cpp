// SfPanelFade (see sf_panel_fade.h): the canvas of whole panels, the pattern tables and each
// panel's turn. Trigonometry in single precision (render/fade_math.h).
#include "render/sf_panel_fade.h"

#include <algorithm>

#include "core/float_int.h"
#include "render/bg.h"
#include "render/fade_math.h"

namespace {

// Each table holds 6 rows of 8 and is read as [row * 8 + column], also when the picture needs
// fewer rows or columns. Panels with equal numbers start together.
constexpr int32_t kPatterns[8][48] = {
    // 0: row order
    {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
     25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48},
    // 1: diagonal from the top left
    {7,  1,  7,  13, 18, 22, 25, 27, 13, 8,  2,  8,  14, 19, 23, 26, 18, 14, 9,  3,  9,  15, 20, 24,
     22, 19, 15, 10, 4,  10, 16, 21, 25, 23, 20, 16, 11, 5,  11, 17, 27, 26, 24, 21, 17, 12, 6,  12},
    // 2: spiral outward from the centre
    {47, 46, 45, 44, 43, 42, 41, 40, 24, 23, 22, 21, 20, 19, 18, 39, 25, 8,  7,  6,  5,  4,  17, 38,
     26, 9,  0,  1,  2,  3,  16, 37, 27, 10, 11, 12, 13, 14, 15, 36, 28, 29, 30, 31, 32, 33, 34, 35},
    // 3: spiral inward from the top left
    {0,  1,  2,  3,  4,  5,  6,  7,  23, 24, 25, 26, 27, 28, 29, 8,  22, 39, 40, 41, 42, 43, 30, 9,
     21, 38, 47, 46, 45, 44, 31, 10, 20, 37, 36, 35, 34, 33, 32, 11, 19, 18, 17, 16, 15, 14, 13, 12},
    // 4: columns, top down
    {1, 7,  13, 19, 25, 31, 37, 43, 2, 8,  14, 20, 26, 32, 38, 44, 3, 9,  15, 21, 27, 33, 39, 45,
     4, 10, 16, 22, 28, 34, 40, 46, 5, 11, 17, 23, 29, 35, 41, 47, 6, 12, 18, 24, 30, 36, 42, 48},
    // 5: columns, bottom up
    {6, 12, 18, 24, 30, 36, 42, 48, 5, 11, 17, 23, 29, 35, 41, 47, 4, 10, 16, 22, 28, 34, 40, 46,
     3, 9,  15, 21, 27, 33, 39, 45, 2, 8,  14, 20, 26, 32, 38, 44, 1, 7,  13, 19, 25, 31, 37, 43},
    // 6: reverse row order
    {48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25,
     24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1},
    // 7: diagonal from the bottom left
    {16, 22, 16, 11, 7,  4,  2,  1,  11, 17, 23, 17, 12, 8,  5,  3,  7,  12, 18, 24, 18, 13, 9,  6,
     4,  8,  13, 19, 25, 19, 14, 10, 2,  5,  9,  14, 20, 26, 20, 15, 1,  3,  6,  10, 15, 21, 27, 21},
};

constexpr float kTurnAngle = 0.5235987f;  // pi / 6

}  // namespace

const int32_t* SfPanelFade::PatternTable(int32_t pattern) {
    return kPatterns[pattern >= 0 && pattern < 8 ? pattern : 0];
}

SfPanelFade::SfPanelFade(int32_t pattern) : pattern_(pattern) {}

SfPanelFade::~SfPanelFade() = default;

// Chooses the panel size, centres the old frame on a canvas of whole panels, and gives each panel
// its start time and its corners. Everything from an earlier run is cleared first, so each early
// return leaves no panels and Draw shows just the new scene.
HRESULT SfPanelFade::BeginFrom(int32_t ms, IKBg* from) {
    // A negative duration is 0: the spread would overflow, and the fader ends such a fade at once.
    const uint32_t duration = uint32_t(std::max(ms, 0));
    turn_ = int32_t(duration / 2);
    // Takes the remainder, so an odd duration is not cut short: 1201 ms gives 600 for the turn and
    // 601 for the spread.
    spread_ = int32_t(duration) - turn_;
    panels_.clear();
    canvas_.reset();
    size_ = 0;
    int32_t w = 0, h = 0;
    if (from) from->QuerySize(&w, &h);
    if (w <= 0 || h <= 0) return S_OK;  // no pixels, no panels (the panel size would be 0)

    // Both quotients round up and the larger wins, which keeps the grid within the 8 x 6 of the
    // tables. 1280 x 720 gives max(120, 160) = 160: 8 columns, 5 rows and a canvas of 1280 x 800.
    size_ = std::max((h + 5) / 6, (w + 7) / 8);
    const int32_t columns = (w + size_ - 1) / size_;
    const int32_t rows = (h + size_ - 1) / size_;
    const int32_t cw = columns * size_;
    const int32_t ch = rows * size_;
    canvas_ = KestCreateBg();
    if (!canvas_ || FAILED(canvas_->Create(cw, ch, false, false))) {
        canvas_.reset();
        return S_OK;
    }
    // Half of the surplus goes to each side; for 1280 x 720 the frame sits 40 pixels down the
    // canvas.
    const int32_t ox = (cw - w) / 2;
    const int32_t oy = (ch - h) / 2;
    canvas_->Blt(from, ox, oy, 255, nullptr, nullptr, nullptr, 0);

    const int32_t* table = PatternTable(pattern_);
    const int32_t max = *std::max_element(table, table + columns * rows);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            Panel p;
            // Example, pattern 0 over 1200 ms at 800 x 600: the spread is 600 and max is 48, so
            // the first panel starts at 600 / 49 = 12 ms and the last at 48 * 600 / 49 = 587 ms,
            // finishing at 1187. The product is 64-bit because a long spread times 48 can pass an
            // int32_t.
            p.start = int32_t(int64_t(table[r * 8 + c]) * spread_ / (max + 1));
            // Centres are in target coordinates, hence the offset taken off; the source corners
            // below stay in canvas coordinates.
            p.centreX = size_ / 2 + c * size_ - ox;
            p.centreY = r * size_ + size_ / 2 - oy;
            p.source[0] = POINT{c * size_, r * size_};
            p.source[1] = POINT{(c + 1) * size_, r * size_};
            p.source[2] = POINT{c * size_, (r + 1) * size_};
            p.source[3] = POINT{(c + 1) * size_, (r + 1) * size_};
            // Gives the panel valid corners and opacity even if Draw comes before the first Step.
            Place(p, 0);
            panels_.push_back(p);
        }
    }
    return S_OK;
}

void SfPanelFade::Place(Panel& p, int32_t elapsed) const {
    // Before its start a panel has d = 0 and lies untouched at full opacity; once its turn is over
    // d equals turn_ and it stays invisible.
    const int32_t d = int32_t(std::clamp<int64_t>(int64_t(elapsed) - p.start, 0, std::max(turn_, 0)));
    float angle = kTurnAngle, scale = 1.2f;
    p.opacity = 0;
    // With a turn time of 0 this is false, so nothing is divided by 0 and the panel is gone at
    // once.
    if (d < turn_) {
        const float t = float(d) / float(turn_);
        // Halfway, u = 0.5: the angle is 30 * 0.75 = 22.5 degrees, the scale 1 + 0.2 * sin(45
        // degrees) = 1.14 and the opacity 255 * 0.25 = 63.
        const float u = 1.0f - t;
        angle = kTurnAngle * (1.0f - u * u);
        scale = 1.0f + 0.2f * KestFadeSin(t * kKestFadePi * 0.5f);
        p.opacity = static_cast<uint8_t>(KestTruncToInt32(255.0f * (u * u)));
    }
    const float b = float(size_ / 2);
    const float local[4][2] = {{-b, -b}, {b, -b}, {1.0f - b, b}, {b, b + 1.0f}};
    for (int i = 0; i < 4; ++i)
        p.destination[i] = KestFadeTurn(local[i][0], local[i][1], angle, scale, float(p.centreX), float(p.centreY));
}

HRESULT SfPanelFade::Step(int32_t /*ms*/, int32_t elapsed, IKBg* /*frame*/) {
    // Each pose is computed from elapsed alone, not from the previous pose, so dropped frames do
    // no harm.
    for (Panel& p : panels_) Place(p, elapsed);
    return S_OK;
}

HRESULT SfPanelFade::Draw(IKBg* target, const RECT* clip, IKBg* frame) {
    if (!target) return S_OK;
    // The new scene has to go down first, since the panels are blended over it and uncover it as
    // they fade.
    if (frame) target->Blt(frame, 0, 0, 255, nullptr, nullptr, clip, 0);
    if (!canvas_) return S_OK;
    // Panels overlap while they turn and grow; the later one in row order lies on top.
    for (const Panel& p : panels_)
        if (p.opacity != 0) target->BltQuad(canvas_.get(), p.source, p.destination, p.opacity, clip, 0, 0);
    return S_OK;
}
