/*
 * Wraps a platform window in an object and offers its messages to a list of callbacks. The window
 * is either made by CreateEx, which keeps the object pointer in window slot 0, or taken over by
 * Attach, which swaps the window procedure and keeps the pointer in GWL_USERDATA. Both static
 * procedures recover the object and go through Route, which calls WindowProc and then cleans up on
 * WM_DESTROY. WindowProc asks the callbacks, latest added first, and falls back to the default or
 * previous procedure when none handles the message. An accelerator table that grows by rebuilding
 * completes the code.
 */
#include "core/window.h"

#include <vector>

#include "platform/timer.h"

namespace {
// The window being created: its messages before CreateWindowEx returns (WM_CREATE first)
// find their object through it.
KestWindow* g_creating = nullptr;

constexpr WPARAM kIconSmall = 0;
constexpr WPARAM kIconBig = 1;
}  // namespace

KestWindow::KestWindow() : clientCursor_(kp::LoadCursor(kp::IDC_ARROW)) {}

KestWindow::~KestWindow() { Destroy(); }

HRESULT KestWindow::Create(const char* title, DWORD style, int32_t x, int32_t y, int32_t width, int32_t height,
                           HWND parent, const char* className) {
    return CreateEx(0, title, style, x, y, width, height, parent, className);
}

HRESULT KestWindow::CreateEx(DWORD exStyle, const char* title, DWORD style, int32_t x, int32_t y, int32_t width,
                             int32_t height, HWND parent, const char* className) {
    // The class is registered once per object. A later CreateEx reuses it, ignores its className
    // argument and does not call AdjustClass again.
    if (className_.empty()) {
        kp::WNDCLASS wc;
        // A generated name comes from the platform (a counter and the clock), never from the
        // object's address.
        wc.className = (className != nullptr && className[0] != '\0') ? std::string(className)
                                                                       : kp::GenerateClassName();
        wc.proc = &KestWindow::StaticWindowProc;
        wc.extraSlots = 1;
        wc.style = 0;
        // Runs before registration, so an override can still change the style or even the name;
        // className_ is read back from wc afterwards for that reason.
        AdjustClass(&wc);
        wc.extraSlots = 1;  // slot 0 holds the object; a derived class may not change it
        wc.proc = &KestWindow::StaticWindowProc;
        kp::RegisterClass(wc);
        className_ = wc.className;
    }
    g_creating = this;
    HWND created = kp::CreateWindowEx(exStyle, className_.c_str(), title, style, x, y, width, height, parent);
    g_creating = nullptr;
    hwnd_ = created;
    if (hwnd_ != nullptr) kp::UpdateWindow(hwnd_);
    // These are the requested outer sizes, not measured ones; GetSize asks the platform instead.
    width_ = width;
    height_ = height;

    // A second CreateEx on the same object keeps one cursor callback, not two.
    if (KestWindowCallback* old = cursorCallback_.get_const()) RemoveCallback(old);
    // Made after the window exists, so messages sent during creation do not reach it. AddCallback
    // puts it ahead of callbacks that were added before CreateEx.
    cursorCallback_ = KestCreateCallback_mr5(this, &KestWindow::OnSetCursor);
    AddCallback(cursorCallback_);
    return S_OK;
}

// Slot 0 is null until WM_CREATE stores the object, and again once Route has cleared it after
// WM_DESTROY; messages at such times get the default handling. Setting hwnd_ here lets callbacks
// use the handle during WM_CREATE, before CreateWindowEx has returned it.
LRESULT KestWindow::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_CREATE && g_creating != nullptr) {
        kp::SetWindowPtr(hwnd, 0, g_creating);
        g_creating->hwnd_ = hwnd;
    }
    auto* self = static_cast<KestWindow*>(kp::GetWindowPtr(hwnd, 0));
    if (self == nullptr) return kp::DefWindowProc(hwnd, message, wParam, lParam);
    return self->Route(hwnd, message, wParam, lParam);
}

LRESULT KestWindow::Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A callback may release the last reference to this window; it goes after the message.
    const bool holdSelf = KestRefCount > 0;
    if (holdSelf) AddRef();
    LRESULT result = WindowProc(message, wParam, lParam);
    // Cleanup follows WindowProc, so callbacks still see WM_DESTROY with a valid handle. An
    // attached window gets its old procedure back through Destroy; a created one only loses the
    // link between handle and object.
    if (message == kp::WM_DESTROY) {
        if (attached_) {
            Destroy();
        } else {
            kp::SetWindowPtr(hwnd, 0, nullptr);
            if (hwnd_ == hwnd) hwnd_ = nullptr;
        }
    }
    // This may delete the object, so no member may be used after it; the result is held in a
    // local.
    if (holdSelf) Release();
    return result;
}

