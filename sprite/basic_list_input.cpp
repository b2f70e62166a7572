// KestBasicList (sprite/basic_list.h): the per-frame input (hover selection, click
// confirmation, drag reordering, key moves, page keys, wheel), the attached scroll controls,
// and the list's job and interface-sprite overrides.
#include <algorithm>

#include "core/guids.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "sprite/basic_list.h"
#include "sprite/slider.h"
#include "sprite/ui_button.h"

namespace {

constexpr int32_t kDragSlop = 100;  // squared pixels a press may move and still confirm
constexpr uint8_t kDragAlphaValid = 150;
constexpr uint8_t kDragAlphaInvalid = 90;
// These three are the Windows virtual key codes of Ctrl, Page Up and Page Down.
constexpr int32_t kVkControl = 17;
constexpr int32_t kVkPrior = 33;
constexpr int32_t kVkNext = 34;

}  // namespace

void KestBasicList::OnAttachedToRoot() {
    KestUISprite::OnAttachedToRoot();
    // Drops a scroll that was under way when the list was last detached; the content stays where
    // it was.
    scrollStart_ = scrollTarget_ = scrollPos_;
    scrollTimer_.Reset(scrollTime_);
    inputState_ = 0;
}

void KestBasicList::OnDetach() {
    if (KestRootJob* root = GetRoot()) {
        if (root->GetFocusSprite() == this) root->SetFocusSprite(nullptr);
    }
    ReleaseCapture();
    if (dragSprite_.get() != nullptr) {
        dragSprite_->RemoveFromParent();
        dragSprite_.release();
        // A drag cut short by the detach counts as cancelled, so the order from before it comes
        // back.
        EndReorder(true);
    }
    inputState_ = 0;
    KestUISprite::OnDetach();
}

// Keys back on also hand the outside record to the root again: the input object arrives
// only while a key record is set, so otherwise keys would never come back.
HRESULT KestBasicList::SetKeyNavigation(const KeyNavigation* record) {
    if (record == nullptr) {
        // Only the flag changes here. OnInput takes the record away from the base class when it
        // next handles a focused list with no press, drag or confirmed item.
        keysEnabled_ = 0;
        return S_OK;
    }
    outsideRecord_ = *record;
    // If keys were already on, storing the record is enough: InputIdleKeys copies outsideRecord_
    // into the record it hands out.
    if (!keysEnabled_ || GetKeyNavigation() == nullptr) KestUISprite::SetKeyNavigation(&outsideRecord_);
    keysEnabled_ = 1;
    return S_OK;
}

const char* KestBasicList::GetTipText(int32_t) {
    // The selected item's own text goes first, then the list's text; null means that neither is
    // set.
    const ItemEntry* entry = Find(selectId_);
    if (entry != nullptr && !entry->tip.empty()) return entry->tip.c_str();
    return listText_.empty() ? nullptr : listText_.c_str();
}

HRESULT KestBasicList::SetTipText(const char* text) { return SetItemText(-1, text); }

// The three amounts are added up when the button fires, see UpdateControls; negative values scroll
// up or left. The button must not be null.
HRESULT KestBasicList::AttachScrollButton(KestUIButton* button, int32_t rows, int32_t pages, int32_t columns) {
    button->SetKeyNavigation(nullptr);  // arrows never move the focus to it
    ScrollButtonLink link;
    link.button = ref_ptr<KestUIButton>(button);
    link.rows = rows;
    link.pages = pages;
    link.columns = columns;
    scrollButtons_.push_back(link);
    return S_OK;
}

HRESULT KestBasicList::AttachSlider(KestBasicSlider* slider, bool vertical) {
    slider->SetKeyNavigation(nullptr);
    ScrollSliderLink link;
    link.slider = ref_ptr<KestBasicSlider>(slider);
    link.vertical = vertical ? 1 : 0;
    scrollSliders_.push_back(link);
    return S_OK;
}

HRESULT KestBasicList::DetachControls() {
    scrollButtons_.clear();
    scrollSliders_.clear();
    return S_OK;
}

// Only a capture that is ours is released.
void KestBasicList::ReleaseCapture() {
    KestRootJob* root = GetRoot();
    if (root != nullptr && root->GetCaptureSprite() == this) root->SetCaptureSprite(nullptr);
}

