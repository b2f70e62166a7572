// The main window: KestWindow wraps one top-level window and turns its window procedure into
// an ordered list of callbacks. Any part of the engine that needs window messages (the
// application frame, the display, the mouse, the sound device, the debug receiver) adds a
// callback; the callback added last sees each message first, and a callback that sets
// `handled` stops the message there. WINHAccel owns an accelerator table (Alt+Enter).
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "core/object.h"
#include "platform/accel.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/types.h"
#include "platform/window.h"

class KestWindow;

// Passed to every callback with each message.
struct KestWindowCallbackInfo {
    bool handled = false;        // set by a callback to stop the message there
    KestWindow* window = nullptr;  // the window that received the message
};

// Invoke(window handle, message, wParam, lParam, info) -> the message result.
using KestWindowCallback = IKCallbackProc_r5<LRESULT, HWND, UINT, WPARAM, LPARAM, KestWindowCallbackInfo&>;

class IKWindow : public IUnknown {
public:
    virtual HRESULT Create(const char* title, DWORD style, int32_t x, int32_t y, int32_t width,
                           int32_t height, HWND parent, const char* className) = 0;
    virtual HRESULT CreateEx(DWORD exStyle, const char* title, DWORD style, int32_t x, int32_t y,
                             int32_t width, int32_t height, HWND parent, const char* className) = 0;
    virtual HRESULT SetStyle(DWORD style) = 0;
    virtual HRESULT SetStyles(DWORD exStyle, DWORD style) = 0;
    virtual HRESULT Attach(HWND hwnd) = 0;
    virtual HRESULT Destroy() = 0;
    virtual HWND GetHandle() = 0;
    virtual BOOL SetPosition(int32_t x, int32_t y) = 0;
    virtual BOOL SetSize(int32_t width, int32_t height) = 0;
    virtual BOOL SetClientSize(int32_t width, int32_t height) = 0;
    virtual BOOL SetTopMost(bool topMost) = 0;
    virtual HRESULT GetPosition(int32_t* x, int32_t* y) = 0;
    virtual HRESULT GetSize(int32_t* width, int32_t* height) = 0;
    virtual HRESULT GetClientSize(int32_t* width, int32_t* height) = 0;
    virtual HRESULT SetTitle(const char* text) = 0;
    virtual HRESULT SetIcon(HICON icon) = 0;
    virtual bool Show(bool show) = 0;
    virtual bool IsVisible() = 0;
    virtual HRESULT SetClientCursor(HCURSOR cursor) = 0;
    virtual HRESULT SetCursorShown(bool shown) = 0;
    virtual HRESULT ModifyStyle(DWORD remove, DWORD add, UINT extraPosFlags) = 0;
    // Moves the callback to the front (a callback is in the list at most once). Given a
    // ref_ptr, the window shares its holder: when the owner makes that holder let go of the
    // callback, the entry is dropped at the next message. A raw pointer gets its own holder
    // (the owner then removes it with RemoveCallback before it goes away).
    virtual HRESULT AddCallback(const ref_ptr<KestWindowCallback>& callback) = 0;
    virtual HRESULT RemoveCallback(KestWindowCallback* callback) = 0;
    virtual ~IKWindow() {}
};

class KestWindow : public KestUnknown<IKWindow> {
public:
    KestWindow();

    HRESULT Create(const char* title, DWORD style, int32_t x, int32_t y, int32_t width, int32_t height,
                   HWND parent, const char* className) override;
    // Registers the class on first use (a generated name when none is given), creates the
    // window and puts the cursor callback at the front of the list. Always 0: callers that
    // need the window check GetHandle.
    HRESULT CreateEx(DWORD exStyle, const char* title, DWORD style, int32_t x, int32_t y, int32_t width,
                     int32_t height, HWND parent, const char* className) override;
    HRESULT SetStyle(DWORD style) override;
    HRESULT SetStyles(DWORD exStyle, DWORD style) override;
    // Subclasses an existing window; it is detached automatically when destroyed.
    HRESULT Attach(HWND hwnd) override;
    HRESULT Destroy() override;
    HWND GetHandle() override;
    BOOL SetPosition(int32_t x, int32_t y) override;
    BOOL SetSize(int32_t width, int32_t height) override;
    BOOL SetClientSize(int32_t width, int32_t height) override;
    BOOL SetTopMost(bool topMost) override;
    HRESULT GetPosition(int32_t* x, int32_t* y) override;
    HRESULT GetSize(int32_t* width, int32_t* height) override;
    HRESULT GetClientSize(int32_t* width, int32_t* height) override;
    HRESULT SetTitle(const char* text) override;
    HRESULT SetIcon(HICON icon) override;
    bool Show(bool show) override;
    bool IsVisible() override;
    HRESULT SetClientCursor(HCURSOR cursor) override;
    HRESULT SetCursorShown(bool shown) override;
    HRESULT ModifyStyle(DWORD remove, DWORD add, UINT extraPosFlags) override;
    HRESULT AddCallback(const ref_ptr<KestWindowCallback>& callback) override;
    HRESULT RemoveCallback(KestWindowCallback* callback) override;
    ~KestWindow() override;

    // The message dispatch: callbacks front first, then the default (or previous) procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called with the class before it is registered; a derived window may change it.
    virtual bool AdjustClass(kp::WNDCLASS* wc);

    const std::string& GetClassName() const { return className_; }
    size_t GetCallbackCount() const { return callbacks_.size(); }

private:
    static LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT SubclassWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Calls WindowProc with the window kept alive, then clears the handle (own window) or
    // detaches (attached window) on WM_DESTROY.
    LRESULT Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KestWindowCallbackInfo& info);
    bool IsListed(KestWindowCallback* callback) const;

    ref_ptr<KestWindowCallback> cursorCallback_;
    bool attached_ = false;
    kp::WNDPROC previousProc_ = nullptr;
    HWND hwnd_ = nullptr;
    std::string className_;
    HCURSOR clientCursor_;
    bool cursorShown_ = true;
    std::list<ref_ptr<KestWindowCallback>> callbacks_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The owner of an accelerator table. Entries are only ever added.
class WINHAccel {
public:
    WINHAccel() = default;
    virtual ~WINHAccel();
    WINHAccel(const WINHAccel&) = delete;
    WINHAccel& operator=(const WINHAccel&) = delete;

    // Rebuilds the table with the entry added after the existing ones.
    bool AddAccel(const kp::ACCEL& entry);
    HACCEL GetHandle() const { return table_; }

private:
    HACCEL table_ = nullptr;
};
