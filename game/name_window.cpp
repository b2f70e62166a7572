// The name plate and the wait cursor of the text window (see name_window.h).
#include "game/name_window.h"

#include "core/ease_value.h"
#include "render/bg.h"
#include "render/bg_mng.h"

namespace {

// A frame at exactly the limit still eases; the first frame past it sets the end value and ends
// the state.
constexpr int32_t kOpenMs = 160;
constexpr int32_t kCloseMs = 100;
constexpr int32_t kCursorCellMs = 350;

}  // namespace

AVG_NameWindow::AVG_NameWindow() {
    plate_ = KestCreateSpriteBg();
    AddChild(plate_.get(), 0);
}

AVG_NameWindow::~AVG_NameWindow() = default;

void AVG_NameWindow::SetVisible(bool visible) {
    if (KestSpriteBg* plate = plate_.get()) plate->SetVisible(visible);
}

HRESULT AVG_NameWindow::SetAlpha(uint8_t alpha) {
    KestSpriteBg* plate = plate_.get();
    return plate != nullptr ? plate->SetAlpha(alpha) : S_OK;
}

// Both setters call this, so the picture and the name may come in either order: the second one
// brings the size and the clips up to date.
void AVG_NameWindow::FitToPlate() {
    int32_t w = 0, h = 0;
    plate_->GetSizeTo(&w, &h);
    KestSprite::SetSize(w, h);
    const RECT clip{0, 0, w, h};
    plate_->SetClipRect(&clip);
    if (KestTextSprite* name = name_.get()) name->SetClipRect(&clip);
}

HRESULT AVG_NameWindow::SetPlate(IKBg* picture, int32_t cell) {
    plate_->SetBgCell(picture);
    plate_->SelectCell(cell);
    FitToPlate();
    return S_OK;
}

HRESULT AVG_NameWindow::SetNameSprite(KestTextSprite* sprite, int32_t x, int32_t y) {
    if (sprite == nullptr) return E_FAIL;
    AddChild(sprite, 0);
    name_ = ref_ptr<KestTextSprite>(sprite);
    // Only stored here: UpdateState moves the sprite there on the frames of a fade.
    nameX_ = x;
    nameY_ = y;
    FitToPlate();
    return S_OK;
}

HRESULT AVG_NameWindow::Open() {
    if (shown_) return S_OK;
    // A close may still be fading out: shown_ went false on its first frame, so the test above
    // lets a new open replace it, starting again from alpha 0.
    EndState();
    return SetState("open");
}

HRESULT AVG_NameWindow::Close() {
    if (!shown_) {
        // The open has not shown anything yet: the speaker is gone before the plate came up,
        // so it must not come up at all.
        if (state_ == "open") EndState();
        return S_OK;
    }
    // An open still fading in is cut short here, and the fade out starts from 255, not from the
    // alpha reached.
    EndState();
    return SetState("close");
}

void AVG_NameWindow::UpdateState(int32_t t) {
    KestSpriteBg* plate = plate_.get();
    KestTextSprite* name = name_.get();
    // Plate and name get the same visibility and alpha, so they fade as one; the name may be
    // missing.
    auto show = [&](bool visible, int32_t alpha) {
        plate->SetVisible(visible);
        plate->SetPosition(0, 0, 0);
        plate->SetAlpha(static_cast<uint8_t>(alpha));
        if (name != nullptr) {
            name->SetVisible(visible);
            name->SetPosition(nameX_, nameY_, 0);
            name->SetAlpha(static_cast<uint8_t>(alpha));
        }
    };
    if (state_ == "open") {
        shown_ = true;
        if (t <= kOpenMs && !IsFinishRequested()) {
            show(true, KestEaseValue<int>(0, kOpenMs, t, 0, 255));
        } else {
            // Also reached on a finish request, so a fade cut short still lands on full opacity.
            show(true, 255);
            EndState();
        }
    } else if (state_ == "close") {
        shown_ = false;
        if (t <= kCloseMs && !IsFinishRequested()) {
            show(true, KestEaseValue<int>(0, kCloseMs, t, 255, 0));
        } else {
            show(false, 0);
            EndState();
        }
    } else {
        KestScWindow::UpdateState(t);
    }
}

// For t = 800, 800 % 1050 / 350 gives cell 2; t = 1050 is back at cell 0.
int32_t AvgWaitCursorCell(int32_t t) {
    // The counter never goes back, but an unsigned cycle keeps a wrapped value in range.
    return static_cast<int32_t>(static_cast<uint32_t>(t) % (3 * kCursorCellMs) / kCursorCellMs);
}

AvgWaitCursor::AvgWaitCursor() {
    picture_ = KestCreateSpriteBg();
    ref_ptr<IKBg> cells = KestLoadBg("parts/frame/waitcur.pgx", 5);
    picture_->SetBgCell(cells.get());
    picture_->SetPosition(0, 0, 0);
    AddChild(picture_.get(), 0);
}

AvgWaitCursor::~AvgWaitCursor() = default;

// The cell follows elapsed time, not a frame count, so slow frames do not stretch the cycle.
void AvgWaitCursor::OnFrame() { picture_->SelectCell(AvgWaitCursorCell(counter_.GetTime())); }
