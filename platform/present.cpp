// Presenting frames into a window's shadow, capture, and the display-mode stand-in.
#include <algorithm>
#include <cstring>
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/present.h"

namespace kp {
using namespace detail;

namespace {

// An empty rectangle must not reach the minimums: {0, 0, 0, 0} with {100, 50, 200, 90} gives {100,
// 50, 200, 90}, where plain minimums would stretch the result to the origin.
RECT Union(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Source and target share the same coordinates, and fromStride counts pixels, not bytes. The
// caller keeps r inside both; when top equals bottom no row is copied.
void CopyRect(std::vector<uint32_t>& to, const uint32_t* from, size_t fromStride, int32_t width, const RECT& r) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
        std::memcpy(&to[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(r.left)],
                    from + static_cast<size_t>(y) * fromStride + static_cast<size_t>(r.left),
                    static_cast<size_t>(r.right - r.left) * 4);
    }
}

// Dialogs are the top layer of every frame presented to their owner. While one shows, `base`
// keeps the frame without them, so that what a dialog covered comes back when it moves or
// closes. Returns the rectangle to present: the engine's dirty part and the dialogs' old and
// new places.
RECT PresentOverlay(KpWindowObject& w, const uint32_t* pixels, size_t stride, RECT dirty) {
    const bool any = !OverlayDialogs(w).empty();
    const bool had = w.overlayRect.right > w.overlayRect.left;
    w.overlayDirty = false;
    // No dialog now and none at the last present: the frame is already whole and needs no second
    // copy.
    if (!any && !had) {
        w.base.clear();
        return dirty;
    }
    const int32_t width = w.frameWidth;
    if (w.base.size() != w.frame.size()) {
        // Until now nothing covered the frame: it is the base.
        w.base = w.frame;
    } else {
        // The frame has dialogs painted into it by now, so the base takes the new pixels from the
        // caller's buffer. PresentChangedOverlays passes the frame itself, which works because its
        // dirty rectangle is empty and nothing is read.
        CopyRect(w.base, pixels, stride, width, dirty);
    }
    RECT out = Union(dirty, w.overlayRect);
    // The old place is restored before the dialogs are drawn; the other way round would wipe part
    // of a dialog that moved only a little, where both places overlap.
    CopyRect(w.frame, w.base.data(), static_cast<size_t>(width), width, w.overlayRect);
    w.overlayRect = any ? DrawOverlayDialogs(w, w.frame.data(), width, w.frameHeight) : RECT{0, 0, 0, 0};
    // With the base empty, the size test above differs for the next dialog, which then starts from
    // a fresh copy of the frame.
    if (!any) w.base.clear();
    return Union(out, w.overlayRect);
}

// The window presented to last: its shadow is the last frame (windows are never freed and
// only PresentFrame changes a shadow).
const KpWindowObject* lastPresented = nullptr;
// Counts the PresentFrame calls that passed their checks; PresentChangedOverlays adds nothing to
// it.
uint32_t presentCount = 0;
}  // namespace

bool PresentFrame(HWND hwnd, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
                  const RECT* dirty) {
    KpWindowObject* w = Live(hwnd);
    // The size bounds are tested before the multiplication, so width * 4 is at most 65536 there.
    // Rows are stepped in whole pixels, hence a pitch divisible by 4.
    if (!w || !pixels || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        pitchBytes < width * 4 || pitchBytes % 4 != 0) {
        return false;
    }
    RECT r{0, 0, width, height};
    // A new size drops everything tied to the old one. The size test in PresentOverlay would not
    // notice every change (800x600 and 600x800 have equally many pixels), and an old overlayRect
    // could reach outside the new frame.
    if (w->frameWidth != width || w->frameHeight != height) {
        w->frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        w->frameWidth = width;
        w->frameHeight = height;
        w->base.clear();
        w->overlayRect = RECT{0, 0, 0, 0};
    } else if (dirty) {
        // The far edges are clamped from the near ones, so a reversed rectangle becomes empty: at
        // width 640, left 700 and right 650 both end as 640.
        r.left = std::clamp(dirty->left, 0, width);
        r.top = std::clamp(dirty->top, 0, height);
        r.right = std::clamp(dirty->right, r.left, width);
        r.bottom = std::clamp(dirty->bottom, r.top, height);
    }
    const size_t stride = static_cast<size_t>(pitchBytes) / 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        std::memcpy(&w->frame[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(r.left)],
                    pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(r.left),
                    static_cast<size_t>(r.right - r.left) * 4);
    }
    // This must follow the copy above, because PresentOverlay may take the whole frame as its
    // base. The rectangle can grow here beyond the engine's dirty part.
    r = PresentOverlay(*w, pixels, stride, r);
    lastPresented = w;
    ++presentCount;
    GetBackend().Present(*w, r);
    return true;
}

