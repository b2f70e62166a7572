// PlainTextWindow (see plain_text_window.h).
#include "tools/common/plain_text_window.h"

#include <string>

#include "director/kest_sc_director.h"
#include "sprite/sc_text_marks.h"

namespace {

// Name and text inside the box; the mark sits in its bottom-right corner.
constexpr int32_t kMargin = 16;
// The name takes y 8 to 32 and the text y 34 to 130, so the two areas stay apart and inside the
// box, which is 140 high.
constexpr int32_t kNameTop = 8;
constexpr int32_t kNameHeight = 24;
constexpr int32_t kTextTop = 34;
constexpr int32_t kTextHeight = 96;
constexpr int32_t kMarkSize = 10;
// The reveal: 1 ms per pixel of advance before the next character starts, 80 ms of fade each.
constexpr uint32_t kCharDelay = 20;
constexpr uint32_t kCharFade = 80;

ref_ptr<KestTextSprite> MakeText(int32_t top, int32_t height) {
    ref_ptr<KestTextSprite> sprite(new KestTextSprite());
    sprite->SetPosition(kMargin, top, 0);
    sprite->SetSize(PlainTextWindow::kWidth - 2 * kMargin, height);
    sprite->SetCharDelay(kCharDelay);
    sprite->SetCharFade(nullptr, kCharFade);
    sprite->StoreDefaultStyle();
    return sprite;
}

}  // namespace

PlainTextWindow::PlainTextWindow(KestScDirector* director) : KestScTextWindow(director) {
    SetPosition(kLeft, kTop, 0);
    SetSize(kWidth, kHeight);
    box_ = KestCreateSpriteBox();
    // Both boxes are checked for null here and wherever they are used later; the two text sprites
    // are made with new and used unchecked.
    if (box_) {
        box_->SetSize(kWidth, kHeight);
        box_->SetColor(kBoxColour);
        AddChild(box_.get(), 0);
    }
    name_ = MakeText(kNameTop, kNameHeight);
    AddChild(name_.get(), 10);
    text_ = MakeText(kTextTop, kTextHeight);
    AddChild(text_.get(), 10);
    mark_ = KestCreateSpriteBox();
    if (mark_) {
        mark_->SetSize(kMarkSize, kMarkSize);
        // Works out to x 760 - 16 - 10 = 734 and y 140 - 16 - 10 = 114, which lies over the corner
        // of the text area.
        mark_->SetPosition(kWidth - kMargin - kMarkSize, kHeight - kMargin - kMarkSize, 0);
        mark_->SetColor(KestColor{255, 255, 255, 255});
        mark_->SetVisible(false);
        AddChild(mark_.get(), 20);
    }
}

PlainTextWindow::~PlainTextWindow() = default;

// Replaces the old name, so a null or empty one leaves the name area blank. The second argument is
// not used.
HRESULT PlainTextWindow::SetName(const char* name, const char*) {
    name_->Clear();
    if (name != nullptr && *name != '\0') {
        KestScExpandNameMarks(name_.get(), name, director_ != nullptr ? director_->GetPlayer() : nullptr);
    }
    return 0;
}

// Does not clear first, unlike SetName: what the sprite already holds stays until ClearText. A
// null text changes nothing.
HRESULT PlainTextWindow::SetText(const char* text) {
    if (text != nullptr) KestScExpandNameMarks(text_.get(), text, director_ != nullptr ? director_->GetPlayer() : nullptr);
    return 0;
}

HRESULT PlainTextWindow::ClearText() {
    text_->Clear();
    name_->Clear();
    return 0;
}

HRESULT PlainTextWindow::SetWaitCursor(bool show) {
    waitCursor_ = show;
    if (mark_) mark_->SetVisible(show);
    return 0;
}

// Tells about room, not about the reveal: a text that fits is done here even while its characters
// are still appearing. UpdateState follows the reveal through IsShown.
bool PlainTextWindow::IsTextDone() { return !text_->IsOverflowing(); }

bool PlainTextWindow::IsNameDone() { return !name_->IsOverflowing(); }

HRESULT PlainTextWindow::RequestFinish(int32_t how) {
    text_->RevealAll();
    name_->RevealAll();
    return KestScTextWindow::RequestFinish(how);
}

bool PlainTextWindow::IsShown(KestTextSprite* sprite) {
    // A text waiting for its layout has no current placement to judge by, so it counts as not
    // shown; otherwise the effect could end before the new characters were placed.
    if (sprite->IsLayoutDirty()) return false;
    // Characters past the end of the area are never placed, so they never show: the reveal
    // ends with the last character that fits.
    for (const KestTextCharRecord& r : sprite->GetChars()) {
        if (r.placed && r.IsBase() && !r.shown) return false;
    }
    return true;
}

void PlainTextWindow::UpdateState(int32_t) {
    // Both sprites have to be fully shown, so the longer reveal of the two sets the length of the
    // effect, unless a finish is requested.
    if (state_ == "text_effect" && !IsFinishRequested() && !(IsShown(text_.get()) && IsShown(name_.get()))) return;
    if (state_ == "text_effect") {
        text_->RevealAll();
        name_->RevealAll();
    }
    EndState();
}
