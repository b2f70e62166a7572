// The SDL2 backend: one SDL window, renderer and streaming texture per window; real time, or
// with KEST_CLOCK=virtual the headless backend's virtual clock (see sdl_backend.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/dialog.h"
#include "platform/icon.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/text.h"

namespace kp::detail {

namespace {

// Only a visible popup that is not minimised qualifies: a zoomed one whatever its rectangle, any
// other when it covers the screen from the origin. On a 1920x1080 screen, (0,0)-(1920,1080)
// qualifies and (0,0)-(1919,1080) does not.
bool WantsFullScreen(const KpWindowObject& w) {
    if (!w.visible || w.iconic || !(w.style & WS_POPUP)) return false;
    if (w.zoomed) return true;
    const SIZE screen = ScreenSize();
    return w.rect.left <= 0 && w.rect.top <= 0 && w.rect.right >= screen.cx && w.rect.bottom >= screen.cy;
}

// Each platform window's SDL state hangs off its native pointer. SyncWindow creates it and
// afterwards passes on what differs from the values cached there; Present uploads pixels and shows
// them. Until SyncWindow has made the native window, the calls that need one do nothing.
class SdlBackend final : public Backend {
public:
    bool Headless() const override { return false; }
    // The 64-bit tick count is cut to 32 bits and wraps after about 49.7 days, so compare times by
    // unsigned subtraction.
    uint32_t Now() override { return virtualClock_ ? clock_ : static_cast<uint32_t>(SDL_GetTicks64()); }
    void Sleep(uint32_t ms) override {
        if (virtualClock_) {
            // No real time passes here: the virtual clock simply jumps ahead.
            clock_ += ms;
        } else {
            SDL_Delay(ms);
        }
    }

    void Pump(uint32_t maxMs) override {
        SDL_Event e;
        if (virtualClock_) {
            // What the window system sent is taken in at once; the clock moves on by maxMs.
            while (SDL_PollEvent(&e)) HandleSdlEvent(e);
            clock_ += maxMs;
            return;
        }
        // Polling with a null pointer only asks whether an event is queued and leaves it there.
        // The wait is therefore entered only when the queue is empty, and maxMs of 0 just drains
        // it.
        if (maxMs > 0 && !SDL_PollEvent(nullptr)) {
            // The cap keeps the value positive as an int: 0xFFFFFFFF would become -1, which SDL
            // takes as waiting without end.
            if (SDL_WaitEventTimeout(&e, static_cast<int>(maxMs > 0x7FFFFFFF ? 0x7FFFFFFF : maxMs))) HandleSdlEvent(e);
        }
        while (SDL_PollEvent(&e)) HandleSdlEvent(e);
    }

