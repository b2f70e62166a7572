// The mouse: the main window's mouse messages become per-frame button states, a wheel sum
// and a cursor position in the sprites' logical coordinates. Messages are collected as
// pending states at any time; Update makes them the states of the frame, so every query
// within a frame answers the same.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "core/job.h"
#include "core/object.h"
#include "core/window.h"
#include "platform/bitmap.h"
#include "platform/types.h"

// Button flags of GetButton (several can be set in one frame).
constexpr uint32_t KEST_MOUSE_PRESSED = 0x1;
constexpr uint32_t KEST_MOUSE_RELEASED = 0x2;
constexpr uint32_t KEST_MOUSE_DOUBLE = 0x4;     // double-click press
constexpr uint32_t KEST_MOUSE_HELD = 0x8;       // still held at the update
constexpr uint32_t KEST_MOUSE_CANCELLED = 0x10;  // the press ended without a release

class IKMouse : public IUnknown {
public:
    virtual HRESULT SetWindow(IKWindow* window) = 0;
    // Keeps a bitmap the mouse owns (deleted when replaced and on destruction).
    virtual bool SetOwnedGdiObject(HBITMAP object) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool GetSpareFlag() = 0;
    virtual bool IsEnabled() = 0;
    // Moves the system cursor to a logical point, at once or gliding there over 200 ms.
    virtual void SetPosition(int32_t x, int32_t y, bool glide) = 0;
    // GetButton answers 0 until the next Update.
    virtual void ConsumeButtons() = 0;
    // Flags of a button: 0 left, 1 right, 2 middle.
    virtual uint32_t GetButton(int32_t index) = 0;
    // Sum of the wheel deltas of the frame (120 a notch, positive away from the user).
    virtual int32_t GetWheel() = 0;
    // The cursor position in logical coordinates; the buffer is overwritten by the next call.
    virtual const POINT* GetPosition() = 0;
    virtual bool HasMoved() = 0;
    virtual void ForceMoved() = 0;
    // The cursor hides after this many ms without movement; 0 or less: never.
    virtual void SetCursorHideDelay(int32_t ms) = 0;
    virtual void ResetIdleTimer() = 0;
    virtual HRESULT Update(int32_t active) = 0;
    virtual void ClearMapping() = 0;
    // Positions are mapped between the view rectangle (window client coordinates) and the
    // screen rectangle (logical coordinates).
    virtual void SetMapping(const RECT* view, const RECT* screen) = 0;
    virtual ~IKMouse() {}
};

class KestMouse : public KestUnknown<IKMouse> {
public:
    // The job under the root job that hides the cursor after a time without movement, with a
    // short blink before it disappears.
    class MouseMng : public KestJob {
    public:
        explicit MouseMng(KestMouse* mouse);
        void OnAttachedToRoot() override;
        void OnFrame() override;

        int32_t GetHideDelay() const { return delay_; }
        void SetHideDelay(int32_t ms);
        void ResetIdle() { idle_.Reset(0, 0); }
        bool IsCursorShown() const { return shown_; }
        void DetachMouse() { mouse_ = nullptr; }

    private:
        void Show();
        void Hide();

        KestTimeCounter idle_;
        int32_t delay_ = 5000;
        bool shown_ = true;
        KestMouse* mouse_;  // not counted: the mouse takes this job out of the tree first
    };

    KestMouse();

    HRESULT SetWindow(IKWindow* window) override;
    bool SetOwnedGdiObject(HBITMAP object) override;
    void SetEnabled(bool enabled) override;
    bool GetSpareFlag() override;
    bool IsEnabled() override;
    void SetPosition(int32_t x, int32_t y, bool glide) override;
    void ConsumeButtons() override;
    uint32_t GetButton(int32_t index) override;
    int32_t GetWheel() override;
    const POINT* GetPosition() override;
    bool HasMoved() override;
    void ForceMoved() override;
    void SetCursorHideDelay(int32_t ms) override;
    void ResetIdleTimer() override;
    HRESULT Update(int32_t active) override;
    void ClearMapping() override;
    void SetMapping(const RECT* view, const RECT* screen) override;
    ~KestMouse() override;

    // The window callback: collects button, wheel and capture messages as pending states.
    // Never marks a message handled.
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KestWindowCallbackInfo& info);

    MouseMng* GetCursorJob() { return cursorJob_.get(); }

private:
    struct Button {
        uint32_t flags = 0;
        bool held = false;
    };

    void OnButtonDown(int32_t index, uint32_t flag);
    void OnButtonUp(int32_t index);
    void CancelHeldButtons();
    void DropCallback();
    HWND Handle();

    bool enabled_ = true;
    Button frame_[3];
    int32_t frameWheel_ = 0;
    bool mapping_ = false;
    RECT view_{};
    RECT screen_{};
    POINT result_{};
    bool glide_ = false;
    POINT position_{};
    POINT previous_{};
    POINT glideStart_{};
    POINT glideCurrent_{};
    bool forceMoved_ = false;
    KestTimeCounter glideClock_;
    ref_ptr<MouseMng> cursorJob_;
    ref_ptr<IKWindow> window_;
    ref_ptr<KestWindowCallback> callback_;
    HBITMAP ownedObject_ = nullptr;
    Button pending_[3];
    int32_t pendingWheel_ = 0;
    bool consumed_ = false;
};
