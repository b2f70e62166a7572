// KestDisplayDx9: set-up, requested and applied modes, the switch between windowed and full
// screen, and the window messages the display handles.
#include "render/display_dx9.h"

#include <algorithm>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "core/root_job.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "render/rect_ops.h"

using namespace kp;

namespace {

// The thick frame is left out here; Init adds it to the saved style when a device is in use, so
// only then can our own window be resized by its border.
constexpr DWORD kOwnWindowStyle = 0x12CB0000;    // visible, clip children, caption, system menu, min/max boxes
constexpr DWORD kFullScreenStyle = 0x92000000;   // popup, visible, clip children

}  // namespace

KestDisplayDx9::KestDisplayDx9() = default;

// The device wrapper goes first, while its window is still held. The callback is bound to this
// object and others may hold the window too, so it is taken off the window before both references
// are dropped; a later message would otherwise call into a destroyed display.
KestDisplayDx9::~KestDisplayDx9() {
    d3d_.release();
    if (window_ && callback_) window_->RemoveCallback(callback_.get());
    window_.release();
    sceneFader_.release();
    shownTarget_.release();
    rootJob_.release();
    callback_.release();
}

// The cast is unchecked, so the window passed to Init must really be a KestWindow. Null when no
// window is bound.
HWND KestDisplayDx9::Handle() {
    auto* window = static_cast<KestWindow*>(window_.get());
    return window ? window->GetHandle() : nullptr;
}

HRESULT KestDisplayDx9::Init(IKWindow* window, int32_t width, int32_t height, int32_t bits, bool fullScreen,
                             int32_t screenWidth, int32_t screenHeight, int32_t screenDepth, int32_t type) {
    // 1. The window: the one given, or one of our own.
    if (window) {
        window_ = window;
        // The position read here is copied into the requested mode below, so the first switch
        // leaves the window where the caller put it.
        window_->GetPosition(&current_.x, &current_.y);
    } else {
        KestCreateInstance(CLSID_KestWindow, window_);
        if (window_) window_->Create("", kOwnWindowStyle, 0, 0, width, height, nullptr, nullptr);
    }
    // 2. The device wrapper for the accelerated types.
    if (type == 1 || type == 2) {
        d3d_ = new KD3D9;
        // From here on a null d3d_ is what selects the software path; the type itself is not kept.
        if (!d3d_->Init(Handle())) d3d_.release();
        borderless_ = type == 2;
    }
    // 3, 4. The window's styles for windowed presentation; resizable with the device.
    HWND hwnd = Handle();
    savedExStyle_ = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    savedStyle_ = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if (d3d_) {
        // Put into the saved style, not just on the window, so that SwitchMode brings it back
        // after full screen.
        savedStyle_ |= WS_THICKFRAME;
        if (window_) window_->SetStyles(savedExStyle_, savedStyle_);
    } else {
        // Type 2 without a device falls back to a real screen mode change; a flag left true would
        // make SwitchMode skip ChangeDisplaySettings.
        borderless_ = false;
    }
    // 5. Our window callback.
    callback_ = KestCreateCallback_mr5(this, &KestDisplayDx9::OnWindowMessage);
    if (window_) window_->AddCallback(callback_);
    // 6, 7. The requests; the mode in use is made to differ so that the first Render switches.
    requestedScreen_ = Screen{screenWidth, screenHeight, screenDepth, RECT{0, 0, screenWidth, screenHeight}};
    requested_ = Mode{width, height, bits, fullScreen, current_.x, current_.y};
    // The inverted flag also makes SwitchMode run its display part. A windowed start therefore
    // goes through the branch that leaves full screen.
    current_.width = 0;
    current_.height = 0;
    current_.fullScreen = !fullScreen;
    // The view has the mode's size, not the logical screen's, so the first frame is drawn
    // unscaled.
    requestedView_ = RECT{0, 0, width, height};
    // 8. Everything repaints; the first frame is drawn without a frame pass.
    Invalidate(nullptr);
    return Render(false);
}

