// The mouse: pending states from window messages, per-frame states, position mapping and
// the gliding cursor.
#include "core/mouse.h"

#include <cmath>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/message.h"
#include "platform/mouse.h"

namespace {

// Length of a glide. The factor 0.000025 in GlideCoordinate is 1 / 200², so the two must change
// together.
constexpr int32_t kGlideMs = 200;

// Index of the button a message is about, or -1.
int32_t ButtonOf(UINT message, uint32_t* flag, bool* up) {
    *up = false;
    // A double click arrives in place of the second button-down message, so that press carries
    // KEST_MOUSE_DOUBLE and not KEST_MOUSE_PRESSED. An up message leaves *flag as it was.
    switch (message) {
    case kp::WM_LBUTTONDOWN: *flag = KEST_MOUSE_PRESSED; return 0;
    case kp::WM_RBUTTONDOWN: *flag = KEST_MOUSE_PRESSED; return 1;
    case kp::WM_MBUTTONDOWN: *flag = KEST_MOUSE_PRESSED; return 2;
    case kp::WM_LBUTTONDBLCLK: *flag = KEST_MOUSE_DOUBLE; return 0;
    case kp::WM_RBUTTONDBLCLK: *flag = KEST_MOUSE_DOUBLE; return 1;
    case kp::WM_MBUTTONDBLCLK: *flag = KEST_MOUSE_DOUBLE; return 2;
    case kp::WM_LBUTTONUP: *up = true; return 0;
    case kp::WM_RBUTTONUP: *up = true; return 1;
    case kp::WM_MBUTTONUP: *up = true; return 2;
    default: return -1;
    }
}

// One glide coordinate after t ms: fast at first, at the target after 200 ms.
int32_t GlideCoordinate(int32_t start, int32_t target, int32_t t) {
    if (start == target || t < 0) return start;
    // Past the end the parabola would turn back towards the start, so the target is returned as it
    // stands.
    if (t >= kGlideMs) return target;
    // d runs from -200 to 0, which takes the weight m from 0 to 1. From 100 to 300 at t = 100: d²
    // is 10000, m is 0.75 and the result is 250, three quarters of the way at half time.
    const float d = static_cast<float>(t - kGlideMs);
    const float m = 1.0f - d * d * 0.000025f;
    const float c = (1.0f - m) * static_cast<float>(start) + m * static_cast<float>(target);
    return static_cast<int32_t>(c);
}

}  // namespace

KestMouse::KestMouse() {
    SetWindow(nullptr);
    POINT cursor{};
    kp::GetCursorPos(&cursor);
    // All three start at the real cursor, so HasMoved is false until the cursor first moves.
    position_ = previous_ = glideStart_ = cursor;

    // The cursor job lives under the published root job (published before any mouse).
    cursorJob_ = ref_ptr<MouseMng>(new MouseMng(this));
    ref_ptr<IUnknown> root;
    if (IKInterfaceMng* mng = KestGetInterfaceMng()) {
        if (SUCCEEDED(mng->QueryInstance(IID_KestRootJobInstance, root.receive()))) {
            // The root job is a KestJob: single inheritance, one address.
            static_cast<KestJob*>(root.get())->AddChild(cursorJob_.get(), 0);
        }
    }
}

KestMouse::~KestMouse() {
    if (ownedObject_) kp::DeleteObject(ownedObject_);
    ownedObject_ = nullptr;
    // The window's callback leads to this object, so it has to leave the window's list before the
    // mouse is gone.
    SetWindow(nullptr);
    // The cursor job normally leaves the tree before the mouse goes; when it has not, it
    // must not reach the mouse any more.
    if (MouseMng* job = cursorJob_.get()) {
        job->DetachMouse();
        job->RemoveFromParent();
    }
}

void KestMouse::DropCallback() {
    // The former window must not call this mouse any more: take the callback off its list.
    if (callback_.get() && window_.get()) window_.get()->RemoveCallback(callback_.get());
    callback_.release();
}

