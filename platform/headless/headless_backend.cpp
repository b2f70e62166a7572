// The headless backend: a virtual millisecond clock, no native windows, no real boxes.
#include "platform/headless.h"
#include "platform/internal.h"

namespace kp::detail {

namespace {
uint32_t virtualClock = 0;

class VirtualBackend final : public Backend {
public:
    bool Headless() const override { return true; }
    uint32_t Now() override { return virtualClock; }
    void Sleep(uint32_t ms) override { virtualClock += ms; }
    void Pump(uint32_t maxMs) override {
        // While the developer channel is open the clock keeps pace with the wall clock, waiting
        // on the channel, so that an idle receiver sleeps and a sender's payload wakes it.
        uint32_t waited = 0;
        virtualClock += DevChannelWait(maxMs, waited) ? waited : maxMs;
    }
    RECT FrameInsets(DWORD style, DWORD exStyle) override {
        if (style & WS_POPUP) return RECT{0, 0, 0, 0};
        if ((style & WS_CAPTION) == WS_CAPTION) return RECT{3, 25, 3, 3};
        if (style & WS_THICKFRAME) return RECT{4, 4, 4, 4};
        return RECT{0, 0, 0, 0};
    }
    void SyncWindow(KpWindowObject&) override {}
    void DestroyNative(KpWindowObject&) override {}
    void Present(KpWindowObject&, const RECT&) override {}
    bool ReadBack(KpWindowObject& w, std::vector<uint32_t>& px, int32_t& width, int32_t& height) override {
        px = w.frame;
        width = w.frameWidth;
        height = w.frameHeight;
        return width > 0;
    }
    int32_t ShowMessageBox(KpWindowObject*, const std::string&, const std::string&, uint32_t) override {
        return 1;  // IDOK; the caller fits it to the buttons
    }
    void WarpCursor(KpWindowObject*, POINT) override {}
    void SetCursorVisible(bool) override {}
    void SetMouseCapture(bool) override {}
    SIZE DesktopSize() override { return SIZE{1280, 1024}; }
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<VirtualBackend>(); }

}  // namespace kp::detail

namespace kp::headless {
using namespace kp::detail;

bool IsActive() { return GetBackend().Headless(); }
uint32_t Now() { return GetBackend().Now(); }
void Advance(uint32_t ms) {
    if (GetBackend().Headless()) virtualClock += ms;
}
void SetClock(uint32_t ms) {
    if (GetBackend().Headless()) virtualClock = ms;
}
void InjectKey(uint32_t vk, bool down) { GetBackend(); KeyEvent(vk, down, false); }
void InjectMouseMove(int32_t clientX, int32_t clientY) {
    GetBackend();
    if (HWND front = TopLevelOf(FrontWindow())) MouseMoveClient(front, clientX, clientY);
}
void InjectButton(int32_t button, bool down) { GetBackend(); ButtonEvent(button, down); }
void InjectWheel(int32_t delta) { GetBackend(); WheelEvent(delta); }
void InjectText(const std::string& utf8) { GetBackend(); TextEvent(utf8); }
void InjectClose() { GetBackend(); CloseEvent(nullptr); }
void SetScreenSize(int32_t width, int32_t height) {
    GetBackend();
    St().screenOverride = SIZE{width, height};
}
void SetForeground(bool foreground) {
    GetBackend();
    St().headlessForeground = foreground;
    FocusEvent(foreground ? FirstWindow() : nullptr);
}

}  // namespace kp::headless