HRESULT KestDisplayDx9::ApplyMode() {
    if (current_.fullScreen) {
        RECT r{0, 0, 0, 0};
        GetWindowRect(Handle(), &r);
        Mode to{current_.width, current_.height, current_.bits, false, r.left, r.top};
        // The device is still held during the switch, because SwitchMode uses it to leave full
        // screen; it is released only afterwards.
        SwitchMode(&to, &current_);
    }
    d3d_.release();
    return S_OK;
}

HRESULT KestDisplayDx9::SetMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) {
    requested_.width = width;
    requested_.height = height;
    requested_.bits = bits;
    requested_.fullScreen = fullScreen;
    if (width != current_.width || height != current_.height || bits != current_.bits ||
        fullScreen != current_.fullScreen) {
        // Render compares the modes itself, so this flag does not start the switch. It stops
        // WM_MOVE from recording positions until the next Render, which clears it even if the
        // request has been taken back by then.
        modeChangePending_ = true;
    }
    return S_OK;
}

HRESULT KestDisplayDx9::SetScreenSize(int32_t width, int32_t height, int32_t depth) {
    requestedScreen_.width = width;
    requestedScreen_.height = height;
    requestedScreen_.depth = depth;
    return S_OK;
}

HRESULT KestDisplayDx9::SetViewRect(const RECT* rect) {
    // Null takes the requested screen size, not the one in use, so a new size has to be set with
    // SetScreenSize first.
    requestedView_ = rect ? *rect : RECT{0, 0, requestedScreen_.width, requestedScreen_.height};
    return S_OK;
}

HRESULT KestDisplayDx9::GetViewRect(RECT* rect) {
    if (rect) *rect = requestedView_;
    return S_OK;
}

HRESULT KestDisplayDx9::GetMode(int32_t* width, int32_t* height, int32_t* bits, bool* fullScreen) {
    if (width) *width = requested_.width;
    if (height) *height = requested_.height;
    if (bits) *bits = requested_.bits;
    if (fullScreen) *fullScreen = requested_.fullScreen;
    return S_OK;
}

HRESULT KestDisplayDx9::GetCurrentMode(int32_t* width, int32_t* height, int32_t* depth) {
    if (width) *width = screen_.width;
    if (height) *height = screen_.height;
    if (depth) *depth = screen_.depth;
    return S_OK;
}

HRESULT KestDisplayDx9::Invalidate(const RECT* rect) {
    if (!repaintPending_) {
        repaintPending_ = true;
        // With nothing pending, repaint_ still holds the rectangle of an earlier frame, so the
        // first request overwrites it and only later ones are merged. Once the whole frame is
        // marked, rectangles no longer matter until Render clears the flags.
        if (rect) repaint_ = *rect;
        else repaintAll_ = true;
    } else if (!repaintAll_) {
        if (rect) {
            repaint_ = KestRectUnion(repaint_, *rect);
        } else {
            repaintAll_ = true;
        }
    }
    return S_OK;
}

IKWindow* KestDisplayDx9::GetWindow() { return window_.get(); }
KestRootJob* KestDisplayDx9::GetRootJob() { return rootJob_.get(); }
IKSceneFader* KestDisplayDx9::GetSceneFader() { return sceneFader_.get(); }

// Dispatches the messages of every window of this thread, so OnWindowMessage can run in the middle
// of SwitchMode. The pending flag, or the full-screen flag when ApplyMode switches, keeps WM_MOVE
// from changing the stored position meanwhile.
void KestDisplayDx9::PumpMessages() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        // A quit stays queued for the application's own loop.
        if (m.message == WM_QUIT) break;
        if (!GetMessage(&m, nullptr, 0, 0)) break;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Measures the window as it stands, so it has to be called again after a style change. An outer
