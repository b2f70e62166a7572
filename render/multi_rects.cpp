// KestMultiRects: the dirty-rectangle set on a grid of cells.
#include "render/multi_rects.h"

#include <algorithm>

#include "core/float_int.h"
#include "render/rect_ops.h"

namespace {

// The reading of an empty set: a pointer to one all-zero rectangle.
const RECT kEmptyRect{0, 0, 0, 0};

// x + 1 without overflowing at the top of the range.
int32_t PlusOne(int32_t x) { return x == INT32_MAX ? x : x + 1; }

// The bounding box of four points {x, y, z}: x and y truncated, right and bottom + 1.
RECT CornerBounds(const float points[4][3]) {
    // The first point seeds both extremes, so the loop starts at 1; z is never read.
    int32_t minX = KestTruncToInt32(points[0][0]);
    int32_t minY = KestTruncToInt32(points[0][1]);
    int32_t maxX = minX;
    int32_t maxY = minY;
    for (int i = 1; i < 4; ++i) {
        const int32_t x = KestTruncToInt32(points[i][0]);
        const int32_t y = KestTruncToInt32(points[i][1]);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Rectangles are half-open, so the + 1 keeps the pixel of the greatest corner inside: x from
    // 3.2 to 10.7 gives left 3, right 11. Four points within one pixel still give a 1 x 1
    // rectangle.
    return RECT{minX, minY, PlusOne(maxX), PlusOne(maxY)};
}

}  // namespace

// The first piece replaces the zero rectangle, since a union with it would stretch the box to the
// cell grid's origin. Later pieces grow the box, which may then cover pixels that nobody added.
void KestMultiRects::Cell::Merge(const RECT& piece) {
    if (state == 0) {
        rect = piece;
        state = 1;
    } else {
        rect = KestRectUnion(rect, piece);
    }
}

KestMultiRects::KestMultiRects() { result_.reserve(10000); }

KestMultiRects::~KestMultiRects() = default;

void KestMultiRects::Init(const RECT* area, const int32_t cellSize[2]) {
    area_ = area ? *area : RECT{0, 0, 0, 0};
    // A cell is at least one pixel: a zero or negative size would divide by zero.
    cellWidth_ = cellSize ? std::max(cellSize[0], 1) : 1;
    cellHeight_ = cellSize ? std::max(cellSize[1], 1) : 1;
    columns_ = 0;
    rows_ = 0;
    if (!KestRectEmpty(area_)) {
        // Widened first, because right - left can exceed 32 bits.
        const int64_t w = int64_t(area_.right) - area_.left;
        const int64_t h = int64_t(area_.bottom) - area_.top;
        // Rounded up so that a partial cell covers the remainder: width 100 with cells of 32 gives
        // (100 + 31) / 32 = 4 columns, the last 4 pixels wide.
        columns_ = static_cast<int32_t>((w + cellWidth_ - 1) / cellWidth_);
        rows_ = static_cast<int32_t>((h + cellHeight_ - 1) / cellHeight_);
    }
    cells_.assign(size_t(columns_) * size_t(rows_), Cell{});
}

void KestMultiRects::Clear() {
    // Area and grid stay, so the set can be refilled without another Init; the old list is dropped
    // by the next Rebuild.
    for (Cell& cell : cells_) cell = Cell{};
    whole_ = false;
    stale_ = true;
}

void KestMultiRects::AddRect(const RECT* rect) {
    if (rect == nullptr) {
        whole_ = true;
        stale_ = true;
        return;
    }
    RECT c;
    // A rectangle outside the area returns before the stale mark, so the list already built stays
    // valid.
    if (!KestRectIntersect(c, *rect, area_)) return;
    stale_ = true;
    if (KestRectSame(c, area_)) {
        whole_ = true;
        return;
    }
    if (cells_.empty()) return;
    // Cell arithmetic is relative to the area's top-left corner (0, 0 for a picture).
    const int64_t left = int64_t(c.left) - area_.left;
    const int64_t top = int64_t(c.top) - area_.top;
    const int64_t right = int64_t(c.right) - area_.left;
    const int64_t bottom = int64_t(c.bottom) - area_.top;
    // Clipping made left and top non-negative, so the division rounds down to the cell that holds
    // the pixel.
    const int32_t firstCol = static_cast<int32_t>(left / cellWidth_);
    // The right edge is exclusive, hence right - 1: with cells of 32, right = 64 ends in column 63
    // / 32 = 1, not 2.
    const int32_t lastCol = std::min(static_cast<int32_t>((right - 1) / cellWidth_), columns_ - 1);
    const int32_t firstRow = static_cast<int32_t>(top / cellHeight_);
    const int32_t lastRow = std::min(static_cast<int32_t>((bottom - 1) / cellHeight_), rows_ - 1);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const int64_t spanTop = int64_t(row) * cellHeight_;
        const int64_t spanBottom = spanTop + cellHeight_;
        for (int32_t col = firstCol; col <= lastCol; ++col) {
            const int64_t spanLeft = int64_t(col) * cellWidth_;
            const int64_t spanRight = spanLeft + cellWidth_;
            // Cut at the cell borders: 10..40 over cells of 32 becomes 10..32 and 32..40, which
            // touch and can be joined again by Rebuild.
            const RECT piece{static_cast<int32_t>(std::max(left, spanLeft)),
                             static_cast<int32_t>(std::max(top, spanTop)),
                             static_cast<int32_t>(std::min(right, spanRight)),
                             static_cast<int32_t>(std::min(bottom, spanBottom))};
            cells_[size_t(row) * size_t(columns_) + size_t(col)].Merge(piece);
        }
    }
}

