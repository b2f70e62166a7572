// The game's popup menu (see common_menu.h).
#include "game/common_menu.h"

#include <algorithm>

#include "core/ease_value.h"
#include "core/float_int.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/singleton.h"
#include "game/common_parts.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_pattern.h"
#include "sprite/text_sprite.h"

namespace {

// Loaded at construction. Layout switches to the small-cornered picture below when the list is too
// small for this one's corners, and never switches back.
constexpr const char* kWindowPicture = "pic/parts/common/cmn_window.pgx";
constexpr const char* kSmallWindowPicture = "pic/parts/common/cmn_window2.pgx";
constexpr const char* kHighlightPicture = "pic/parts/common/cmn_select.pgx";
constexpr uint32_t kActionLeftButton = 1;
constexpr uint32_t kActionRightButton = 2;
constexpr uint32_t kActionEscape = 4102;
// The blink counts whole halves since the choice: hidden from 0 to 149 ms, shown from 150 to 299,
// hidden again at 300.
constexpr int32_t kBlinkHalfMs = 150;

int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

AvgCommonMenu::AvgCommonMenu() : labelFontSet_(FONTSET_MenuLabel), rubyFontSet_(FONTSET_DefaultRuby) {
    LoadWindowPicture(kWindowPicture);
    highlightPicture_ = AvgLoadPartsPicture(kHighlightPicture);
    // The scenario window's flags plus the modal barrier: nothing below the menu takes the
    // pointer or keeps the focus while it is open.
    SetFlags(0x7001);
}

AvgCommonMenu::~AvgCommonMenu() = default;

void AvgCommonMenu::LoadWindowPicture(const char* name) {
    windowPicture_ = AvgLoadPartsPicture(name);
    windowPictureName_ = name;
}

// Only added_ grows here, so the visible list is untouched. Ids should be unique and not -1:
// index_ keeps the last item of a repeated id, and -1 means no choice and no focus.
HRESULT AvgCommonMenu::AddItem(int32_t id, const char* label) {
    Item item;
    item.label = label != nullptr ? label : "";
    item.id = id;
    added_.push_back(std::move(item));
    return 0;
}

HRESULT AvgCommonMenu::SetFontSets(const KestGUID& label, const KestGUID& ruby) {
    labelFontSet_ = label;
    rubyFontSet_ = ruby;
    return 0;
}

HRESULT AvgCommonMenu::SetInitialFocus(int32_t id) {
    presetFocus_ = id;
    return 0;
}

// Works from a fresh copy of added_ in two passes: the first renders and measures the labels, the
// second places the buttons once the widest label and the frame are known.
HRESULT AvgCommonMenu::Layout() {
    for (Item& item : items_) {
        // Detached while items_ still refers to them; the assignment below drops those references
        // and the old buttons would stay children of the menu.
        if (item.button.get() != nullptr) item.button->RemoveFromParent();
    }
    index_.clear();
    // The items in added_ carry no button or picture, so each layout starts clean. index_ points
    // into items_, whose list nodes stay in place until the next layout.
    items_ = added_;

    int32_t widest = 0;
    int32_t sum = 0;
    for (Item& item : items_) {
        ref_ptr<KestTextSprite> text(new KestTextSprite());
        text->SetFont(AvgLabelPair(labelFontSet_, rubyFontSet_));
        text->SetAutoSize(true, true);
        text->SetMargins(5, 3, 5, 3);
        // A label is markup, never a format.
        text->AddText(item.label.c_str());
        IKBg* rendered = nullptr;
        item.picture = nullptr;
        // A failed render leaves the picture null; it measures 0 by 0 and the item adds no height.
        if (SUCCEEDED(text->RenderToBg(&rendered)) && rendered != nullptr) item.picture.attach(rendered);
        const RECT r = AvgWholeRect(item.picture.get());
        widest = std::max(widest, Width(r));
        sum += Height(r);
        index_[item.id] = &item;
    }

    auto measure = [&](RECT& a, RECT& t, RECT& z) {
        a = RECT{0, 0, 0, 0};
        if (windowPicture_.get() != nullptr) KestBgInfo(windowPicture_.get()).GetCellRect(0, &a);
        t = AvgLayerRect(windowPicture_.get(), "%text");
        z = AvgLayerRect(windowPicture_.get(), "%zoom");
    };
    RECT a, t, z;
    measure(a, t, z);
    // The content plus the borders around "%text". With a cell from 0 to 100, text from 10 to 90
    // and a widest label of 200, the width is 200 + 10 + 10 = 220.
    int32_t w = widest + (t.left - a.left) + (a.right - t.right);
    int32_t h = sum + (t.top - a.top) + (a.bottom - t.bottom);
    // The parts outside "%zoom" keep their size. With a cell from 0 to 100 and a zoom area from 40
    // to 60 they take 80, so a width of 70 is too small.
    if (windowPicture_.get() != nullptr &&
        (w < (z.left - a.left) + (a.right - z.right) || h < (z.top - a.top) + (a.bottom - z.bottom))) {
        // The frame's corners do not fit: the small-cornered picture, kept for later layouts.
        LoadWindowPicture(kSmallWindowPicture);
        // The other picture has its own borders, so the size is worked out again. If it did not
        // load, the rectangles are zero and the size is that of the bare list.
        measure(a, t, z);
        w = widest + (t.left - a.left) + (a.right - t.right);
        h = sum + (t.top - a.top) + (a.bottom - t.bottom);
    }

    if (window_.get() != nullptr) window_->RemoveFromParent();
    window_ = KestCreateSpriteBg();
    ref_ptr<IKBg> frame;
    if (windowPicture_.get() != nullptr) frame = KestCreateBgFromParts(windowPicture_.get(), &a, w, h);
    window_->SetBgCell(frame.get());
    // Without a frame picture the sprite still needs a size, as the menu takes its own from it at
    // the end.
    if (frame.get() == nullptr) window_->SetSize(std::max(w, 0), std::max(h, 0));
    AddChild(window_.get(), 0);

    int32_t y = t.top;
    const int32_t cells[6] = {0, -1, -1, -1, -1, -1};
    const KeyNavigation nav{-1, -1, -1, -1, 0};
    for (Item& item : items_) {
        const int32_t lh = Height(AvgWholeRect(item.picture.get()));
        // Every label as wide as the widest, so the highlight and the hit area line up.
        ref_ptr<IKBg> padded = KestCreateBgSized(widest, lh, true, false);
        if (padded.get() != nullptr && item.picture.get() != nullptr)
            padded->Blt(item.picture.get(), 0, 0, 255, nullptr, nullptr, nullptr, 0);
        // If no padded picture could be made, the item keeps its unpadded label.
        if (padded.get() != nullptr) item.picture = padded;
        ref_ptr<KestSpritePattern> look(new KestSpritePattern(item.picture.get(), 0, cells));
        item.button = ref_ptr<KestBasicButton>(new KestBasicButton(look.get(), KestUIButton::kPush, false));
        item.button->SetKeyNavigation(&nav);
        AddChild(item.button.get(), 2);
        item.button->SetPosition(t.left, y, 0);
        y += lh;
    }
    SetSizeFrom(window_->GetSize());
    return 0;
}

// Attaching lays the menu out by itself and restarts the count that the initial focus waits for.
// Calling Layout afterwards rebuilds it again.
void AvgCommonMenu::OnAttachedToRoot() {
    KestScWindow::OnAttachedToRoot();
    idleFrames_ = 0;
    Layout();
}

// The order matters: the state sets the input lock, then cancel and choice are read, then the
// highlight follows the focus found. result_ is not set back to -1, so a menu object gives its
// choice once.
void AvgCommonMenu::UpdateState(int32_t elapsedMs) {
    // As unsigned, a negative time counts as a very large one and ends the fade at once.
    const uint32_t t = static_cast<uint32_t>(elapsedMs);
    if (state_ == "open") {
        SetInputLock(true);
        if (t < 100) {
            SetAlpha(KestEaseValue<unsigned char>(1, 100, elapsedMs, 0, 255));
        } else {
            idleFrames_ = 0;
            SetAlpha(255);
            EndState();
        }
    } else if (state_ == "close") {
        SetInputLock(true);
        if (t >= 150) {
            SetAlpha(0);
            EndState();
        } else if (t >= 100) {
            // The first 100 ms of closing leave the alpha alone; at 125 ms the fade is 25 ms into
            // its 50.
            SetAlpha(KestEaseValue<unsigned char>(1, 50, elapsedMs - 100, 255, 0));
        }
    } else if (!state_.empty()) {
        SetInputLock(true);
        EndState();
    } else {
        SetInputLock(false);
        // The preset is used up here even when no item has its id. One set later waits until an
        // opening or an attach restarts the count.
        if (idleFrames_ == 1 && presetFocus_ != -1) {
            auto found = index_.find(presetFocus_);
            if (found != index_.end() && found->second->button.get() != nullptr) found->second->button->SetFocus();
            presetFocus_ = -1;
        }
        ++idleFrames_;
    }

    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    cancelled_ = false;
    if (input != nullptr) {
        const bool escape = (input->GetState(kActionEscape) & 0x1) != 0;
        const bool right = (input->GetState(kActionRightButton) & 0x1) != 0;
        const bool left = (input->GetState(kActionLeftButton) & 0x1) != 0;
        const POINT* mouse = input->GetMousePosition();
        // A left press cancels only outside the menu, the right button anywhere. An unknown mouse
        // position does not count as outside.
        const bool outside = mouse != nullptr && !HitTest(mouse);
        cancelled_ = escape || right || (outside && left);
    }

    focusedId_ = -1;
    for (Item& item : items_) {
        KestBasicButton* button = item.button.get();
        if (button == nullptr) continue;
        // A button that is on wins over the focused one, and the first such item in list order
        // ends the search.
        if (button->IsOn()) {
            result_ = item.id;
            focusedId_ = item.id;
            // User value 1 marks the blink as started. Restarting it on each frame the button
            // stays on would hold its time near 0 and keep the highlight hidden.
            if (choice_.GetUserValue() != 1) choice_.Reset(0, 1);
            break;
        }
        if (button->HasFocus()) focusedId_ = item.id;
    }
    // Must come after the state handling, whose idle branch has just released the lock.
    if (result_ != -1) SetInputLock(true);

    UpdateHighlight();
}

void AvgCommonMenu::UpdateHighlight() {
    auto found = focusedId_ == -1 ? index_.end() : index_.find(focusedId_);
    if (found == index_.end() || found->second->button.get() == nullptr) {
        if (highlight_.get() != nullptr) highlight_->SetVisible(false);
    } else {
        if (highlight_.get() == nullptr) {
            highlight_ = KestCreateSpriteBg();
            AddChild(highlight_.get(), 1);
        }
        KestBasicButton* button = found->second->button.get();
        const RECT s = AvgWholeRect(highlightPicture_.get());
        const RECT r = AvgLayerRect(highlightPicture_.get(), "%text");
        // The button plus the picture's borders outside "%text", less a fixed trim. A button 200
        // wide and a picture 60 wide with text from 20 to 40 give 200 + 60 + 20 - 40 - 6 = 234.
        const int32_t w = button->GetSize()[0] + Width(s) + r.left - r.right - 6;
        const int32_t h = button->GetSize()[1] + Height(s) + r.top - r.bottom - 10;
        // Moving between items of one height only moves the highlight.
        if (w != highlight_->GetSize()[0] || h != highlight_->GetSize()[1]) {
            ref_ptr<IKBg> picture;
            if (highlightPicture_.get() != nullptr) picture = KestCreateBgFromParts(highlightPicture_.get(), nullptr, w, h);
            highlight_->SetBgCell(picture.get());
            // Keeps the size comparison above true on the next frame; otherwise a missing picture
            // would cause a rebuild every frame.
            if (picture.get() == nullptr) highlight_->SetSize(w, h);
            ++highlightBuilds_;
        }
        highlight_->SetVisible(true);
        const float* b = button->GetPosition();
        highlight_->SetPosition(KestTruncToInt32(b[0] - static_cast<float>(r.left) + 1.0f),
                                KestTruncToInt32(b[1] - static_cast<float>(r.top) + 6.0f), 0);
    }
    // Runs last to override the visibility set above, so a chosen item's highlight goes on
    // blinking at its last place even after the focus is gone.
    if (highlight_.get() != nullptr && choice_.GetUserValue() != 0) {
        highlight_->SetVisible((choice_.GetTime() / kBlinkHalfMs) % 2 == 1);
        highlight_->SetMatrix(nullptr);
    }
}
