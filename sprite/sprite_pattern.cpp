// KestSpritePattern: fallbacks, cell rectangles and the cell shown per state (see
// sprite_pattern.h).
#include "sprite/sprite_pattern.h"

#include <cstdint>
#include <string>

#include "core/report.h"
#include "render/bg.h"
#include "render/rect_ops.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_bg.h"

// Shows one cell of a picture strip through a child sprite, chosen by the current state names. The
// constructor resolves the cell numbers and works out a source rectangle for each cell. On each
// frame CellForState picks a cell and ShowCell limits it and hands its rectangle to the child. The
// derived class reuses the choice and the limit, but unless it crops it shows a picture built to
// the sprite's own size instead.
KestSpritePattern::KestSpritePattern(IKBg* picture, int32_t partsIndex, const int32_t cells[6]) {
    for (int i = 0; i < 6; ++i) cells_[i] = cells != nullptr ? cells[i] : 0;
    // The order matters: "on" must have its fallback before the two looks that fall back to it.
    if (cells_[2] == -1) cells_[2] = cells_[0];
    // With cells 0, 1, -1, -1, -1, -1 the result is 0, 1, 0, 1, 0, 1: entries 2 and 4 follow entry
    // 0, while 3 and 5 follow entry 1.
    if (cells_[4] == -1) cells_[4] = cells_[0];
    if (cells_[1] == -1) cells_[1] = cells_[0];
    if (cells_[5] == -1) cells_[5] = cells_[1];
    if (cells_[3] == -1) cells_[3] = cells_[1];

    picture_ = ref_ptr<IKBg>(picture);
    RECT whole{0, 0, 0, 0};
    if (picture != nullptr) whole = *picture->GetRect();
    KestBgInfo info(picture);
    RECT part{0, 0, 0, 0};
    // Without such a "%parts" rectangle, the area of cell 0 serves as the part.
    if (FAILED(info.GetLayerRect("%parts", partsIndex, &part))) info.GetCellRect(0, &part);
    // At least one pass is made, so cellRects_ is never empty; the use of element 0 below and
    // ClampCell both rely on that.
    const int32_t count = info.GetCellCount() > 0 ? info.GetCellCount() : 1;
    for (int32_t i = 0; i < count; ++i) {
        RECT cell{0, 0, 0, 0};
        info.GetCellRect(i, &cell);
        // The part is moved sideways by the cell's left edge, while its vertical range stays the
        // same: a part from 4 to 28 in a cell starting at 64 covers 68 to 92.
        const RECT wanted{cell.left + part.left, part.top, cell.left + part.right, part.bottom};
        // A part wider than the cells would reach past the last cell: cut it to the picture.
        RECT shown;
        KestRectIntersect(shown, wanted, whole);
        cellRects_.push_back(shown);
    }

    sprite_ = KestCreateSpriteBg();
    if (KestSpriteBg* sprite = sprite_.get()) {
        sprite->SetBgRect(picture, &cellRects_[0]);
        const RECT& first = cellRects_[0];
        SetSize(first.right - first.left, first.bottom - first.top);
        AddChild(sprite, 0);
    }
}

KestSpritePattern::~KestSpritePattern() = default;

// "disable" outranks the others and ignores "focus"; "on" outranks "off". So "on|focus" gives
// entry 3, while "focus" alone gives -1, which leaves the present look in place.
int32_t KestSpritePattern::CellForState() {
    if (HasState("disable")) return HasState("on") ? cells_[5] : cells_[4];
    if (HasState("on")) return HasState("focus") ? cells_[3] : cells_[1];
    if (HasState("off")) return HasState("focus") ? cells_[2] : cells_[0];
    return -1;
}

void KestSpritePattern::OnFrame() {
    KestSpriteParts::OnFrame();
    if (states_.empty()) return;
    const int32_t cell = CellForState();
    if (cell != -1) ShowCell(cell);
}

int32_t KestSpritePattern::ClampCell(int32_t i) {
    // The list always holds a cell, so last is at least 0. Negative numbers pass through
    // unchanged, so callers must reject them first, as ShowCell does.
    const int32_t last = static_cast<int32_t>(cellRects_.size()) - 1;
    if (i <= last) return i;
    if (!loggedRange_) {
        loggedRange_ = true;
        KestSystemLog().Print("KestSpritePattern: cell " + std::to_string(i) + " is past the picture's " +
                              std::to_string(last + 1) + " cells; the last cell is shown");
    }
    return last;
}