// The old procedure is saved before it is replaced, and the object pointer is stored before
// SubclassWindowProc is installed, so the first message routed there finds its object. No cursor
// callback is added here, so the cursor stays with the earlier procedure unless a callback handles
// it.
HRESULT KestWindow::Attach(HWND hwnd) {
    hwnd_ = hwnd;
    previousProc_ = kp::GetWindowProc(hwnd);
    kp::SetWindowPtr(hwnd, kp::GWL_USERDATA, this);
    kp::SetWindowProc(hwnd, &KestWindow::SubclassWindowProc);
    attached_ = true;
    return S_OK;
}

LRESULT KestWindow::SubclassWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<KestWindow*>(kp::GetWindowPtr(hwnd, kp::GWL_USERDATA));
    if (self == nullptr) return kp::DefWindowProc(hwnd, message, wParam, lParam);
    return self->Route(hwnd, message, wParam, lParam);
}

// Lets go of the callbacks first, then of the window. A created window is destroyed, while an
// attached one is only handed back to its previous procedure and lives on. A repeated call finds
// hwnd_ null and leaves the platform alone.
HRESULT KestWindow::Destroy() {
    // The cursor callback's holder lets go of it, so no copy of it can call into this object.
    if (ref_object_base* holder = cursorCallback_.holder()) {
        if (holder->owns) holder->release();
        holder->strong = 0;
    }
    cursorCallback_.release();
    callbacks_.clear();
    // A local copy is needed because DestroyWindow sends WM_DESTROY, during which Route sets hwnd_
    // to null.
    HWND hwnd = hwnd_;
    if (attached_) {
        if (hwnd != nullptr && kp::IsWindow(hwnd)) {
            // The procedure is restored before the pointer is cleared. In the other order, a
            // message arriving in between would reach SubclassWindowProc without an object and
            // bypass the previous procedure.
            kp::SetWindowProc(hwnd, previousProc_);
            kp::SetWindowPtr(hwnd, kp::GWL_USERDATA, nullptr);
        }
        previousProc_ = nullptr;
    } else if (hwnd != nullptr) {
        kp::DestroyWindow(hwnd);  // WM_DESTROY reaches WindowProc with an empty list
    }
    attached_ = false;
    hwnd_ = nullptr;
    return S_OK;
}

HWND KestWindow::GetHandle() { return hwnd_; }

HRESULT KestWindow::SetStyle(DWORD style) {
    kp::SetWindowLong(hwnd_, kp::GWL_STYLE, static_cast<LONG>(style));
    // SWP_FRAMECHANGED makes the system recompute the frame for the new style; the zero position
    // and size are ignored because of the NOMOVE and NOSIZE flags.
    kp::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     kp::SWP_NOOWNERZORDER | kp::SWP_FRAMECHANGED | kp::SWP_NOMOVE | kp::SWP_NOSIZE);
    return S_OK;
}

HRESULT KestWindow::SetStyles(DWORD exStyle, DWORD style) {
    kp::SetWindowLong(hwnd_, kp::GWL_EXSTYLE, static_cast<LONG>(exStyle));
    kp::SetWindowLong(hwnd_, kp::GWL_STYLE, static_cast<LONG>(style));
    kp::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     kp::SWP_NOOWNERZORDER | kp::SWP_FRAMECHANGED | kp::SWP_NOMOVE | kp::SWP_NOSIZE);
    return S_OK;
}

BOOL KestWindow::SetPosition(int32_t x, int32_t y) {
    return kp::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, kp::SWP_NOOWNERZORDER | kp::SWP_NOSIZE);
}

BOOL KestWindow::SetSize(int32_t width, int32_t height) {
    return kp::SetWindowPos(hwnd_, nullptr, 0, 0, width, height, kp::SWP_NOOWNERZORDER | kp::SWP_NOMOVE);
}

