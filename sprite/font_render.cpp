// Drawing a glyph picture with a font-set style: margins, the edge mask, the parts in order
// (shadow, second shadow, edge, the glyph as it is, fill) and the blur.
#include <algorithm>
#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "pixel/gradient.h"
#include "render/bg.h"
#include "pixel/simd.h"
#include "sprite/edge_mask_lanes.h"
#include "sprite/font_maker.h"
#include "sprite/glyph_compose.h"

namespace {

// The largest result picture, in pixels (a glyph with every margin at its largest still fits).
constexpr int64_t kMaxResultPixels = int64_t{1} << 26;
// Edge sizes beyond this make pictures larger than any result allowed.
constexpr int32_t kMaxEdge = 1 << 14;

// The edge size as it widens the glyph (only with the edge bit); negative counts as 0.
int32_t EdgeWiden(const KestFontStyle& s) {
    return (s.flags & KEST_FONTSTYLE_EDGE) ? std::clamp<int32_t>(s.edgeSize, 0, kMaxEdge) : 0;
}

// Top and bottom colour of a part: the second colour only when its bit is set.
void PartColors(const KestFontStyle& s, uint32_t secondBit, const KestFontColor& first, const KestFontColor& second,
                uint32_t& top, uint32_t& bottom) {
    top = KestFontColorWord(first);
    bottom = (s.flags & secondBit) ? KestFontColorWord(second) : top;
}

// The w x h rectangle at (x, y) lies inside the picture.
bool Inside(IKBg* bg, int64_t x, int64_t y, int64_t w, int64_t h) {
    const SIZE* size = bg->GetSize();
    return x >= 0 && y >= 0 && x + w <= size->cx && y + h <= size->cy && w > 0 && h > 0;
}

uint32_t* PixelAt(IKBg* bg, int32_t x, int32_t y) { return bg->GetRowTable()[y] + x; }

// Paints through the edge mask (A8).
void DrawMask(IKBg* result, const std::vector<uint8_t>& mask, int32_t x, int32_t y, int32_t w, int32_t h,
              uint32_t top, uint32_t bottom) {
    if (!Inside(result, x, y, w, h) || mask.size() < size_t(w) * h) return;
    KestBlendGradientA8(PixelAt(result, x, y), result->GetPitch(), mask.data(), w, h, top, bottom);
}

// Paints through the glyph's own shape: its alpha (A32), or the whole box without alpha.
void DrawShape(IKBg* result, IKBg* glyph, int32_t x, int32_t y, uint32_t top, uint32_t bottom) {
    const SIZE size = *glyph->GetSize();
    if (!Inside(result, x, y, size.cx, size.cy)) return;
    if (glyph->GetAlphaChannel()) {
        // The kernel reads the glyph's rows back to back.
        if (glyph->GetPitch() != size.cx * 4) return;
        KestBlendGradientA32(PixelAt(result, x, y), result->GetPitch(), glyph->GetBits(), size.cx, size.cy, top,
                             bottom);
    } else {
        KestBlendGradientFill(PixelAt(result, x, y), result->GetPitch(), size.cx, size.cy, top, bottom);
    }
}

// The parts in order, each through its kernel: shadow, second shadow, edge, the glyph as it
// is, fill. The glyph sits at (x, y); the edge mask is widened by e.
void PaintParts(IKBg* result, IKBg* glyph, const KestFontStyle& s, const std::vector<uint8_t>& mask, int32_t x,
                int32_t y, int32_t e) {
    const SIZE size = *glyph->GetSize();
    const int32_t mw = size.cx + 2 * e;
    const int32_t mh = size.cy + 2 * e;
    uint32_t top = 0;
    uint32_t bottom = 0;
    if (s.flags & KEST_FONTSTYLE_SHADOW) {
        PartColors(s, KEST_FONTSTYLE_SHADOW2, s.shadow, s.shadow2, top, bottom);
        DrawMask(result, mask, x - e + s.shadowX, y - e + s.shadowY, mw, mh, top, bottom);
    }
    if (s.flags & KEST_FONTSTYLE_SECOND_SHADOW) {
        PartColors(s, KEST_FONTSTYLE_SECOND_SHADOW2, s.secondShadow, s.secondShadow2, top, bottom);
        DrawShape(result, glyph, x + s.secondShadowX, y + s.secondShadowY, top, bottom);
    }
    if (s.flags & KEST_FONTSTYLE_EDGE) {
        PartColors(s, KEST_FONTSTYLE_EDGE2, s.edge, s.edge2, top, bottom);
        DrawMask(result, mask, x - e, y - e, mw, mh, top, bottom);
    }
    if (s.flags & KEST_FONTSTYLE_OWN_COLOURS) result->Blt(glyph, x, y, 255, nullptr, nullptr, nullptr, KEST_BLT_NORMAL);
    if (s.flags & KEST_FONTSTYLE_FILL) {
        PartColors(s, KEST_FONTSTYLE_FILL2, s.fill, s.fill2, top, bottom);
        DrawShape(result, glyph, x, y, top, bottom);
    }
}

// The parts of a style that composes by table, pixel by pixel: the edge mask's rectangle at
// (x - e, y - e) (or the glyph's alone when the edge is not drawn), each pixel the table's
// answer for its edge and glyph coverage. Pixels outside stay clear, as both parts leave them.
void ComposeByTable(IKBg* result, KestGlyphComposeTable& table, const std::vector<uint8_t>& mask, IKBg* glyph,
                    int32_t x, int32_t y, int32_t e) {
    const SIZE size = *glyph->GetSize();
    const int32_t w = size.cx, h = size.cy, mw = w + 2 * e, mh = h + 2 * e;
    const bool edge = table.Edge() && Inside(result, x - e, y - e, mw, mh) && mask.size() >= size_t(mw) * mh;
    const bool fill = table.Fill() && Inside(result, x, y, w, h);
    if (!edge && !fill) return;
    const int32_t d = edge ? e : 0;  // the glyph's offset inside the composed rectangle
    const int32_t cw = edge ? mw : w, ch = edge ? mh : h;
    uint32_t* const* rows = result->GetRowTable();
    const uint32_t* alpha = glyph->GetBits();
    // Each row in three runs, so that no pixel asks which parts it lies in: left of the glyph,
    // the glyph's columns, right of it (the outer two only with the edge).
    const auto run = [&table](uint32_t* out, const uint8_t* edgeRow, const uint32_t* glyphPixels, int32_t from,
                              int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            const uint8_t me = edgeRow ? edgeRow[i] : 0;
            const uint8_t mf = glyphPixels ? static_cast<uint8_t>(glyphPixels[i] >> 24) : 0;
            out[i] = table.At(me, mf);
        }
    };
    for (int32_t j = 0; j < ch; ++j) {
        uint32_t* out = rows[y - d + j] + (x - d);
        const uint8_t* edgeRow = edge ? mask.data() + size_t(j) * mw : nullptr;
        const int32_t gy = j - d;
        const bool glyphRow = fill && gy >= 0 && gy < h;
        const uint32_t* glyphPixels = glyphRow ? alpha + size_t(gy) * w - d : nullptr;
        run(out, edgeRow, nullptr, 0, d);
        run(out, edgeRow, glyphPixels, d, d + w);
        run(out, edgeRow, nullptr, d + w, cw);
    }
}

}  // namespace