void KestSpritePattern::ShowCell(int32_t i) {
    if (i < 0 || sprite_.get() == nullptr || picture_.get() == nullptr) return;
    i = ClampCell(i);
    shown_ = i;
    sprite_->SetSourceRect(&cellRects_[static_cast<size_t>(i)]);
}

namespace {

// The six cells with a normal cell of -1 taken as 0 (the fallbacks then lead to it).
struct ExCells {
    int32_t c[6];
    explicit ExCells(const int32_t* cells) {
        for (int i = 0; i < 6; ++i) c[i] = cells != nullptr ? cells[i] : 0;
        if (c[0] == -1) c[0] = 0;
    }
};

}  // namespace

// The ExCells temporary lives only for the base constructor call, which is enough because that
// constructor copies the six values.
KestSpritePatternEx::KestSpritePatternEx(IKBg* picture, int32_t partsIndex, const int32_t cells[6], bool crop)
    : KestSpritePattern(picture, partsIndex, ExCells(cells).c), crop_(crop) {
    if (crop_) return;
    KestBgInfo info(picture);
    RECT part{0, 0, 0, 0};
    if (FAILED(info.GetLayerRect("%parts", partsIndex, &part))) info.GetCellRect(0, &part);
    RECT zoom = part;
    const int32_t count = info.GetLayerCount("%zoom");
    for (int32_t n = 0; n < count; ++n) {
        RECT z{0, 0, 0, 0};
        if (FAILED(info.GetLayerRect("%zoom", n, &z))) continue;
        // Boxes reaching outside the part are skipped, and the first one that fits ends the
        // search. If none fits, zoom stays equal to the part, which makes the right and bottom
        // borders 0.
        if (z.left < part.left || z.right > part.right || z.top < part.top || z.bottom > part.bottom) continue;
        zoom = z;
        const std::string option = info.GetLayerOption("%zoom", n) != nullptr ? info.GetLayerOption("%zoom", n) : "";
        const size_t split = option.find(';');
        // The option holds up to two words split by ";": "FALSE;true" turns off only fillEdges_.
        // Without a ";" the whole text is the first word, and the centre setting keeps its
        // default.
        const std::string first = option.substr(0, split);
        const std::string second = split == std::string::npos ? std::string() : option.substr(split + 1);
        auto isFalse = [](const std::string& word) {
            if (word.size() != 5) return false;
            std::string lower;
            for (char ch : word) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            return lower == "false";
        };
        if (isFalse(first)) fillEdges_ = false;
        if (isFalse(second)) fillCentre_ = false;
        break;
    }
    // As the layout is written: left and top are the box's own coordinates, right and bottom
    // its distance from the part's far edges.
    borders_[0] = zoom.left;
    borders_[1] = zoom.top;
    // A part ending at 60 with a box ending at 50 gives a right border of 10.
    borders_[2] = part.right - zoom.right;
    borders_[3] = part.bottom - zoom.bottom;
}

KestSpritePatternEx::~KestSpritePatternEx() = default;

void KestSpritePatternEx::OnFrame() {
    if (crop_) {
        KestSpritePattern::OnFrame();
        return;
    }
    // The call skips KestSpritePattern::OnFrame on purpose: its ShowCell would set a strip
    // rectangle on the child, which here shows the built picture.
    KestSpriteParts::OnFrame();
    if (states_.empty()) return;
    int32_t cell = CellForState();
    if (cell < 0 || sprite_.get() == nullptr || picture_.get() == nullptr) return;
    cell = ClampCell(cell);
    const int32_t* size = GetSize();
    const int32_t w = size[0];
    const int32_t h = size[1];
    bool sameSize = false;
    // The size of the last built picture is compared with the sprite's present size, so resizing
    // the sprite leads to a new build even when the cell stays the same.
    if (IKBg* built = frame_.get()) {
        const RECT* r = built->GetRect();
        sameSize = r->right - r->left == w && r->bottom - r->top == h;
    }
    // Building a picture on every frame would be wasteful, so it happens only when the cell or the
    // size differs. A width or height of zero or less builds nothing.
    if (cell != current_ || !sameSize) {
        IKBg* out = nullptr;
        if (w > 0 && h > 0 &&
            SUCCEEDED(KestBuildFrameBg(picture_.get(), &cellRects_[static_cast<size_t>(cell)], w, h, borders_[0],
                                       borders_[1], borders_[2], borders_[3], fillEdges_, fillCentre_, &out))) {
            frame_.attach(out);
            ++builds_;
            sprite_->SetBgCell(out);
        }
    }
    current_ = cell;
    shown_ = cell;
}