// Derives the frame from the current window and adds it to the wanted client size. With an outer
// size of 816x639 and a client area of 800x600 the frame is 16x39, so a request for 640x480 calls
// SetSize(656, 519).
BOOL KestWindow::SetClientSize(int32_t width, int32_t height) {
    RECT outer{}, client{};
    kp::GetWindowRect(hwnd_, &outer);
    kp::GetClientRect(hwnd_, &client);
    int32_t frameW = (outer.right - outer.left) - (client.right - client.left);
    int32_t frameH = (outer.bottom - outer.top) - (client.bottom - client.top);
    return SetSize(width + frameW, height + frameH);
}

BOOL KestWindow::SetTopMost(bool topMost) {
    return kp::SetWindowPos(hwnd_, topMost ? kp::HWND_TOPMOST : kp::HWND_NOTOPMOST, 0, 0, 0, 0,
                            kp::SWP_NOMOVE | kp::SWP_NOSIZE);
}

// Gives the outer top left corner in screen coordinates. Either pointer may be null when that
// value is not wanted.
HRESULT KestWindow::GetPosition(int32_t* x, int32_t* y) {
    RECT r{};
    kp::GetWindowRect(hwnd_, &r);
    if (x) *x = r.left;
    if (y) *y = r.top;
    return S_OK;
}

HRESULT KestWindow::GetSize(int32_t* width, int32_t* height) {
    RECT r{};
    kp::GetWindowRect(hwnd_, &r);
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
    return S_OK;
}

HRESULT KestWindow::GetClientSize(int32_t* width, int32_t* height) {
    RECT r{};
    kp::GetClientRect(hwnd_, &r);
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
    return S_OK;
}

HRESULT KestWindow::SetTitle(const char* text) {
    kp::SetWindowText(hwnd_, text);
    return S_OK;
}

HRESULT KestWindow::SetIcon(HICON icon) {
    // The icon handle travels as a message pointer (lParam is 32 bits): a callback reads it
    // back with kp::MessagePointer(lParam).
    kp::SendMessagePtr(hwnd_, kp::WM_SETICON, kIconBig, icon);
    kp::SendMessagePtr(hwnd_, kp::WM_SETICON, kIconSmall, icon);
    return S_OK;
}

// On both paths the answer is whether the window was visible before the call, not whether the call
// worked: hiding a visible window gives true, showing a hidden one gives false.
bool KestWindow::Show(bool show) {
    bool visible = IsVisible();
    if (show == visible) return visible;
    return kp::ShowWindow(hwnd_, show ? kp::SW_SHOW : kp::SW_HIDE) != 0;
}

bool KestWindow::IsVisible() { return kp::IsWindowVisible(hwnd_) != 0; }

// Only stores the handle; the pointer changes when OnSetCursor handles the next WM_SETCURSOR over
// the client area.
HRESULT KestWindow::SetClientCursor(HCURSOR cursor) {
    clientCursor_ = cursor;
    return S_OK;
}

HRESULT KestWindow::SetCursorShown(bool shown) {
    cursorShown_ = shown;
    return S_OK;
}

// Bits are removed before others are added, so a bit in both masks ends up set: old 6, remove 2,
// add 8 gives (6 & ~2) | 8 = 12. The window is repositioned only if the style changed and
// extraPosFlags is not zero; size, place, Z order and activation are then kept.
HRESULT KestWindow::ModifyStyle(DWORD remove, DWORD add, UINT extraPosFlags) {
    DWORD old = static_cast<DWORD>(kp::GetWindowLong(hwnd_, kp::GWL_STYLE));
    DWORD style = (old & ~remove) | add;
    if (style != old) {
        kp::SetWindowLong(hwnd_, kp::GWL_STYLE, static_cast<LONG>(style));
        if (extraPosFlags != 0) {
            kp::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                             extraPosFlags | kp::SWP_NOSIZE | kp::SWP_NOMOVE | kp::SWP_NOZORDER |
                                 kp::SWP_NOACTIVATE);
        }
    }
    return S_OK;
}

// Adding a callback that is already listed moves it to the front instead of listing it twice, so
// it then sees messages before the others. A null callback is ignored.
HRESULT KestWindow::AddCallback(const ref_ptr<KestWindowCallback>& callback) {
    KestWindowCallback* raw = callback.get_const();
    if (raw == nullptr) return S_OK;
    RemoveCallback(raw);
    callbacks_.push_front(callback);
    return S_OK;
}