// Handles inputState_ 1, a button held down since InputIdleMouse saw the press. It ends as a
// click, which confirms or refuses the item, as a cancel, or, once the pointer has moved too far,
// as a drag in state 2. Leaving for state 0 releases the capture; a drag keeps it.
void KestBasicList::InputPressed(IKMouse* mouse, int32_t px, int32_t py) {
    const int32_t dx = pressPoint_.x - px;
    const int32_t dy = pressPoint_.y - py;
    const int64_t d = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
    const uint32_t button = mouse != nullptr ? mouse->GetButton(0) : 0;
    // The distance is compared squared: a move of 6 and 8 pixels gives 36 + 64 = 100 and still
    // counts as a click, while 11 pixels along one axis do not.
    if (d <= kDragSlop) {
        if (button & KEST_MOUSE_CANCELLED) {
            inputState_ = 0;
            ReleaseCapture();
        } else if (button & KEST_MOUSE_RELEASED) {
            if (IsItemEnabled(selectId_)) {
                // The selection does not change during the press, so a pointer that slips onto a
                // neighbouring cell still confirms the item that was selected. The id is stored
                // before the hook runs, so the hook can read it with GetConfirmItem.
                confirmId_ = selectId_;
                OnItemConfirmed(selectId_);
            } else {
                OnItemRefused(selectId_);
            }
            inputState_ = 0;
            ReleaseCapture();
            layoutDirty_ = 1;
        }
        return;
    }
    // A filter dictates the order itself, so such a list cannot be rearranged by dragging. The
    // press is dropped here, and letting the button go later confirms nothing.
    if (filter_.get() != nullptr || !reorderable_ || selectId_ == -1) {
        inputState_ = 0;
        ReleaseCapture();
        return;
    }
    // Must come before the first MoveItem of the drag, since RestoreOrder goes back to exactly
    // this order.
    SaveOrder();
    inputState_ = 2;
    CreateDragSprite(&dragSprite_, selectId_, cellSize_);
    if (dragSprite_.get() != nullptr) {
        dragSprite_->SetInheritFlags(0);
        dragSprite_->SetAlpha(kDragAlphaValid);
        const POINT* p = mouse->GetPosition();
        // The mouse position is used as it is, without the ScreenToLocal conversion that OnInput
        // makes for hit tests.
        dragSprite_->SetPosition(p->x, p->y, 0);
        AddChild(dragSprite_.get(), 10);
    }
}

// Handles inputState_ 2. The list is rearranged while the drag goes on, so the user sees the
// result before letting go; savedOrder_ keeps the way back until EndReorder.
void KestBasicList::InputDragging(IKMouse* mouse, int32_t cx, int32_t cy) {
    const uint32_t cur = GetItemIndex(selectId_);
    bool valid = false;
    if (cx >= 0 && cy >= 0 && cx < contentSize_[0] && cy < contentSize_[1]) {
        const uint32_t w = IndexAtPoint(cx, cy);
        if (w != order_.size()) {
            valid = true;
            // Without the movement test, a list scrolling under a resting pointer would keep
            // rearranging itself.
            if (mouse->HasMoved() && w != cur) {
                MoveItem(selectId_, w);
                // The selected id stays the same when its item moves, so FollowSelection needs
                // this flag to scroll after it.
                followNow_ = 1;
            }
        }
    }
    if (dragSprite_.get() != nullptr) {
        const POINT* p = mouse->GetPosition();
        dragSprite_->SetPosition(p->x, p->y, 0);
        dragSprite_->SetAlpha(valid ? kDragAlphaValid : kDragAlphaInvalid);
    }
    if (!valid) {
        // While the pointer is off the items the saved order is shown again, which tells the user
        // that letting go here changes nothing.
        RestoreOrder();
        followNow_ = 1;
        layoutDirty_ = 1;
    }
    const uint32_t button = mouse->GetButton(0);
    if (button & (KEST_MOUSE_RELEASED | KEST_MOUSE_CANCELLED)) {
        inputState_ = 0;
        ReleaseCapture();
        if (dragSprite_.get() != nullptr) dragSprite_->RemoveFromParent();
        dragSprite_.release();
        if (!valid || (button & KEST_MOUSE_CANCELLED)) {
            EndReorder(true);
        } else {
            // An accepted drop keeps the order as it stands. OnItemMoved is called here once per
            // drag, not for the steps on the way, and also when the item ends where it began.
            EndReorder(false);
            OnItemMoved(selectId_);
        }
        followNow_ = 1;
        layoutDirty_ = 1;
    }
}