    void ShowIcon(KpWindowObject& w, int32_t width, int32_t height, const std::vector<uint32_t>& argb) override {
        SdlWindow* n = Native(w);
        // SDL will read width times height pixels from the buffer, so a count that does not match
        // is turned away before the surface is made.
        if (!n || !n->window || argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
        // SDL copies the pixels; the surface only borrows them for the call.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_SetWindowIcon(n->window, surface);
        SDL_FreeSurface(surface);
    }

    // The window manager draws the frame outside SDL's window: the platform counts the
    // outer rectangle as the client area (no frame).
    RECT FrameInsets(DWORD, DWORD) override { return RECT{0, 0, 0, 0}; }

    void SyncWindow(KpWindowObject& w) override {
        if (w.overlay) return;  // dialogs are drawn into their owner's frame
        SdlWindow* n = Native(w);
        const SIZE client = ClientSize(w);
        const POINT origin = ClientOrigin(w);
        // At least 1 by 1: a logical size of zero at the end of this method would switch the
        // renderer's scaling off.
        const int cw = client.cx > 0 ? client.cx : 1, ch = client.cy > 0 ? client.cy : 1;
        if (!n) {
            n = new SdlWindow;
            // Stored before creation is tried, for two reasons: ShowIcon below finds the window
            // through w, and after a failure the entry stays with a null window, so later syncs
            // return early instead of trying and reporting again.
            w.native = n;
            // Created hidden so that border, size, position and icon are settled before the
            // visibility step below shows it.
            n->window = SDL_CreateWindow(SjisToUtf8Lossy(w.title).c_str(), origin.x, origin.y, cw, ch, SDL_WINDOW_HIDDEN);
            if (!n->window) {
                std::fprintf(stderr, "platform: SDL_CreateWindow failed: %s\n", SDL_GetError());
                return;
            }
            n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_ACCELERATED);
            // Software rendering is the fallback. If that fails too, the window still exists, but
            // Present and ReadBack leave it alone.
            if (!n->renderer) n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_SOFTWARE);
            n->id = SDL_GetWindowID(n->window);
            // The caches start with the values the window was created with, so the comparisons
            // below find nothing to change on this first pass. The title is kept unconverted, to
            // compare directly with w.title.
            n->title = w.title;
            n->x = origin.x;
            n->y = origin.y;
            n->width = cw;
            n->height = ch;
            // An icon set before the native window existed.
            HICON icon = w.bigIcon != nullptr ? w.bigIcon : w.smallIcon;
            std::vector<uint32_t> px;
            int32_t iw = 0, ih = 0;
            if (n->window && GetIconPixels(icon, iw, ih, &px)) ShowIcon(w, iw, ih, px);
        }
        if (!n->window) return;
        if (n->title != w.title) {
            n->title = w.title;
            SDL_SetWindowTitle(n->window, SjisToUtf8Lossy(w.title).c_str());
        }
        const bool full = WantsFullScreen(w);
        if (full != n->fullScreen) {
            n->fullScreen = full;
            SDL_SetWindowFullscreen(n->window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            // The window system's echoes come on the real clock, whichever clock the program runs on.
            n->ignoreGeometryUntil = static_cast<uint32_t>(SDL_GetTicks64()) + 300;
        }
        // Full screen leaves the cached windowed geometry untouched, so the first sync after it
        // compares against the last windowed values.
        if (!full) {
            // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be present; a
            // plain non-zero test would take a window with only a thin border for a captioned one.
            const bool bordered = !(w.style & WS_POPUP) && (w.style & WS_CAPTION) == WS_CAPTION;
            const bool resizable = (w.style & WS_THICKFRAME) != 0;
            if (bordered != n->bordered) SDL_SetWindowBordered(n->window, bordered ? SDL_TRUE : SDL_FALSE);
            if (resizable != n->resizable) SDL_SetWindowResizable(n->window, resizable ? SDL_TRUE : SDL_FALSE);
            n->bordered = bordered;
            n->resizable = resizable;
            if (!w.iconic && (cw != n->width || ch != n->height)) SDL_SetWindowSize(n->window, cw, ch);
            if (!w.iconic && (origin.x != n->x || origin.y != n->y)) SDL_SetWindowPosition(n->window, origin.x, origin.y);
            n->width = cw;
            n->height = ch;
            n->x = origin.x;
            n->y = origin.y;
        }
        if (w.topmost != n->topmost) {
            SDL_SetWindowAlwaysOnTop(n->window, w.topmost ? SDL_TRUE : SDL_FALSE);
            n->topmost = w.topmost;
        }
        if (w.visible != n->shown) {
            if (w.visible) SDL_ShowWindow(n->window); else SDL_HideWindow(n->window);
            n->shown = w.visible;
        }
        if (w.iconic != n->iconic) {
            if (w.iconic) SDL_MinimizeWindow(n->window); else SDL_RestoreWindow(n->window);
            n->iconic = w.iconic;
        }
        // Drawing is in client units, and SDL scales it to the real output, keeping the
        // proportions.
        if (n->renderer) SDL_RenderSetLogicalSize(n->renderer, cw, ch);
    }