HRESULT KestMouse::SetWindow(IKWindow* window) {
    ref_ptr<IKWindow> keep(window);
    // This must come before window_ is replaced: DropCallback finds the list to clean through the
    // former window.
    DropCallback();
    window_ = keep;
    if (window) {
        callback_ = KestCreateCallback_mr5<KestMouse, LRESULT, HWND, UINT, WPARAM, LPARAM, KestWindowCallbackInfo&>(
            this, &KestMouse::OnWindowMessage);
        window->AddCallback(callback_.get());
    }
    return S_OK;
}

// The mouse owns the bitmap from here on: the next call or the destructor deletes it. Null just
// drops the current one.
bool KestMouse::SetOwnedGdiObject(HBITMAP object) {
    if (ownedObject_) kp::DeleteObject(ownedObject_);
    ownedObject_ = object;
    return true;
}

void KestMouse::SetEnabled(bool enabled) { enabled_ = enabled; }
bool KestMouse::GetSpareFlag() { return false; }
bool KestMouse::IsEnabled() { return enabled_; }

HWND KestMouse::Handle() { return window_.get() ? window_.get()->GetHandle() : nullptr; }

// ---- messages ----

void KestMouse::CancelHeldButtons() {
    // Ends each held button with the cancelled flag instead of the released one, so a reader can
    // tell a broken-off press from a click. The flag waits in pending_ for the next Update.
    for (Button& button : pending_) {
        if (button.held) {
            button.flags |= KEST_MOUSE_CANCELLED;
            button.held = false;
        }
    }
}

void KestMouse::OnButtonDown(int32_t index, uint32_t flag) {
    if (pending_[index].held) {
        // A second press while held: the first one ends without a release.
        kp::ReleaseCapture();
        // This covers the other held buttons too, and the second press itself is dropped. Buttons
        // that a capture change has already cancelled are no longer held and are not flagged
        // twice.
        CancelHeldButtons();
        return;
    }
    // With the capture, the window still hears of the release when the cursor has left it.
    kp::SetCapture(Handle());
    pending_[index].flags |= flag;
    pending_[index].held = true;
}

void KestMouse::OnButtonUp(int32_t index) {
    // A release without a counted press is ignored, so a cancelled press does not report a release
    // afterwards.
    if (!pending_[index].held) return;
    // Not held any more before the capture goes, so its own capture change cancels nothing.
    pending_[index].held = false;
    kp::ReleaseCapture();
    pending_[index].flags |= KEST_MOUSE_RELEASED;
}

LRESULT KestMouse::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, KestWindowCallbackInfo&) {
    uint32_t flag = 0;
    bool up = false;
    const int32_t index = ButtonOf(message, &flag, &up);
    if (index >= 0) {
        if (up) {
            OnButtonUp(index);
        } else {
            OnButtonDown(index, flag);
        }
    } else if (message == kp::WM_MOUSEWHEEL) {
        // The high word is a signed step: 0xFF88 must become -120, not 65416. Several messages
        // between two frames add up.
        pendingWheel_ += static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16));
    } else if (message == kp::WM_CAPTURECHANGED) {
        CancelHeldButtons();
    }
    return 0;
}

// ---- frame ----