void KestBasicList::InputIdleMouse(IKMouse* mouse, int32_t px, int32_t py, int32_t cx, int32_t cy) {
    const int32_t* view = ViewSize();
    if (px < 0 || py < 0 || px >= view[0] || py >= view[1]) return;
    // The view can be larger than the content, so both are checked. The last row can also be
    // short: 7 items in 3 columns leave positions 7 and 8 empty, which the index test below
    // catches.
    if (cx < 0 || cy < 0 || cx >= contentSize_[0] || cy >= contentSize_[1]) return;
    const uint32_t v = IndexAtPoint(cx, cy);
    if (v >= order_.size()) return;
    // Only a moving pointer selects, so one resting on the list does not undo a selection made
    // with the keys.
    if (mouse->HasMoved()) {
        const uint32_t before = GetItemIndex(selectId_);
        selectId_ = GetItemId(v);
        if (before != v) {
            layoutDirty_ = 1;
            OnItemSelected(selectId_);
        }
    }
    if (mouse->GetButton(0) & KEST_MOUSE_PRESSED) {
        pressPoint_ = POINT{px, py};
        inputState_ = 1;
        followNow_ = 1;
        // The capture is given back by InputPressed or InputDragging when they end, or by
        // OnDetach.
        if (KestRootJob* root = GetRoot()) root->SetCaptureSprite(this);
    }
}

void KestBasicList::InputIdleKeys(IKInput* input) {
    // The first frame with focus is skipped, so the arrow key that brought the focus here does not
    // also move the selection.
    if (selectId_ == -1 || !focusedLastFrame_) return;
    const uint32_t cur = GetItemIndex(selectId_);
    if (cur == order_.size()) return;
    // Where the selection can move, the record says "no move", so the root moves the focus
    // out of the list only at the grid's edges.
    keyRecord_ = outsideRecord_;
    const bool wrap = wrapAround_ != 0;
    if (StepIndex(cur, 4, wrap) != cur) keyRecord_.left = 0;
    if (StepIndex(cur, 6, wrap) != cur) keyRecord_.right = 0;
    if (StepIndex(cur, 8, wrap) != cur) keyRecord_.up = 0;
    if (StepIndex(cur, 2, wrap) != cur) keyRecord_.down = 0;
    KestUISprite::SetKeyNavigation(&keyRecord_);

    static constexpr struct {
        uint32_t action;
        int32_t direction;
    } kArrows[] = {{KEST_ACTION_UP, 8}, {KEST_ACTION_DOWN, 2}, {KEST_ACTION_LEFT, 4}, {KEST_ACTION_RIGHT, 6}};

    // With Ctrl held the arrows move the item instead of the selection, without wrapping. It is
    // inserted, not swapped: from index 4 up to 1, the items at 1 to 3 each shift back by one. The
    // return applies to lists that cannot be rearranged too, so Ctrl also holds back page keys and
    // confirmation.
    if (input->GetState(kVkControl) & KEST_INPUT_HELD) {
        if (filter_.get() == nullptr && reorderable_) {
            uint32_t t = cur;
            for (const auto& arrow : kArrows) {
                if (input->GetState(arrow.action) & KEST_INPUT_TRIGGER) t = StepIndex(t, arrow.direction, false);
            }
            if (t != cur) {
                MoveItem(selectId_, t);
                OnItemMoved(selectId_);
                followNow_ = 1;
                layoutDirty_ = 1;
            }
        }
        return;
    }
    // Counts whole rows only: a view 200 high with cells of 60 pages by 3 rows. A view lower than
    // one cell still moves by 1.
    const int32_t pageRows = std::max(ViewSize()[1] / cellSize_[1], 1);
    uint32_t next = cur;
    if (input->GetState(kVkPrior) & KEST_INPUT_TRIGGER) {
        for (int32_t i = 0; i < pageRows; ++i) next = StepIndex(next, 8, false);
    }
    if (input->GetState(kVkNext) & KEST_INPUT_TRIGGER) {
        for (int32_t i = 0; i < pageRows; ++i) next = StepIndex(next, 2, false);
    }
    for (const auto& arrow : kArrows) {
        // Starts from cur and not from next, so an arrow overrides a page key of the same frame,
        // and of several arrows the last in the table counts.
        if (input->GetState(arrow.action) & KEST_INPUT_TRIGGER) next = StepIndex(cur, arrow.direction, wrap);
    }
    selectId_ = GetItemId(next);
    if (next != cur) {
        layoutDirty_ = 1;
        OnItemSelected(selectId_);
    }
    // Comes after the moves, so a confirm in the same frame applies to the newly selected item.
    if (input->GetState(KEST_ACTION_CONFIRM) & KEST_INPUT_RELEASED) {
        if (IsItemEnabled(selectId_)) {
            confirmId_ = selectId_;
            layoutDirty_ = 1;
            OnItemConfirmed(selectId_);
        } else {
            OnItemRefused(selectId_);
        }
    }
}