namespace detail {
void PresentChangedOverlays() {
    for (const auto& owned : St().windows) {
        KpWindowObject& w = *owned;
        // A window skipped for want of a frame keeps its overlayDirty mark, so a later call can
        // still pick it up.
        if (!w.alive || !w.overlayDirty || w.frameWidth <= 0 || w.frame.empty()) continue;
        // Nothing of the engine's frame changed: only the dialogs' old and new places.
        const RECT r = PresentOverlay(w, w.frame.data(), static_cast<size_t>(w.frameWidth), RECT{0, 0, 0, 0});
        if (r.right > r.left && r.bottom > r.top) GetBackend().Present(w, r);
    }
}
}  // namespace detail

bool GetPresentedFrame(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return false;
    pixels = w->frame;
    width = w->frameWidth;
    height = w->frameHeight;
    return true;
}

bool ReadBackPresented(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return false;
    return GetBackend().ReadBack(*w, pixels, width, height);
}

namespace {
// LastCaptureFailure hands out a reference to this string, so the next CaptureFrame changes the
// text under a caller that kept it.
std::string g_captureFailure;
}  // namespace

bool CaptureFrame(HWND hwnd, const std::string& hostPath) {
    g_captureFailure.clear();
    if (!hwnd) hwnd = TopLevelOf(FrontWindow());
    KpWindowObject* w = Live(hwnd);
    if (!w || w->frameWidth <= 0) {
        g_captureFailure = "no frame has been shown";
        return false;
    }
    if (WritePng(hostPath, w->frame.data(), w->frameWidth, w->frameHeight)) return true;
    // When the replace names no cause, the failure is put down to the encoding that comes before
    // it.
    g_captureFailure = LastReplaceFailure().empty() ? "the frame could not be encoded" : LastReplaceFailure();
    return false;
}

const std::string& LastCaptureFailure() { return g_captureFailure; }

namespace {
struct Mode {
    uint32_t w, h, bits;
};
// The display modes as the system lists them: ascending by size, 16 bits before 32 at the
// same size, the desktop mode at its place in that order.
std::vector<Mode> Modes() {
    SIZE desk = GetBackend().DesktopSize();
    if (St().screenOverride.cx > 0) desk = St().screenOverride;
    std::vector<Mode> modes{{static_cast<uint32_t>(desk.cx), static_cast<uint32_t>(desk.cy), 32}};
    const Mode extra[] = {{640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}};
    for (const Mode& m : extra) {
        if (m.w <= static_cast<uint32_t>(desk.cx) && m.h <= static_cast<uint32_t>(desk.cy)) modes.push_back(m);
    }
    // The desktop mode moves to its sorted place: at 1920x1080 it ends at index 5, after the five
    // extras. Sorting also brings equal entries together, which std::unique needs: an 800x600
    // desktop lists its 32-bit mode twice until then.
    std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) {
        if (a.w != b.w) return a.w < b.w;
        if (a.h != b.h) return a.h < b.h;
        return a.bits < b.bits;
    });
    modes.erase(std::unique(modes.begin(), modes.end(),
                            [](const Mode& a, const Mode& b) { return a.w == b.w && a.h == b.h && a.bits == b.bits; }),
                modes.end());
    return modes;
}
}  // namespace

// The list is built anew on each call, so an index keeps its meaning only while the desktop size
// and the override stay the same.
BOOL EnumDisplaySettings(uint32_t index, DEVMODE* mode) {
    std::vector<Mode> modes = Modes();
    if (!mode || index >= modes.size()) return 0;
    mode->pelsWidth = modes[index].w;
    mode->pelsHeight = modes[index].h;
    mode->bitsPerPel = modes[index].bits;
    mode->fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return 1;
}

int32_t ChangeDisplaySettings(const DEVMODE* mode, uint32_t flags) {
    if (!mode) {
        SetFullScreenMode(SIZE{0, 0});
        return DISP_CHANGE_SUCCESSFUL;
    }
    bool listed = false;
    for (const Mode& m : Modes()) {
        // All three values must match, whatever `fields` says: 1024x768 at 16 bits is refused on
        // any desktop.
        if (m.w == mode->pelsWidth && m.h == mode->pelsHeight && m.bits == mode->bitsPerPel) listed = true;
    }
    if (!listed) return DISP_CHANGE_BADMODE;
    SetFullScreenMode(SIZE{static_cast<int32_t>(mode->pelsWidth), static_cast<int32_t>(mode->pelsHeight)});
    return DISP_CHANGE_SUCCESSFUL;
}

namespace headless {
// There is no Live check here, so the last frame can still be read after its window has closed.
bool LastFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    if (!lastPresented) {
        pixels.clear();
        width = height = 0;
        return false;
    }
    pixels = lastPresented->frame;
    width = lastPresented->frameWidth;
    height = lastPresented->frameHeight;
    return true;
}
uint32_t PresentCount() { return presentCount; }
}  // namespace headless

}  // namespace kp
