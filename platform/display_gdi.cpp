// Window device contexts, copies and fills: the GDI path of the display.
#include <algorithm>
#include <cstring>
#include <memory>
#include "platform/display_gdi.h"
#include "platform/display_internal.h"
#include "platform/internal.h"
#include "platform/present.h"

// Keeps one 32-bit pixel surface per window and lends it out as a device context. GetDC finds or
// creates the window's record and fits the surface to the client size; copies and fills then write
// pixels and grow the record's dirty rectangle, and ReleaseDC passes the surface and that
// rectangle to PresentFrame. PresentToClient takes a shorter path: it replaces the whole picture
// and shows it at once. While a window is held, drawing still lands in its surface and the dirty
// rectangle waits for the hold to end.
struct KpBrushObject {
    uint32_t colour;
};

namespace kp {
using namespace detail;

namespace {

KpBrushObject whiteBrush{0xFFFFFFFFu};
KpBrushObject blackBrush{0xFF000000u};

// Declared ahead because the destructor below calls it, while its body needs the complete struct.
void Drop(struct ClientSurface& s);

// The client surface of one window and the context lent out for it.
struct ClientSurface {
    ~ClientSurface() { Drop(*this); }
    HWND hwnd = nullptr;
    HBITMAP section = nullptr;
    HDC dc = nullptr;
    RECT dirty{0, 0, 0, 0};  // drawn since the last show
    // While set, Show returns early and leaves dirty alone, so the first show after the hold
    // covers everything drawn meanwhile.
    bool held = false;
};

// Records are held by pointer so that their addresses survive growth and erasure in the list; Find
// and FindByDC hand those addresses out.
std::vector<std::unique_ptr<ClientSurface>>& Surfaces() {
    static std::vector<std::unique_ptr<ClientSurface>> list;
    return list;
}

// The handles are nulled at the end because Find drops a dead record explicitly and erasing it
// then runs the destructor, which calls this again.
void Drop(ClientSurface& s) {
    if (s.dc) {
        SelectObject(s.dc, nullptr);
        DeleteDC(s.dc);
    }
    if (s.section) DeleteObject(s.section);
    s.dc = nullptr;
    s.section = nullptr;
}

// The record of a live window (dead windows' records are dropped on the way), or null.
ClientSurface* Find(HWND hwnd, bool create) {
    auto& list = Surfaces();
    for (auto it = list.begin(); it != list.end();) {
        if (!Live((*it)->hwnd)) {
            Drop(**it);
            it = list.erase(it);
            continue;
        }
        // Returning here leaves dead records further down the list for a later search to remove.
        if ((*it)->hwnd == hwnd) return it->get();
        ++it;
    }
    if (!create || !Live(hwnd)) return nullptr;
    list.push_back(std::make_unique<ClientSurface>());
    list.back()->hwnd = hwnd;
    return list.back().get();
}

ClientSurface* FindByDC(HDC dc) {
    // A record that was never fitted has a null context, so a null argument would otherwise match
    // it.
    if (!dc) return nullptr;
    for (auto& s : Surfaces()) {
        if (s->dc == dc) return s.get();
    }
    return nullptr;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

void Unite(RECT& into, const RECT& r) {
    if (Empty(r)) return;
    // An empty target is replaced, not merged; otherwise the cleared {0,0,0,0} would stretch each
    // union to the top left corner.
    if (Empty(into)) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// The result can be inverted when the rectangle lies outside: left 50 against width 40 gives left
// 50, right 40. Empty treats that as nothing.
RECT Clip(const RECT& r, int32_t width, int32_t height) {
    return RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

// Makes the surface follow the client size; the part both sizes share keeps its pixels.
bool Fit(ClientSurface& s) {
    // The window must be live, since the result of Live is dereferenced unchecked; callers get the
    // record from Find just before.
    const SIZE client = ClientSize(*Live(s.hwnd));
    // A client area of zero size still gets a 1 x 1 surface.
    const int32_t cw = std::max<int32_t>(client.cx, 1), ch = std::max<int32_t>(client.cy, 1);
    uint32_t* old = nullptr;
    int32_t ow = 0, oh = 0;
    if (s.section) {
        GetBitmapPixels(s.section, &old, &ow, &oh);
        if (ow == cw && oh == ch) return true;
    }
    uint32_t* px = nullptr;
    // The new section is made before the old one is given up, so a failure leaves the old picture
    // in place.
    HBITMAP section = MakeSection(cw, ch, 0xFF000000u, &px);
    if (!section) return false;
    if (!s.dc) s.dc = CreateCompatibleDC(nullptr);
    if (!s.dc) {
        DeleteObject(section);
        return false;
    }
    if (old) {
        for (int32_t y = 0; y < std::min(oh, ch); ++y) {
            // Rows are copied singly because the two widths differ. Going from 100 x 50 to 80 x 60
            // copies 50 rows of 80 pixels, and the last 10 rows stay black.
            std::memcpy(px + static_cast<size_t>(y) * static_cast<size_t>(cw), old + static_cast<size_t>(y) * static_cast<size_t>(ow),
                        static_cast<size_t>(std::min(ow, cw)) * 4);
        }
    }
    // The new section is selected first, so the context is not left holding a deleted bitmap.
    SelectObject(s.dc, section);
    if (s.section) DeleteObject(s.section);
    s.section = section;
    s.dirty = RECT{0, 0, cw, ch};  // the presented frame takes the new size whole
    return true;
}

void Show(ClientSurface& s) {
    // A dialog drawn over the window is presented when it changes, also on idle frames.
    if (s.held || !s.section || (Empty(s.dirty) && !OverlayNeedsPresent(s.hwnd))) return;
    uint32_t* px = nullptr;
    int32_t w = 0, h = 0;
    GetBitmapPixels(s.section, &px, &w, &h);
    // The pitch passed here is in bytes, while PixelPlane counts its pitch in pixels.
    PresentFrame(s.hwnd, px, w, h, w * 4, &s.dirty);
    s.dirty = RECT{0, 0, 0, 0};
}

// Memory contexts match no record, so drawing into them marks nothing.
void MarkDrawn(HDC dc, const RECT& r) {
    if (ClientSurface* s = FindByDC(dc)) Unite(s->dirty, r);
}

}  // namespace

namespace detail {

HBITMAP MakeSection(int32_t width, int32_t height, uint32_t fill, uint32_t** bits) {
    BitmapInfoHeader h{};
    h.size = sizeof h;
    h.width = width;
    // A negative height asks for a top-down bitmap, so row 0 is the first in memory, as the row
    // arithmetic here expects.
    h.height = -height;
    h.planes = 1;
    h.bitCount = 32;
    void* raw = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &h, DIB_RGB_COLORS, &raw);
    if (!section) return nullptr;
    *bits = static_cast<uint32_t*>(raw);
    std::fill_n(*bits, static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return section;
}

bool PlaneOf(HDC dc, PixelPlane& plane) {
    HBITMAP bm = GetCurrentBitmap(dc);
    if (!bm || !GetBitmapPixels(bm, &plane.bits, &plane.width, &plane.height) || !plane.bits) return false;
    plane.pitch = plane.width;
    return true;
}

bool StretchPlane(const PixelPlane& dst, RECT d, const PixelPlane& src, RECT s) {
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    const RECT c = Clip(d, dst.width, dst.height);
    for (int32_t y = c.top; y < c.bottom; ++y) {
        // Positions are measured from the unclipped destination, so clipping does not shift the
        // picture. Stretching 2 rows to 4 reads rows 0, 0, 1, 1. The product is 64-bit so that
        // large sizes do not overflow it.
        const int64_t syl = s.top + (static_cast<int64_t>(y - d.top) * sh) / dh;
        if (syl < 0 || syl >= src.height) continue;
        const uint32_t* srow = src.bits + static_cast<size_t>(syl) * static_cast<size_t>(src.pitch);
        uint32_t* drow = dst.bits + static_cast<size_t>(y) * static_cast<size_t>(dst.pitch);
        for (int32_t x = c.left; x < c.right; ++x) {
            const int64_t sx = s.left + (static_cast<int64_t>(x - d.left) * sw) / dw;
            // Pixels that map outside the source are skipped and keep their old value.
            if (sx < 0 || sx >= src.width) continue;
            drow[x] = srow[sx];
        }
    }
    return true;
}

void PresentToClient(HWND hwnd, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchPixels) {
    ClientSurface* s = Find(hwnd, true);
    if (!s || !pixels || !Fit(*s)) return;
    PixelPlane dst;
    PlaneOf(s->dc, dst);
    PixelPlane src{const_cast<uint32_t*>(pixels), width, height, pitchPixels};
    if (width == dst.width && height == dst.height) {
        // Sizes match but pitches may not, hence the copy row by row.
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(dst.bits + static_cast<size_t>(y) * static_cast<size_t>(dst.pitch),
                        pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchPixels), static_cast<size_t>(width) * 4);
        }
    } else {
        StretchPlane(dst, RECT{0, 0, dst.width, dst.height}, src, RECT{0, 0, width, height});
    }
    s->dirty = RECT{0, 0, dst.width, dst.height};
    Show(*s);
}

void HoldClientPresent(HWND hwnd, bool hold) {
    // Creates the record if needed, so a hold can begin before the window is first drawn to.
    ClientSurface* s = Find(hwnd, true);
    if (!s) return;
    s->held = hold;
    if (!hold) Show(*s);
}

}  // namespace detail

HBRUSH GetStockObject(int32_t index) {
    if (index == WHITE_BRUSH) return &whiteBrush;
    if (index == BLACK_BRUSH) return &blackBrush;
    return nullptr;
}

HDC GetDC(HWND hwnd) {
    // Fitting swaps the bitmap inside the existing context, so the handle stays the same across a
    // resize.
    ClientSurface* s = Find(hwnd, true);
    if (!s || !Fit(*s)) return nullptr;
    return s->dc;
}

int32_t ReleaseDC(HWND hwnd, HDC dc) {
    ClientSurface* s = Find(hwnd, false);
    if (!s || !dc || s->dc != dc) return 0;
    // The context is not destroyed here; it stays with the record for the next GetDC. The result
    // is 1 even when a hold keeps the frame back.
    Show(*s);
    return 1;
}

BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
            DWORD rop) {
    PixelPlane d, s;
    if (rop != SRCCOPY || !PlaneOf(dst, d) || !PlaneOf(src, s) || width < 0 || height < 0) return 0;
    // Clip the destination, then the source, moving both together.
    int32_t l = std::max({x, 0, x + (0 - sx)}), t = std::max({y, 0, y + (0 - sy)});
    // With x 5, sx -3, width 10 and a source 4 wide, l is 8 and r is 12 if the destination is wide
    // enough, so source columns 0 to 3 are copied.
    int32_t r = std::min({x + width, d.width, x + (s.width - sx)});
    int32_t b = std::min({y + height, d.height, y + (s.height - sy)});
    // A copy clipped away entirely counts as success and marks nothing.
    if (l >= r || t >= b) return 1;
    for (int32_t row = t; row < b; ++row) {
        std::memcpy(d.bits + static_cast<size_t>(row) * static_cast<size_t>(d.pitch) + static_cast<size_t>(l),
                    s.bits + static_cast<size_t>(row - y + sy) * static_cast<size_t>(s.pitch) + static_cast<size_t>(l - x + sx),
                    static_cast<size_t>(r - l) * 4);
    }
    MarkDrawn(dst, RECT{l, t, r, b});
    return 1;
}

BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, DWORD rop) {
    PixelPlane d, s;
    if (rop != SRCCOPY || !PlaneOf(dst, d) || !PlaneOf(src, s)) return 0;
    const RECT dr{x, y, x + width, y + height};
    // Unlike BitBlt, a zero width or height fails here, because StretchPlane rejects it.
    if (!StretchPlane(d, dr, s, RECT{sx, sy, sx + sw, sy + sh})) return 0;
    MarkDrawn(dst, Clip(dr, d.width, d.height));
    return 1;
}

int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    PixelPlane d;
    if (!rect || !brush || !PlaneOf(dc, d)) return 0;
    const RECT c = Clip(*rect, d.width, d.height);
    for (int32_t y = c.top; y < c.bottom; ++y) {
        // Clip can return right below left for a rectangle beside the picture; the count is then
        // held at 0.
        std::fill_n(d.bits + static_cast<size_t>(y) * static_cast<size_t>(d.pitch) + static_cast<size_t>(c.left),
                    std::max(c.right - c.left, 0), brush->colour);
    }
    MarkDrawn(dc, c);
    return 1;
}

bool GetClientPixels(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    ClientSurface* s = Find(hwnd, false);
    PixelPlane p;
    // A record can exist without a context, for instance when the window has only been held.
    if (!s || !s->dc || !PlaneOf(s->dc, p)) return false;
    // One block copy is enough because PlaneOf sets the pitch equal to the width. The size is that
    // of the last fit, which may lag behind the client area.
    pixels.assign(p.bits, p.bits + static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    width = p.width;
    height = p.height;
    return true;
}

}  // namespace kp
