// KestDisplayDx9: the display (render/display.h). It owns the main window binding, the root
// job, the device wrapper (types 1 and 2) and the presentation state: the mode in use and
// the requested one, the logical screen, the view rectangle and what needs repainting.
// render/display_dx9.cpp: set-up, modes and window messages; render/display_render.cpp: the
// per-frame Render, CaptureScreen and GetDrawTarget.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/root_job.h"
#include "core/window.h"
#include "platform/present.h"
#include "platform/types.h"
#include "render/d3d9.h"
#include "render/display.h"
#include "render/draw_target.h"
#include "render/scene_fader.h"

class KestDisplayDx9 : public KestUnknown<IKDisplay> {
public:
    struct Mode {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        bool fullScreen = false;
        int32_t x = 0;  // the window's outer position in windowed presentation
        int32_t y = 0;
    };
    struct Screen {
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 0;
        RECT rect{0, 0, 0, 0};
    };

    KestDisplayDx9();
    ~KestDisplayDx9() override;

    HRESULT Init(IKWindow* window, int32_t width, int32_t height, int32_t bits, bool fullScreen, int32_t screenWidth,
                 int32_t screenHeight, int32_t screenDepth, int32_t type) override;
    HRESULT ApplyMode() override;
    HRESULT SetMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) override;
    HRESULT SetScreenSize(int32_t width, int32_t height, int32_t depth) override;
    HRESULT SetViewRect(const RECT* rect) override;
    HRESULT GetViewRect(RECT* rect) override;
    HRESULT GetMode(int32_t* width, int32_t* height, int32_t* bits, bool* fullScreen) override;
    HRESULT GetCurrentMode(int32_t* width, int32_t* height, int32_t* depth) override;
    HRESULT Invalidate(const RECT* rect) override;
    IKWindow* GetWindow() override;
    HRESULT CaptureScreen(IKBg* out) override;
    HRESULT Render(bool runFrame) override;
    KestRootJob* GetRootJob() override;
    IKDrawTarget* GetDrawTarget() override;
    IKSceneFader* GetSceneFader() override;

    // Switches presentation from one mode to another (Render calls it with the requested mode
    // and the mode in use). E_FAIL when no display mode fits or the device refuses.
    HRESULT SwitchMode(const Mode* to, const Mode* from);
    // The display's window callback; always 0.
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KestWindowCallbackInfo& info);

    // For tests and diagnostics.
    KD3D9* GetD3D() { return d3d_.get(); }
    const Mode& GetModeInUse() const { return current_; }
    bool IsBorderlessFullScreen() const { return borderless_; }
    // The largest rectangle of the mode's proportions centred in a client area of cw x ch.
    static RECT FittedRect(int32_t modeWidth, int32_t modeHeight, int32_t cw, int32_t ch);
    // The proposed outer rectangle of a WM_SIZING drag, adjusted to the mode's proportions.
    static void KeepProportions(int32_t edge, int32_t modeWidth, int32_t modeHeight, int32_t frameWidth,
                                int32_t frameHeight, RECT& rect);
    // Index of the display mode SwitchMode would choose from a list (in the system's order),
    // -1 when none fits.
    static int32_t ChooseDisplayMode(const std::vector<kp::DEVMODE>& modes, int32_t width, int32_t height,
                                     int32_t bits);

private:
    HWND Handle();
    void PumpMessages();
    // Outer size minus client size.
    void MeasureFrame(int32_t& frameWidth, int32_t& frameHeight);
    RECT CurrentFittedRect();
    // Draws the frame picture into dc (see Render).
    void DrawFrame(HDC dc, IKBg* picture, const RECT& repaint);

    Mode current_;
    Mode requested_;
    bool modeChangePending_ = false;
    Screen screen_;
    Screen requestedScreen_;
    RECT view_{0, 0, 0, 0};
    RECT requestedView_{0, 0, 0, 0};
    ref_ptr<KestWindowCallback> callback_;
    ref_ptr<KestRootJob> rootJob_;
    ref_ptr<IKSceneFader> sceneFader_;  // made anew with each logical screen
    bool repaintPending_ = false;
    bool repaintAll_ = false;
    RECT repaint_{0, 0, 0, 0};
    ref_ptr<IKDrawTarget> shownTarget_;  // the draw target the window shows
    ref_ptr<IKWindow> window_;
    DWORD savedExStyle_ = 0;
    DWORD savedStyle_ = 0;
    ref_ptr<KD3D9> d3d_;
    bool borderless_ = false;
};