HRESULT KestMouse::Update(int32_t) {
    // Messages fill pending_ at any moment; this copies it once per frame, so GetButton gives the
    // same answer through the whole frame. Flags are taken once, while held stays until a release
    // or a cancel. A press and release between two updates shows both flags, without
    // KEST_MOUSE_HELD.
    consumed_ = false;
    for (int32_t i = 0; i < 3; ++i) {
        frame_[i].flags = pending_[i].flags;
        frame_[i].held = pending_[i].held;
        if (frame_[i].held) frame_[i].flags |= KEST_MOUSE_HELD;
        pending_[i].flags = 0;
    }
    frameWheel_ = pendingWheel_;
    pendingWheel_ = 0;

    // The old position has to be saved before the cursor is read, since HasMoved compares the two.
    // A forced move sets previous_ one pixel aside, so a resting cursor counts as moved for this
    // frame.
    previous_ = position_;
    if (forceMoved_) previous_.x = position_.x + 1;

    POINT cursor{};
    kp::GetCursorPos(&cursor);
    if (!glide_) {
        if (cursor.x != position_.x || cursor.y != position_.y) {
            position_ = cursor;
            glideStart_ = cursor;
        }
    } else if (cursor.x != glideCurrent_.x || cursor.y != glideCurrent_.y) {
        glide_ = false;  // the user moved the mouse: the glide ends there
    } else {
        // position_ already holds the target, so GetPosition reports the goal during the whole
        // glide and just the visible cursor travels.
        const int32_t t = glideClock_.GetTime();
        glideCurrent_.x = GlideCoordinate(glideStart_.x, position_.x, t);
        glideCurrent_.y = GlideCoordinate(glideStart_.y, position_.y, t);
        kp::SetCursorPos(glideCurrent_.x, glideCurrent_.y);
        if (t >= kGlideMs) glide_ = false;
    }
    forceMoved_ = false;
    return S_OK;
}

// Hides the button flags from later readers until the next Update; wheel and movement stay
// readable.
void KestMouse::ConsumeButtons() { consumed_ = true; }

uint32_t KestMouse::GetButton(int32_t index) {
    if (consumed_ || index < 0 || index > 2) return 0;
    return frame_[index].flags;
}

int32_t KestMouse::GetWheel() { return frameWheel_; }

bool KestMouse::HasMoved() { return position_.x != previous_.x || position_.y != previous_.y; }

void KestMouse::ForceMoved() { forceMoved_ = true; }

// The result points into this object and is overwritten by the next call, so a caller that needs
// it longer copies it. Without a window it is (0, 0).
const POINT* KestMouse::GetPosition() {
    HWND hwnd = Handle();
    if (!hwnd) {
        result_ = POINT{0, 0};
        return &result_;
    }
    POINT p = position_;
    kp::ScreenToClient(hwnd, &p);
    if (mapping_) {
        // Maps view to screen: with a view 0 to 1280 wide and a screen 0 to 640 wide, x = 320
        // gives f = 0.25 and then 160. An empty view side would divide by zero, so that coordinate
        // stays in client pixels.
        if (view_.left != view_.right) {
            const float f = static_cast<float>(p.x - view_.left) / static_cast<float>(view_.right - view_.left);
            p.x = screen_.left + static_cast<int32_t>(f * static_cast<float>(screen_.right - screen_.left));
        }
        if (view_.top != view_.bottom) {
            const float f = static_cast<float>(p.y - view_.top) / static_cast<float>(view_.bottom - view_.top);
            p.y = screen_.top + static_cast<int32_t>(f * static_cast<float>(screen_.bottom - screen_.top));
        }
    }
    result_ = p;
    return &result_;
}