KestGlyphComposeTable* KestFontMaker::ComposeTable(const KestFontStyle& style) {
    if (!composeByTable_ || !KestGlyphComposeTable::Applies(style)) return nullptr;
    for (const auto& t : composeTables_) {
        if (t->Serves(style)) return t.get();
    }
    // A few styles at a time; a program that cycles through more starts the tables again.
    constexpr size_t kMaxTables = 8;
    if (composeTables_.size() >= kMaxTables) composeTables_.clear();
    composeTables_.push_back(std::make_unique<KestGlyphComposeTable>(style));
    return composeTables_.back().get();
}

KestGlyphMargins KestStyleMargins(const KestFontStyle& s) {
    // In 64 bits, then held to a size no picture reaches: offsets come from style tags.
    const int64_t e = EdgeWiden(s);
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    if (s.flags & KEST_FONTSTYLE_SHADOW) {
        left = std::max<int64_t>(0, e - s.shadowX);
        top = std::max<int64_t>(0, e - s.shadowY);
        right = std::max<int64_t>(0, e + s.shadowX);
        bottom = std::max<int64_t>(0, e + s.shadowY);
    }
    if (s.flags & KEST_FONTSTYLE_SECOND_SHADOW) {
        left = std::max<int64_t>(left, -int64_t{s.secondShadowX});
        top = std::max<int64_t>(top, -int64_t{s.secondShadowY});
        right = std::max<int64_t>(right, s.secondShadowX);
        bottom = std::max<int64_t>(bottom, s.secondShadowY);
    }
    auto hold = [e](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(std::max(v, e), kMaxResultPixels)); };
    return KestGlyphMargins{hold(left), hold(top), hold(right), hold(bottom)};
}

