/*
 * Keeps pixel sections and memory contexts as heap objects whose addresses are the handles. The
 * selectedIn count ties them together: SelectObject and DeleteDC adjust it as contexts take and
 * drop a section, and DeleteObject refuses until it is back to zero. A section must therefore be
 * deselected, or its context deleted, before it can be freed. A context also carries a font
 * pointer, which is stored and handed back here but not owned.
 */
#include "platform/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dc_font.h"

struct KpBitmapObject {
    uint32_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t selectedIn = 0;  // contexts that hold it
};

struct KpDcObject {
    KpBitmapObject* selected = nullptr;
    KpFontObject* font = nullptr;  // the glyph family's selected font (platform/font.cpp)
};

namespace kp {
namespace {
// Each flag works once: the next create call clears it and returns null before looking at its
// other arguments.
bool g_failNextSection = false;
bool g_failNextDC = false;
int32_t g_liveBitmaps = 0;
int32_t g_liveDCs = 0;
}  // namespace

HBITMAP CreateDIBSection(HDC, const BitmapInfoHeader* header, uint32_t usage, void** bits)
{
    // Cleared first, so the caller sees null pixels on each failing path below.
    if (bits) *bits = nullptr;
    if (g_failNextSection) {
        g_failNextSection = false;
        return nullptr;
    }
    if (!header || header->size < sizeof(BitmapInfoHeader) || header->planes != 1 || header->bitCount != 32 ||
        header->compression != BI_RGB || usage != DIB_RGB_COLORS)
        return nullptr;
    // Only top-down sections are made; the engine always asks for them.
    const int64_t width = header->width;
    // Negated in 64 bits, since the lowest 32-bit height has no positive 32-bit counterpart. For
    // height 16384 the limit below is 2^30 / 4 / 16384 = 16384 pixels of width; 16385 is refused.
    const int64_t height = -int64_t(header->height);
    // Divide rather than multiply: width * height * 4 can overflow 64 signed bits.
    if (width < 1 || height < 1 || width > kMaxSectionBytes / 4 / height) return nullptr;
    auto* bm = new (std::nothrow) KpBitmapObject;
    if (!bm) return nullptr;
    bm->bits = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width * height), 4));
    if (!bm->bits) {
        delete bm;
        return nullptr;
    }
    bm->width = static_cast<int32_t>(width);
    bm->height = static_cast<int32_t>(height);
    ++g_liveBitmaps;
    if (bits) *bits = bm->bits;
    return bm;
}

HDC CreateCompatibleDC(HDC)
{
    if (g_failNextDC) {
        g_failNextDC = false;
        return nullptr;
    }
    auto* dc = new (std::nothrow) KpDcObject;
    if (dc) ++g_liveDCs;
    return dc;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap)
{
    if (!dc) return nullptr;
    HBITMAP old = dc->selected;
    // The old count goes down before the new one goes up, so selecting the same section again
    // leaves its count unchanged. A null bitmap just deselects.
    if (old) --old->selectedIn;
    dc->selected = bitmap;
    if (bitmap) ++bitmap->selectedIn;
    return old;
}

BOOL DeleteDC(HDC dc)
{
    if (!dc) return 0;
    if (dc->selected) --dc->selected->selectedIn;
    // The font outlives the context, so its family is told that this holder is gone.
    if (dc->font) KpFontUnselected(dc->font);
    delete dc;
    --g_liveDCs;
    return 1;
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap || bitmap->selectedIn > 0) return 0;
    std::free(bitmap->bits);
    delete bitmap;
    --g_liveBitmaps;
    return 1;
}

HBITMAP GetCurrentBitmap(HDC dc) { return dc ? dc->selected : nullptr; }

}  // namespace kp

KpFontObject* KpDcFont(HDC dc) { return dc ? dc->font : nullptr; }

KpFontObject* KpDcSetFont(HDC dc, KpFontObject* font)
{
    // No null check here: dc must be a real context. The counterpart KpDcFont does accept null.
    KpFontObject* old = dc->font;
    dc->font = font;
    return old;
}

namespace kp {

bool GetBitmapPixels(HBITMAP bitmap, uint32_t** bits, int32_t* width, int32_t* height)
{
    if (!bitmap) return false;
    if (bits) *bits = bitmap->bits;
    if (width) *width = bitmap->width;
    if (height) *height = bitmap->height;
    return true;
}

void FailNextDIBSection(bool fail) { g_failNextSection = fail; }
void FailNextCompatibleDC(bool fail) { g_failNextDC = fail; }
int32_t LiveBitmapCount() { return g_liveBitmaps; }
int32_t LiveDCCount() { return g_liveDCs; }

}  // namespace kp