HRESULT KestWindow::RemoveCallback(KestWindowCallback* callback) {
    callbacks_.remove_if([callback](const ref_ptr<KestWindowCallback>& entry) {
        return entry.get_const() == callback;
    });
    return S_OK;
}

bool KestWindow::IsListed(KestWindowCallback* callback) const {
    for (const auto& entry : callbacks_) {
        if (entry.get_const() == callback) return true;
    }
    return false;
}

LRESULT KestWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Keep the window alive while its callbacks run: one of them may release it.
    const bool holdSelf = KestRefCount > 0;
    if (holdSelf) AddRef();
    // Callbacks and the fallback both use this copy, since a callback that destroys the window
    // sets hwnd_ to null.
    HWND hwnd = hwnd_;
    // Taken before the callbacks run: one of them may destroy or detach the window.
    const bool attached = attached_;
    const kp::WNDPROC previous = previousProc_;

    // Entries whose holder has let go of its callback are dropped; the walk then runs over a
    // snapshot of strong references, so callbacks may add or remove callbacks meanwhile. An
    // entry removed during the walk is skipped.
    callbacks_.remove_if([](const ref_ptr<KestWindowCallback>& entry) { return !entry.is_valid(); });
    std::vector<ref_ptr<KestWindowCallback>> snapshot(callbacks_.begin(), callbacks_.end());

    bool handled = false;
    LRESULT result = 0;
    for (auto& entry : snapshot) {
        // Checked again for each entry, because an earlier callback in this walk may have called
        // Destroy, which makes the cursor callback's holder let go.
        if (!entry.is_valid()) continue;
        KestWindowCallback* callback = entry.get_const();
        if (!IsListed(callback)) continue;
        KestWindowCallbackInfo info;
        info.handled = false;
        info.window = this;
        // The return value counts only when info.handled is set; otherwise the next callback or
        // the fallback procedure overwrites it.
        result = callback->Invoke(hwnd, message, wParam, lParam, info);
        if (info.handled) {
            handled = true;
            break;
        }
    }
    // Drops the strong references before the fallback runs, so a callback removed during the walk
    // is not kept alive through it.
    snapshot.clear();

    if (!handled) {
        if (attached) {
            result = kp::CallWindowProc(previous, hwnd, message, wParam, lParam);
        } else {
            result = kp::DefWindowProc(hwnd, message, wParam, lParam);
        }
    }
    if (holdSelf) Release();
    return result;
}

// Hook for derived classes to change the window class before registration. CreateEx does not look
// at the answer, so false does not stop the creation.
bool KestWindow::AdjustClass(kp::WNDCLASS*) { return true; }

// The low word of lParam is the hit-test code. Outside the client area the message stays
// unhandled, so the default procedure can show its own cursors, such as the sizing arrows on the
// border. A null cursor hides the pointer, and the answer 1 tells the system that the cursor has
// been set.
LRESULT KestWindow::OnSetCursor(HWND, UINT message, WPARAM, LPARAM lParam, KestWindowCallbackInfo& info) {
    if (message != kp::WM_SETCURSOR) return 0;
    if (kp::LOWORD(static_cast<uint32_t>(lParam)) != kp::HTCLIENT) return 0;
    kp::SetCursor(cursorShown_ ? clientCursor_ : nullptr);
    info.handled = true;
    return 1;
}

// --- WINHAccel ---

WINHAccel::~WINHAccel() {
    if (table_ != nullptr) kp::DestroyAcceleratorTable(table_);
}

// An accelerator table cannot grow in place, so a new one is built from the old entries plus one.
// With two entries, n is 2, the vector holds three, the new entry goes to index 2 and three are
// passed on; without a table, n is 0. The handle in table_ changes with each call, so an earlier
// copy of it must not be used afterwards.
bool WINHAccel::AddAccel(const kp::ACCEL& entry) {
    int32_t n = table_ != nullptr ? kp::CopyAcceleratorTable(table_, nullptr, 0) : 0;
    std::vector<kp::ACCEL> entries(static_cast<size_t>(n) + 1);
    if (n > 0) kp::CopyAcceleratorTable(table_, entries.data(), n);
    // The old table may go only now, after its entries have been copied out.
    if (table_ != nullptr) kp::DestroyAcceleratorTable(table_);
    entries[static_cast<size_t>(n)] = entry;
    table_ = kp::CreateAcceleratorTable(entries.data(), n + 1);
    return true;
}
