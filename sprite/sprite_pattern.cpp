// KestSpritePattern: fallbacks, cell rectangles and the cell shown per state (see
// sprite_pattern.h).
#include "sprite/sprite_pattern.h"

#include <cstdint>
#include <string>

#include "core/report.h"
#include "render/bg.h"
#include "render/rect_ops.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_bg.h"

KestSpritePattern::KestSpritePattern(IKBg* picture, int32_t partsIndex, const int32_t cells[6]) {
    for (int i = 0; i < 6; ++i) cells_[i] = cells != nullptr ? cells[i] : 0;
    // The order matters: "on" must have its fallback before the two looks that fall back to it.
    if (cells_[2] == -1) cells_[2] = cells_[0];
    if (cells_[4] == -1) cells_[4] = cells_[0];
    if (cells_[1] == -1) cells_[1] = cells_[0];
    if (cells_[5] == -1) cells_[5] = cells_[1];
    if (cells_[3] == -1) cells_[3] = cells_[1];

    picture_ = ref_ptr<IKBg>(picture);
    RECT whole{0, 0, 0, 0};
    if (picture != nullptr) whole = *picture->GetRect();
    KestBgInfo info(picture);
    RECT part{0, 0, 0, 0};
    if (FAILED(info.GetLayerRect("%parts", partsIndex, &part))) info.GetCellRect(0, &part);
    const int32_t count = info.GetCellCount() > 0 ? info.GetCellCount() : 1;
    for (int32_t i = 0; i < count; ++i) {
        RECT cell{0, 0, 0, 0};
        info.GetCellRect(i, &cell);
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

void KestSpritePattern::ShowCell(int32_t i) {
    if (i < 0 || sprite_.get() == nullptr || picture_.get() == nullptr) return;
    const int32_t last = static_cast<int32_t>(cellRects_.size()) - 1;
    if (i > last) {
        if (!loggedRange_) {
            loggedRange_ = true;
            KestSystemLog().Print("KestSpritePattern: cell " + std::to_string(i) + " is past the picture's " +
                                  std::to_string(last + 1) + " cells; the last cell is shown");
        }
        i = last;
    }
    shown_ = i;
    sprite_->SetSourceRect(&cellRects_[static_cast<size_t>(i)]);
}