std::vector<uint8_t> KestEdgeMaskReference(IKBg* glyph, int32_t widen, int32_t reach) {
    const SIZE size = *glyph->GetSize();
    const int32_t w = size.cx;
    const int32_t h = size.cy;
    uint32_t* const* rows = glyph->GetRowTable();
    auto alpha = [&](int32_t x, int32_t y) { return static_cast<int32_t>(rows[y][x] >> 24); };
    const int32_t mw = w + 2 * widen;
    const int32_t mh = h + 2 * widen;
    std::vector<uint8_t> mask(size_t(mw) * mh, 0);
    if (reach < 1) {
        // The glyph's alpha, at its place inside the widened box.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) mask[size_t(y + widen) * mw + x + widen] = static_cast<uint8_t>(alpha(x, y));
        }
        return mask;
    }
    const int32_t span = 2 * reach;
    // Counts of inked pixels above and left of each point: a square without ink keeps 0, and
    // most squares of a glyph's surroundings have none.
    std::vector<int32_t> inked(size_t(w + 1) * (h + 1), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            inked[size_t(y + 1) * (w + 1) + x + 1] = inked[size_t(y) * (w + 1) + x + 1] +
                                                     inked[size_t(y + 1) * (w + 1) + x] -
                                                     inked[size_t(y) * (w + 1) + x] + (alpha(x, y) != 0);
        }
    }
    auto inkIn = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {  // [x0, x1] x [y0, y1]
        return inked[size_t(y1 + 1) * (w + 1) + x1 + 1] - inked[size_t(y0) * (w + 1) + x1 + 1] -
               inked[size_t(y1 + 1) * (w + 1) + x0] + inked[size_t(y0) * (w + 1) + x0];
    };
    for (int32_t y = 0; y < mh; ++y) {
        for (int32_t x = 0; x < mw; ++x) {
            const int32_t gx0 = std::max(0, x - span), gx1 = std::min(w - 1, x);
            const int32_t gy0 = std::max(0, y - span), gy1 = std::min(h - 1, y);
            if (gx0 > gx1 || gy0 > gy1 || inkIn(gx0, gy0, gx1, gy1) == 0) continue;
            // Union over the square: rows top to bottom, each row left to right; the order
            // matters because the rounding of each step depends on the coverage so far.
            int32_t c = 0;
            for (int32_t gy = gy0; gy <= gy1; ++gy) {
                for (int32_t gx = gx0; gx <= gx1; ++gx) {
                    const int32_t a = alpha(gx, gy);
                    c = a + (((255 - a) * c) >> 8);
                }
            }
            mask[size_t(y) * mw + x] = static_cast<uint8_t>(std::min(c, 255));
        }
    }
    return mask;
}