// size of 656 x 519 with a client area of 640 x 480 gives 16 and 39.
void KestDisplayDx9::MeasureFrame(int32_t& frameWidth, int32_t& frameHeight) {
    RECT outer{0, 0, 0, 0}, client{0, 0, 0, 0};
    GetWindowRect(Handle(), &outer);
    GetClientRect(Handle(), &client);
    frameWidth = (outer.right - outer.left) - (client.right - client.left);
    frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
}

int32_t KestDisplayDx9::ChooseDisplayMode(const std::vector<DEVMODE>& modes, int32_t width, int32_t height,
                                          int32_t bits) {
    // Rates a depth against the requested one: 3 for the first choice, then 2 and 1. For a request
    // of 16 bits, 16 scores 3, 32 scores 2 and 24 scores 1. A request other than 16, 24 or 32
    // scores every depth 0, so the first mode that fits stays chosen.
    auto score = [bits](uint32_t depth) -> int32_t {
        static const int32_t order16[3] = {16, 32, 24}, order24[3] = {24, 32, 16}, order32[3] = {32, 24, 16};
        const int32_t* order = bits == 16 ? order16 : bits == 24 ? order24 : bits == 32 ? order32 : nullptr;
        if (!order) return 0;
        for (int32_t i = 0; i < 3; ++i) {
            if (static_cast<int32_t>(depth) == order[i]) return 3 - i;
        }
        return -1;  // does not qualify
    };
    int32_t chosen = -1, chosenScore = 0;
    int64_t chosenExcess = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        const DEVMODE& dm = modes[i];
        const int32_t s = score(dm.bitsPerPel);
        if (dm.bitsPerPel <= 8 || static_cast<int64_t>(dm.pelsWidth) < width ||
            static_cast<int64_t>(dm.pelsHeight) < height || s < 0) {
            continue;
        }
        // Surplus pixels over the request: 1024 x 768 for 800 x 600 gives 786432 - 480000 =
        // 306432.
        const int64_t excess = static_cast<int64_t>(dm.pelsWidth) * dm.pelsHeight - static_cast<int64_t>(width) * height;
        // A later mode must have no more surplus and a strictly better depth. For 800 x 600 at 16
        // bits, a first 1024 x 768 at 32 bits (score 2) gives way to 800 x 600 at 16 bits (score
        // 3); a following 800 x 600 at 32 bits changes nothing.
        if (chosen < 0 || (excess <= chosenExcess && s > chosenScore)) {
            chosen = static_cast<int32_t>(i);
            chosenScore = s;
            chosenExcess = excess;
        }
    }
    return chosen;
}