void KestMouse::SetPosition(int32_t x, int32_t y, bool glide) {
    // The reverse of the mapping in GetPosition: 160 becomes 320 again in its example. The product
    // is formed in 64 bits so that large rectangles do not overflow.
    if (mapping_) {
        // A screen rectangle without width or height leaves that coordinate as it is.
        if (screen_.right != screen_.left) {
            x = static_cast<int32_t>(view_.left + int64_t(view_.right - view_.left) * (x - screen_.left) /
                                                      (screen_.right - screen_.left));
        }
        if (screen_.bottom != screen_.top) {
            y = static_cast<int32_t>(view_.top + int64_t(view_.bottom - view_.top) * (y - screen_.top) /
                                                     (screen_.bottom - screen_.top));
        }
    }
    HWND hwnd = Handle();
    // A move by the user in this frame wins over the program's request.
    if (!hwnd || HasMoved()) return;
    RECT client{};
    kp::GetClientRect(hwnd, &client);
    // A point outside the client area is refused, not clamped: in a client 1280 wide, x = 1280 is
    // already out.
    if (x < 0 || y < 0 || x >= client.right - client.left || y >= client.bottom - client.top) return;
    POINT p{x, y};
    kp::ClientToScreen(hwnd, &p);
    if (p.x < 0 || p.y < 0 || p.x >= kp::GetSystemMetrics(kp::SM_CXSCREEN) ||
        p.y >= kp::GetSystemMetrics(kp::SM_CYSCREEN)) {
        return;
    }
    // During a glide position_ is the target, so asking for the same point each frame does not
    // restart the glide.
    if (p.x == position_.x && p.y == position_.y) return;

    // Read before position_ is overwritten, as the glide needs the old place.
    glideStart_ = position_;
    position_ = previous_ = p;  // HasMoved stays false
    glide_ = glide;
    if (glide) {
        // Without this, the next Update would compare the cursor with a stale point and end the
        // glide as a user's move.
        kp::GetCursorPos(&glideCurrent_);
    } else {
        kp::SetCursorPos(p.x, p.y);
    }
    glideClock_.Reset(0, 0);
}

void KestMouse::SetCursorHideDelay(int32_t ms) {
    if (MouseMng* job = cursorJob_.get()) job->SetHideDelay(ms);
}

void KestMouse::ResetIdleTimer() {
    if (MouseMng* job = cursorJob_.get()) job->ResetIdle();
}

// The rectangles are kept; SetMapping with two nulls switches the same mapping on again.
void KestMouse::ClearMapping() { mapping_ = false; }

void KestMouse::SetMapping(const RECT* view, const RECT* screen) {
    // A null rectangle leaves the one set before in use.
    if (view) view_ = *view;
    if (screen) screen_ = *screen;
    mapping_ = true;
}

// ---- the cursor job ----

KestMouse::MouseMng::MouseMng(KestMouse* mouse) : mouse_(mouse) {}

void KestMouse::MouseMng::SetHideDelay(int32_t ms) {
    // Setting the same delay again must not restart the idle time, or repeated calls would keep
    // the cursor visible.
    if (ms == delay_) return;
    delay_ = ms;
    idle_.Reset(0, 0);
}

// Idle time counts from joining the tree, not from the job's creation.
void KestMouse::MouseMng::OnAttachedToRoot() { idle_.Reset(0, 0); }

void KestMouse::MouseMng::OnFrame() {
    if (mouse_ && mouse_->HasMoved()) idle_.Reset(0, 0);
    const int32_t t = idle_.GetTime();
    const int32_t d = delay_;
    // A delay of 0 or less means that the cursor is not hidden.
    if (d <= 0 || t <= d) {
        Show();
        return;
    }
    // Past the delay the cursor blinks in steps of 150 ms before it stays hidden. With a delay of
    // 3000, it shows until 3149, hides from 3150, shows from 3300 and hides for good from 3450, as
    // the last hidden step runs into the 600 ms limit.
    const int64_t e = int64_t(t) - d;
    if (e >= 600 || (e / 150) % 2 == 1) {
        Hide();
    } else {
        Show();
    }
}

void KestMouse::MouseMng::Show() {
    // ShowCursor changes a counter, and the cursor is visible while that is 0 or more. OnFrame
    // comes here frame after frame, so without this test the counter would keep climbing.
    if (shown_) return;
    while (kp::ShowCursor(1) < 0) {
    }
    shown_ = true;
}

void KestMouse::MouseMng::Hide() {
    if (!shown_) return;
    // Lowers the counter until it is negative, however high it stood; one call is enough from 0.
    while (kp::ShowCursor(0) >= 0) {
    }
    shown_ = false;
}