// The vector form with eight 16-bit lanes (SSE2, every x86-64 processor); with sixteen on
// processors whose active level is AVX2 (sprite/edge_mask_avx2.cpp).
std::vector<uint8_t> KestEdgeMask(IKBg* glyph, int32_t widen, int32_t reach) {
    if (reach < 1) return KestEdgeMaskReference(glyph, widen, reach);
    const SIZE size = *glyph->GetSize();
#if defined(__x86_64__)
    if (KestSimdActive >= KestSimdLevel::Avx2)
        return KestEdgeMaskAvx2(glyph->GetRowTable(), size.cx, size.cy, widen, reach);
#endif
    return KestEdgeMaskLanes<8>(glyph->GetRowTable(), size.cx, size.cy, widen, reach);
}

HRESULT KestFontMaker::GetGlyphExtent(const SIZE* glyphSize, const KestFontStyle* style, RECT* result) {
    if (!glyphSize || !style || !result) return S_OK;
    const KestGlyphMargins m = KestStyleMargins(*style);
    *result = RECT{m.left, m.top, glyphSize->cx + m.right, glyphSize->cy + m.bottom};
    return S_OK;
}

HRESULT KestFontMaker::RenderGlyph(IKBg* glyph, const KestFontStyle* style, IKBg** picture, RECT* glyphRect) {
    if (!glyph || !style || !picture) return E_FAIL;
    int32_t w = 0;
    int32_t h = 0;
    glyph->QuerySize(&w, &h);
    if (w < 1 || h < 1) return E_FAIL;
    const KestFontStyle& s = *style;
    const KestGlyphMargins m = KestStyleMargins(s);
    const int32_t e = EdgeWiden(s);
    const bool blur = (s.flags & KEST_FONTSTYLE_BLUR) != 0;
    const int32_t bx = blur ? std::clamp<int32_t>(s.blurX, 0, kMaxEdge) : 0;
    const int32_t by = blur ? std::clamp<int32_t>(s.blurY, 0, kMaxEdge) : 0;
    const int64_t x0 = int64_t{m.left} + bx;
    const int64_t y0 = int64_t{m.top} + by;
    const int64_t width = int64_t{w} + m.left + m.right + 2 * int64_t{bx};
    const int64_t height = int64_t{h} + m.top + m.bottom + 2 * int64_t{by};
    if (width < 1 || height < 1 || width > kMaxResultPixels / height) return E_FAIL;
    const int32_t X = static_cast<int32_t>(x0);
    const int32_t Y = static_cast<int32_t>(y0);

    ref_ptr<IKBg> result;
    if (FAILED(KestCreateInstance<IKBg>(CLSID_KestBg, result)) || !result ||
        FAILED(result->Create(static_cast<int32_t>(width), static_cast<int32_t>(height), true, false)))
        return E_FAIL;

    KestGlyphComposeTable* table = glyph->GetAlphaChannel() && glyph->GetPitch() == w * 4 ? ComposeTable(s) : nullptr;
    std::vector<uint8_t> mask;
    if (!table || table->Edge()) mask = KestEdgeMask(glyph, e, std::clamp<int32_t>(s.edgeSize, 0, kMaxEdge));
    if (table) {
        ComposeByTable(result.get(), *table, mask, glyph, X, Y, e);
    } else {
        PaintParts(result.get(), glyph, s, mask, X, Y, e);
    }
    if (bx >= 2 || by >= 2) {
        result->Blur(bx / 2, by / 2, bx / 2, by / 2, nullptr);
        result->Blur(bx - bx / 2, by - by / 2, bx - bx / 2, by - by / 2, nullptr);
    } else if (bx > 0 || by > 0) {
        result->Blur(bx, by, bx, by, nullptr);
    }
    result.copy_to(picture);
    if (glyphRect) *glyphRect = RECT{X, Y, X + w, Y + h};
    return S_OK;
}