// Changes the display first and the window second, since the window is sized for the new screen. A
// failure returns at once and leaves the steps already taken in place.
HRESULT KestDisplayDx9::SwitchMode(const Mode* to, const Mode* from) {
    Invalidate(nullptr);
    HWND hwnd = Handle();
    int32_t fw = 0, fh = 0;
    // The display part.
    if (to->fullScreen != from->fullScreen || (to->fullScreen && from->fullScreen && to->bits != from->bits)) {
        if (!to->fullScreen) {
            if (d3d_) {
                // Each attempt first waits and lets the window handle its messages. Running out of
                // attempts is not an error here: the window part calls SetWindowed once more and
                // reports that result.
                for (int32_t attempt = 0; attempt < 5; ++attempt) {
                    Sleep(100);
                    PumpMessages();
                    if (d3d_ && d3d_->SetWindowed(to->width, to->height)) break;
                }
                Sleep(100);
                PumpMessages();
            } else {
                // Null returns to the desktop mode stored in the registry.
                ChangeDisplaySettings(nullptr, 0);
                Sleep(100);
                PumpMessages();
            }
        } else if (borderless_) {
            // The device stays windowed and the screen mode is untouched; the window part then
            // covers the screen.
            if (d3d_) d3d_->SetWindowed(to->width, to->height);
        } else {
            MeasureFrame(fw, fh);
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, to->width + fw, to->height + fh, SWP_NOMOVE);
            std::vector<DEVMODE> modes;
            DEVMODE listed;
            for (uint32_t i = 0; EnumDisplaySettings(i, &listed); ++i) modes.push_back(listed);
            // With a device the index only proves that some mode fits; SetFullScreen receives the
            // requested values, not those of the chosen mode.
            const int32_t index = ChooseDisplayMode(modes, to->width, to->height, to->bits);
            if (index < 0) return E_FAIL;
            if (d3d_) {
                if (!d3d_->SetFullScreen(to->width, to->height, to->bits, 0)) return E_FAIL;
            } else {
                const DEVMODE& chosen = modes[static_cast<size_t>(index)];
                DEVMODE dm;
                // Only the flagged fields count, so the refresh rate is left to the system.
                dm.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
                dm.bitsPerPel = chosen.bitsPerPel;
                dm.pelsWidth = chosen.pelsWidth;
                dm.pelsHeight = chosen.pelsHeight;
                if (ChangeDisplaySettings(&dm, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return E_FAIL;
                Sleep(10);
            }
        }
    }
    // The window part.
    if (to->fullScreen && borderless_) {
        if (window_) window_->SetStyles(WS_EX_TOPMOST, kFullScreenStyle);
        PumpMessages();
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        PumpMessages();
    } else if (to->fullScreen) {
        if (window_) window_->SetStyles(WS_EX_TOPMOST, kFullScreenStyle);
        PumpMessages();
        SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, to->width, to->height, SWP_FRAMECHANGED);
    } else {
        // A window that was hidden at Init has no visible bit in its saved style, so it is added
        // here.
        if (window_) window_->SetStyles(savedExStyle_, savedStyle_ | WS_VISIBLE);
        PumpMessages();
        MeasureFrame(fw, fh);
        SetWindowPos(hwnd, HWND_NOTOPMOST, to->x, to->y, to->width + fw, to->height + fh, SWP_FRAMECHANGED);
        SetWindowPos(hwnd, HWND_NOTOPMOST, to->x, to->y, to->width + fw, to->height + fh, SWP_FRAMECHANGED);
        PumpMessages();
        // Windows applies a new style's frame only with SWP_FRAMECHANGED, so the first measurement
        // may still show the old frame. Measuring again and resizing gives the client area exactly
        // the mode's size.
        MeasureFrame(fw, fh);
        SetWindowPos(hwnd, HWND_TOP, to->x, to->y, to->width + fw, to->height + fh, SWP_NOZORDER);
        PumpMessages();
        if (d3d_) {
            RECT client{0, 0, 0, 0};
            GetClientRect(hwnd, &client);
            KestDeviceLog().Printf("(%d,%d,%d,%d)", client.left, client.top, client.right, client.bottom);
            // Done last because the back buffer follows the client area, which is final only now.
            if (!d3d_->SetWindowed(to->width, to->height)) return E_FAIL;
        }
    }
    return S_OK;
}

RECT KestDisplayDx9::FittedRect(int32_t modeWidth, int32_t modeHeight, int32_t cw, int32_t ch) {
    // A zero mode size has no proportions: the whole client area is used.
    if (modeWidth <= 0 || modeHeight <= 0) return RECT{0, 0, cw, ch};
    // The width that goes with the full client height, and below it the height that goes with the
    // full width. For 800 x 600 in 1920 x 1080, fw is 1440, so the width shrinks and the result is
    // {240, 0, 1680, 1080}. In 800 x 900, fw is 1200, the height becomes 600 and the top 150.
    const int64_t fw = static_cast<int64_t>(modeWidth) * ch / modeHeight;
    const int64_t fh = static_cast<int64_t>(cw) * modeHeight / modeWidth;
    int64_t width = cw, height = ch;
    if (cw > fw) width = fw;
    else height = fh;
    const int32_t left = static_cast<int32_t>((cw - width) / 2), top = static_cast<int32_t>((ch - height) / 2);
    return RECT{left, top, left + static_cast<int32_t>(width), top + static_cast<int32_t>(height)};
}