void KestMultiRects::AddRects(IKMultiRects* other) {
    // Adding a set to itself changes nothing (and would read a list that the adds rebuild).
    if (other == nullptr || other == this) return;
    // An empty set has count 0, so the placeholder rectangle from GetRects is not added.
    const int32_t n = other->GetCount();
    const RECT* rects = other->GetRects();
    for (int32_t i = 0; i < n; ++i) AddRect(&rects[i]);
}

void KestMultiRects::AddQuad(const float points[4][3]) {
    if (points == nullptr) return;
    const RECT r = CornerBounds(points);
    AddRect(&r);
}

void KestMultiRects::AddDrawState(const KestSprite::DrawState* state) {
    if (state == nullptr || !state->visible) return;
    RECT r;
    if (!state->matrixFlag) {
        // The position is truncated before the centre is subtracted, and the edge again
        // afterwards: 10.9 with centre 2.5 gives 10 - 2.5 = 7.5, so left is 7, not 8.
        const float px = static_cast<float>(KestTruncToInt32(state->position[0]));
        const float py = static_cast<float>(KestTruncToInt32(state->position[1]));
        const float left = px - state->center[0];
        const float top = py - state->center[1];
        r.left = KestTruncToInt32(left);
        r.top = KestTruncToInt32(top);
        r.right = KestTruncToInt32(left + static_cast<float>(state->width));
        r.bottom = KestTruncToInt32(top + static_cast<float>(state->height));
    } else {
        r = CornerBounds(state->corners);
    }
    if (state->clip && !KestRectIntersect(r, r, state->clipRect)) return;
    AddRect(&r);
}

// Moves a cell rectangle back to the area's coordinates. The first push after a clear restarts the
// bounds, so bounds_ has meaning only while result_ is not empty.
void KestMultiRects::PushRect(const RECT& rect) {
    const RECT r{rect.left + area_.left, rect.top + area_.top, rect.right + area_.left, rect.bottom + area_.top};
    if (result_.empty()) {
        bounds_ = r;
    } else {
        bounds_ = KestRectUnion(bounds_, r);
    }
    result_.push_back(r);
}

// While the whole area is dirty the cells are not read; the getters answer from area_ instead.
void KestMultiRects::Rebuild() {
    if (!stale_ || whole_) return;
    result_.clear();
    for (int32_t row = 0; row < rows_; ++row) {
        bool pending = false;
        RECT run{0, 0, 0, 0};
        for (int32_t col = 0; col < columns_; ++col) {
            const Cell& cell = cells_[size_t(row) * size_t(columns_) + size_t(col)];
            if (cell.state == 1) {
                const RECT& r = cell.GetRect();
                // Only an exact fit is joined, so the list covers no more than the cells do: {10,
                // 0, 32, 8} and {32, 0, 40, 8} become {10, 0, 40, 8}.
                if (pending && r.left == run.right && r.top == run.top && r.bottom == run.bottom) {
                    run.right = r.right;
                } else {
                    if (pending) PushRect(run);
                    run = r;
                    pending = true;
                }
            } else if (pending) {
                PushRect(run);
                pending = false;
            }
        }
        // A run that reaches the last column has no empty cell to end it.
        if (pending) PushRect(run);
    }
    stale_ = false;
}

int32_t KestMultiRects::GetCount() {
    Rebuild();
    if (whole_) return 1;
    return static_cast<int32_t>(result_.size());
}

const RECT* KestMultiRects::GetRects() {
    Rebuild();
    if (whole_) return &area_;
    // Never null, unlike GetBounds, so callers may dereference the result even at count 0.
    if (result_.empty()) return &kEmptyRect;
    return result_.data();
}

const RECT* KestMultiRects::GetBounds() {
    Rebuild();
    if (whole_) return &area_;
    if (result_.empty()) return nullptr;
    return &bounds_;
}