    void DestroyNative(KpWindowObject& w) override {
        SdlWindow* n = Native(w);
        if (!n) return;
        // The texture goes first, because destroying a renderer also frees its textures; the
        // renderer goes before its window.
        if (n->texture) SDL_DestroyTexture(n->texture);
        if (n->renderer) SDL_DestroyRenderer(n->renderer);
        if (n->window) SDL_DestroyWindow(n->window);
        delete n;
        // Clearing the pointer makes a second call harmless and lets a later SyncWindow build a
        // new window.
        w.native = nullptr;
    }

    void SetTextInput(bool on, const RECT* area) override {
        if (on) {
            // Without an area, the rectangle given earlier stays in force.
            if (area) {
                SDL_Rect r{area->left, area->top, area->right - area->left, area->bottom - area->top};
                SDL_SetTextInputRect(&r);
            }
            if (!SDL_IsTextInputActive()) SDL_StartTextInput();
        } else if (SDL_IsTextInputActive()) {
            SDL_StopTextInput();
        }
    }

    void Present(KpWindowObject& w, const RECT& dirty) override {
        SdlWindow* n = Native(w);
        if (!n || !n->renderer) return;
        // A new texture has undefined contents, so this branch uploads the whole frame and ignores
        // the dirty rectangle. If creation fails, the texture stays null and the next Present
        // tries again.
        if (!n->texture || n->textureWidth != w.frameWidth || n->textureHeight != w.frameHeight) {
            if (n->texture) SDL_DestroyTexture(n->texture);
            n->texture = SDL_CreateTexture(n->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           w.frameWidth, w.frameHeight);
            if (!n->texture) return;
            // Frame pixels replace what is beneath them, whatever their alpha byte holds.
            SDL_SetTextureBlendMode(n->texture, SDL_BLENDMODE_NONE);
            n->textureWidth = w.frameWidth;
            n->textureHeight = w.frameHeight;
            SDL_UpdateTexture(n->texture, nullptr, w.frame.data(), w.frameWidth * 4);
        } else if (dirty.right > dirty.left && dirty.bottom > dirty.top) {
            SDL_Rect r{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
            // The first dirty pixel: with a frame 640 wide, top 2 and left 10 give index 2 * 640 +
            // 10 = 1290. The pitch passed below is still a full frame row, not the rectangle's
            // width. The rectangle is not clipped here and must lie inside the frame.
            const uint32_t* src = w.frame.data() + static_cast<size_t>(dirty.top) * static_cast<size_t>(w.frameWidth) +
                                  static_cast<size_t>(dirty.left);
            SDL_UpdateTexture(n->texture, &r, src, w.frameWidth * 4);
        }
        // Runs even when the dirty rectangle is empty, since the back buffer cannot be relied on
        // after a present.
        RenderShadow(w);
        SDL_RenderPresent(n->renderer);
    }

    bool ReadBack(KpWindowObject& w, std::vector<uint32_t>& px, int32_t& width, int32_t& height) override {
        SdlWindow* n = Native(w);
        if (!n || !n->renderer) return false;
        // Draws the frame anew, as the back buffer's contents are undefined after the last
        // present.
        RenderShadow(w);
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(n->renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
        SDL_Rect viewport;
        SDL_RenderGetViewport(n->renderer, &viewport);
        // Read the whole output: switch the logical size off for the read.
        int lw = 0, lh = 0;
        SDL_RenderGetLogicalSize(n->renderer, &lw, &lh);
        SDL_RenderSetLogicalSize(n->renderer, 0, 0);
        SDL_RenderSetViewport(n->renderer, nullptr);
        px.assign(static_cast<size_t>(ow) * static_cast<size_t>(oh), 0);
        // Must come before the present below, which invalidates the back buffer. The result has
        // the output's size, not the client's: a 640x480 client on a 1920x1080 output is read as
        // 1920x1080, with a 240 pixel bar on either side.
        const int rc = SDL_RenderReadPixels(n->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), ow * 4);
        SDL_RenderSetLogicalSize(n->renderer, lw, lh);
        SDL_RenderPresent(n->renderer);
        width = ow;
        height = oh;
        return rc == 0;
    }

    int32_t ShowMessageBox(KpWindowObject* owner, const std::string& text, const std::string& caption,
                           uint32_t type) override {
        SDL_MessageBoxButtonData buttons[2];
        int count = 1;
        // The low four bits choose the buttons and the next four the icon. A button set not listed
        // gets a single OK.
        switch (type & 0xF) {
        case MB_OKCANCEL:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
            count = 2;
            break;
        case MB_YESNO:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
            count = 2;
            break;
        default:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
            break;
        }
        SDL_MessageBoxData data{};
        data.flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                   : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        SdlWindow* n = owner ? Native(*owner) : nullptr;
        data.window = n ? n->window : nullptr;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int chosen = -1;
        // A box that could not be shown, or was closed without a button, answers with the last
        // button: Cancel, No or the lone OK.
        if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0) return buttons[count - 1].buttonid;
        return chosen;
    }