void KestDisplayDx9::KeepProportions(int32_t edge, int32_t modeWidth, int32_t modeHeight, int32_t frameWidth,
                                     int32_t frameHeight, RECT& r) {
    // The edge codes of WM_SIZING; 2, the right edge, needs no name because it takes the default
    // branches.
    constexpr int32_t kLeft = 1, kTop = 3, kTopLeft = 4, kTopRight = 5, kBottom = 6, kBottomLeft = 7, kBottomRight = 8;
    if (edge < kLeft || edge > kBottomRight || modeWidth <= 0 || modeHeight <= 0) return;
    const int64_t W = modeWidth, H = modeHeight;
    int64_t cw = 0, ch = 0;
    // Dragging the top or bottom edge lets the height decide; the sides and corners let the width
    // decide.
    if (edge == kTop || edge == kBottom) {
        ch = std::max<int64_t>(static_cast<int64_t>(r.bottom - r.top) - frameHeight, 0);
        while (ch > 0 && (ch * W) % H != 0) --ch;
        cw = ch * W / H;
    } else {
        // The loop steps down to a size whose other side is a whole number, ending at 0 at the
        // latest. For 800 x 600 and a client width of 1003 it stops at 1000, and the height
        // becomes 750.
        cw = std::max<int64_t>(static_cast<int64_t>(r.right - r.left) - frameWidth, 0);
        while (cw > 0 && (cw * H) % W != 0) --cw;
        ch = cw * H / W;
    }
    const int32_t outerW = static_cast<int32_t>(cw) + frameWidth, outerH = static_cast<int32_t>(ch) + frameHeight;
    // The side opposite the dragged one stays put, so the window does not drift under the mouse.
    const bool movesLeft = edge == kLeft || edge == kTopLeft || edge == kBottomLeft;
    const bool movesTop = edge == kTop || edge == kTopLeft || edge == kTopRight;
    if (movesLeft) r.left = r.right - outerW;
    else r.right = r.left + outerW;
    if (movesTop) r.top = r.bottom - outerH;
    else r.bottom = r.top + outerH;
}

LRESULT KestDisplayDx9::OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        KestWindowCallbackInfo& info) {
    switch (message) {
    case WM_MOVE:
        // Minimised, maximised and full-screen positions are not the place to return to, and moves
        // during a pending switch are not the user's.
        if (!modeChangePending_ && !current_.fullScreen && !IsIconic(hwnd) && !IsZoomed(hwnd)) {
            RECT r{0, 0, 0, 0};
            GetWindowRect(hwnd, &r);
            requested_.x = current_.x = r.left;
            requested_.y = current_.y = r.top;
        }
        break;
    case WM_SIZE:
        if (d3d_) {
            d3d_->ReapplyWindowed();
            Invalidate(nullptr);
        }
        break;
    case WM_PAINT: {
        // The area has to be validated or Windows keeps sending WM_PAINT. Nothing is drawn here;
        // the next Render does it.
        const RECT paint = ValidateWindow(hwnd);
        Invalidate(&paint);
        info.handled = true;
        break;
    }
    case WM_ERASEBKGND:
    case WM_GETMINMAXINFO:
        info.handled = true;
        break;
    case WM_ACTIVATEAPP:
        if (wParam == 0 && requested_.fullScreen) {
            // Losing the focus only requests the window; the switch itself happens in the next
            // Render, outside this message.
            SetMode(requested_.width, requested_.height, requested_.bits, false);
            if (!d3d_) {
                info.handled = true;
            } else {
                if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
                Invalidate(nullptr);
            }
        }
        break;
    case WM_SIZING: {
        auto* r = static_cast<RECT*>(MessagePointer(lParam));
        if (r) {
            int32_t fw = 0, fh = 0;
            MeasureFrame(fw, fh);
            // The system reads the drag rectangle back from the message, so it is adjusted in
            // place.
            KeepProportions(static_cast<int32_t>(wParam), current_.width, current_.height, fw, fh, *r);
        }
        info.handled = true;
        break;
    }
    default:
        break;
    }
    return 0;
}