void KestBasicList::UpdateControls() {
    const bool confirmed = confirmId_ != -1;
    const int32_t* view = ViewSize();
    for (ScrollButtonLink& link : scrollButtons_) {
        if (link.button->GetButtonFlags() & KestUIButton::kChanged) {
            ScrollBy(link.columns * cellSize_[0], link.rows * cellSize_[1] + link.pages * view[1], true);
        }
        // Once an item is confirmed the attached controls are locked too, until the choice is
        // cleared.
        link.button->SetInputLock(confirmed);
    }
    for (ScrollSliderLink& link : scrollSliders_) {
        KestBasicSlider* slider = link.slider.get();
        slider->SetInputLock(confirmed);
        const int axis = link.vertical ? 1 : 0;
        // The slider's value is the scroll position in pixels: content 450 in a view of 200 gives
        // 0 to 250, and content that fits gives an empty range.
        const float range = static_cast<float>(std::max(0, contentSize_[axis] - view[axis]));
        if (link.vertical) {
            slider->SetRangeY(0.0f, range, 1.0f);
        } else {
            slider->SetRangeX(0.0f, range, 1.0f);
        }
        const bool changed = (slider->GetStateFlags() & KestBasicSlider::kValueChanged) != 0;
        if (changed) {
            // A continuous drag follows without the animation's lag.
            const POINT p = link.vertical ? POINT{scrollPos_.x, static_cast<int32_t>(slider->GetValueY())}
                                          : POINT{static_cast<int32_t>(slider->GetValueX()), scrollPos_.y};
            ScrollTo(&p, !link.changedLastFrame);
        } else if (link.vertical) {
            // When the user is not changing the slider it follows the list. It takes the target,
            // not the moving position, so it shows at once where the animation will end.
            slider->SetValueY(static_cast<float>(scrollTarget_.y));
        } else {
            slider->SetValueX(static_cast<float>(scrollTarget_.x));
        }
        link.changedLastFrame = changed ? 1 : 0;
    }
}

bool KestBasicList::OnInput(int32_t lockBits, IKMouse*, IKInput* input) {
    if (layoutDirty_ || lockBits != lastLockBits_) {
        // The layout runs before the input, so hit tests use the order and content size that are
        // laid out. Changes made further down set layoutDirty_ and show at the next call. A change
        // of the lock bits also needs a layout, as it can switch the disabled look.
        Relayout((lockBits & kLockDisabled) != 0);
        layoutDirty_ = 0;
    }
    lastLockBits_ = lockBits;

    // The pointer comes from the published mouse: the list reads it also while another
    // sprite has the focus.
    IKMouse* mouse = KestIfSingleton<IKMouse>::Get(IID_KestMouseInstance);
    int32_t px = -1, py = -1;
    if (mouse != nullptr) {
        const POINT* p = mouse->GetPosition();
        const float in[3] = {static_cast<float>(p->x), static_cast<float>(p->y), 0.0f};
        float out[3];
        ScreenToLocal(out, in);
        px = static_cast<int32_t>(out[0]);
        py = static_cast<int32_t>(out[1]);
    }
    const int32_t cx = px + scrollPos_.x;
    const int32_t cy = py + scrollPos_.y;

    // A list used with keys needs a starting point, so its first item is selected. An empty list
    // gives -1 here and is tried again at the next call.
    if (keysEnabled_ && input != nullptr && selectId_ == -1) {
        selectId_ = GetItemId(0);
        if (selectId_ != -1) {
            OnItemSelected(selectId_);
            layoutDirty_ = 1;
            followNow_ = 1;
        }
    }

    const bool focused = HasFocus();
    if (focused) {
        if (inputState_ == 1) {
            InputPressed(mouse, px, py);
        } else if (inputState_ == 2) {
            if (mouse != nullptr) InputDragging(mouse, cx, cy);
        } else if (confirmId_ == -1) {
            if (mouse != nullptr) InputIdleMouse(mouse, px, py, cx, cy);
            if (keysEnabled_ && input != nullptr) {
                InputIdleKeys(input);
            } else {
                KestUISprite::SetKeyNavigation(nullptr);
            }
        }
    }
    focusedLastFrame_ = focused ? 1 : 0;

    // Stands outside the focus test, so the wheel also works while another sprite has the focus.
    // With 3 wheel rows and cells 50 high, one trigger scrolls by 150.
    if (lockBits == 0 && IsVisible() && confirmId_ == -1 && input != nullptr) {
        const int32_t rows = wheelRows_ * cellSize_[1];
        if (input->GetState(KEST_VK_WHEEL_UP) & KEST_INPUT_TRIGGER) ScrollBy(0, -rows, true);
        if (input->GetState(KEST_VK_WHEEL_DOWN) & KEST_INPUT_TRIGGER) ScrollBy(0, rows, true);
    }
    UpdateControls();
    // Comes last so that scrolls requested by the keys, the wheel or the controls in this call are
    // already taken up.
    StepScrollAnimation();
    return true;
}