    void WarpCursor(KpWindowObject* w, POINT client) override {
        SdlWindow* n = w ? Native(*w) : nullptr;
        if (!n || !n->window) return;
        int wx = client.x, wy = client.y;
        // Client units become window units, bars included: for a 640x480 client in a 1920x1080
        // window, (320,240) becomes (960,540).
        if (n->renderer) SDL_RenderLogicalToWindow(n->renderer, static_cast<float>(client.x),
                                                   static_cast<float>(client.y), &wx, &wy);
        SDL_WarpMouseInWindow(n->window, wx, wy);
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    void SetMouseCapture(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

    SIZE DesktopSize() override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return SIZE{1280, 1024};
        return SIZE{mode.w, mode.h};
    }

private:
    const bool virtualClock_ = SdlVirtualClock();
    // Starts at 0 and moves only in Sleep and Pump, so in virtual time a loop that calls neither
    // sees Now stand still.
    uint32_t clock_ = 0;
};

}  // namespace

// Draws into the back buffer without presenting; Present and ReadBack do that themselves. The
// clear blackens the bars around a scaled frame, and the whole window while there is no texture
// yet.
void RenderShadow(KpWindowObject& w) {
    SdlWindow* n = Native(w);
    if (!n || !n->renderer) return;
    SDL_SetRenderDrawColor(n->renderer, 0, 0, 0, 255);
    SDL_RenderClear(n->renderer);
    if (n->texture) SDL_RenderCopy(n->renderer, n->texture, nullptr, nullptr);
}

bool SdlVirtualClock() {
    // The environment is read on the first call only, so later changes have no effect and the
    // warning is printed once at most.
    static const bool on = [] {
        const char* clock = std::getenv("KEST_CLOCK");
        if (!clock || !*clock || std::strcmp(clock, "real") == 0) return false;
        if (std::strcmp(clock, "virtual") == 0) return true;
        std::fprintf(stderr, "platform: unknown KEST_CLOCK \"%s\"; the real clock runs\n", clock);
        return false;
    }();
    return on;
}

std::unique_ptr<Backend> MakeSdlBackend(std::string& why) {
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Has to be set before SDL starts, which is when it would install its handlers; without them
    // an interrupt keeps its usual effect instead of becoming a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL: ") + SDL_GetError();
        return nullptr;
    }
    // When no display server answers, SDL starts its window-less "offscreen" driver instead:
    // a window there is seen by no one. It stands only when SDL_VIDEODRIVER asks for it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        why = "SDL: no display server answered";
        // Balances the successful start above before giving up.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_StartTextInput();
    return std::make_unique<SdlBackend>();
}

}  // namespace kp::detail
