// Picture builders: the nine-slice frame and its "%zoom" form (see bg_builders.h).
#include "sprite/bg_builders.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "core/report.h"
#include "data/cdb.h"
#include "render/bg.h"
#include "sprite/bg_info.h"

namespace {

// Builds a new picture by cutting a parts picture into a three by three grid and drawing the nine
// pieces at a new size. KestCreateBgFromParts calls KestBuildZoomBg, which takes borders and
// stretch flags from KestReadZoomLayout and hands them to KestBuildFrameBg, where DrawPiece does
// the blits. The borders are measured in the cell size of the description, while the pieces are
// cut from the caller's rectangle or the whole source. The functions share no state, and a new
// picture reaches the caller only after the last piece is drawn.
constexpr bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Draws one piece of the frame: the source rectangle (sx, sy, sw x sh) into the result's area
// (ax, ay, aw x ah), stretched or tiled. All values are 64-bit so that borders and areas
// taken from outside never wrap; a piece or an area without pixels draws nothing, so a tile
// never steps by 0.
void DrawPiece(IKBg* result, IKBg* source, int64_t sx, int64_t sy, int64_t sw, int64_t sh, int64_t ax, int64_t ay,
               int64_t aw, int64_t ah, bool stretch) {
    // A negative size arises when the borders exceed the target: with borders of 20 and 20 in a
    // width of 30, the edge between them gets aw = -10 and is skipped, while both corners are
    // still drawn and overlap.
    if (sw <= 0 || sh <= 0 || aw <= 0 || ah <= 0) return;
    // Both the near and the far corner must fit, because the casts below narrow all of them to 32
    // bits.
    if (!FitsInt32(sx) || !FitsInt32(sy) || !FitsInt32(sx + sw) || !FitsInt32(sy + sh)) return;
    if (!FitsInt32(ax) || !FitsInt32(ay) || !FitsInt32(ax + aw) || !FitsInt32(ay + ah)) return;
    const RECT src{static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(sx + sw),
                   static_cast<int32_t>(sy + sh)};
    if (stretch) {
        const SIZE size{static_cast<int32_t>(aw), static_cast<int32_t>(ah)};
        result->Blt(source, static_cast<int32_t>(ax), static_cast<int32_t>(ay), 255, &src, &size, nullptr,
                    KEST_BLT_NORMAL);
        return;
    }
    const RECT area{static_cast<int32_t>(ax), static_cast<int32_t>(ay), static_cast<int32_t>(ax + aw),
                    static_cast<int32_t>(ay + ah)};
    // The 64-bit counters let the last step go past INT32_MAX without wrapping. A piece 30 wide in
    // an area 100 wide is drawn at offsets 0, 30, 60 and 90, and passing area to each blit cuts
    // the last tile to 10.
    for (int64_t y = ay; y < ay + ah; y += sh) {
        for (int64_t x = ax; x < ax + aw; x += sw) {
            result->Blt(source, static_cast<int32_t>(x), static_cast<int32_t>(y), 255, &src, nullptr, &area,
                        KEST_BLT_NORMAL);
        }
    }
}

bool IsFalse(const std::string& word) {
    static const char kFalse[] = "false";
    if (word.size() != 5) return false;
    for (size_t i = 0; i < 5; ++i) {
        // The cast comes first because std::tolower is undefined for negative char values other
        // than EOF.
        if (std::tolower(static_cast<unsigned char>(word[i])) != kFalse[i]) return false;
    }
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Splits an option in the manner of "%[^;];%s": the first part is the text before the first
// ";" (read only when not empty), the second the first word after that ";" (read only when
// the first part was). A part not read counts as not "false".
void SplitOption(const char* option, bool* edges, bool* centre) {
    *edges = true;
    *centre = true;
    if (option == nullptr) return;
    const std::string text(option);
    const size_t semicolon = text.find(';');
    // Without a semicolon the position is npos, so the whole text becomes the first part. Leading
    // blanks are kept here, so " false" does not count as false.
    const std::string first = text.substr(0, semicolon);
    // An option such as ";false" ends here and leaves both flags true.
    if (first.empty()) return;
    *edges = !IsFalse(first);
    if (semicolon == std::string::npos) return;
    size_t start = semicolon + 1;
    while (start < text.size() && IsSpace(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    // For "false; FALSE x" the word is "FALSE", so edges and centre are both tiled.
    if (end > start) *centre = !IsFalse(text.substr(start, end - start));
}

}  // namespace

HRESULT KestBuildFrameBg(IKBg* source, const RECT* sourceRect, int32_t width, int32_t height, int32_t left,
                         int32_t top, int32_t right, int32_t bottom, bool stretchEdges, bool stretchCentre,
                         IKBg** out) {
    if (source == nullptr || out == nullptr) return E_FAIL;
    if (left < 0 || top < 0 || right < 0 || bottom < 0) return E_FAIL;
    // The holder releases the new picture on an early return, and out is not written until the
    // end.
    ref_ptr<IKBg> result = KestCreateBg();
    if (!result || FAILED(result->Create(width, height, source->GetAlphaChannel(), false))) return E_FAIL;

    RECT area{0, 0, 0, 0};
    if (sourceRect != nullptr) {
        area = *sourceRect;
    } else {
        source->QuerySize(&area.right, &area.bottom);
    }
    const int64_t sx = area.left, sy = area.top;
    // Widening one operand before the subtraction keeps extreme coordinates from overflowing.
    const int64_t sw = int64_t{area.right} - area.left, sh = int64_t{area.bottom} - area.top;
    const int64_t W = width, H = height, l = left, t = top, r = right, b = bottom;
    IKBg* dst = result.get();

    // Corners at their own size.
    DrawPiece(dst, source, sx, sy, l, t, 0, 0, l, t, true);
    // Source and target sizes are equal for corners, so the stretch flag changes no scale. With a
    // source 30 wide, a right border of 10 and a result 100 wide, the piece is read from x = 20
    // and drawn at x = 90.
    DrawPiece(dst, source, sx + sw - r, sy, r, t, W - r, 0, r, t, true);
    DrawPiece(dst, source, sx, sy + sh - b, l, b, 0, H - b, l, b, true);
    DrawPiece(dst, source, sx + sw - r, sy + sh - b, r, b, W - r, H - b, r, b, true);
    // Edges: top, bottom, left, right.
    DrawPiece(dst, source, sx + l, sy, sw - l - r, t, l, 0, W - l - r, t, stretchEdges);
    // With those same numbers and a left border of 10, the middle strip is 30 - 10 - 10 = 10 wide
    // in the source and covers 80 in the result.
    DrawPiece(dst, source, sx + l, sy + sh - b, sw - l - r, b, l, H - b, W - l - r, b, stretchEdges);
    DrawPiece(dst, source, sx, sy + t, l, sh - t - b, 0, t, l, H - t - b, stretchEdges);
    DrawPiece(dst, source, sx + sw - r, sy + t, r, sh - t - b, W - r, t, r, H - t - b, stretchEdges);
    // Centre.
    DrawPiece(dst, source, sx + l, sy + t, sw - l - r, sh - t - b, l, t, W - l - r, H - t - b, stretchCentre);

    *out = result.get();
    (*out)->AddRef();
    // The caller owns the reference added just above; the one held by result is released on
    // return.
    return S_OK;
}

HRESULT KestReadZoomLayout(IKBg* source, KestZoomLayout* out, std::string* fault) {
    *out = KestZoomLayout();
    IKCDBNode* node = source != nullptr ? source->GetInfo() : nullptr;
    if (node == nullptr) return E_FAIL;
    RECT zoom;
    // The zero borders left by the reset make corners and edges empty in KestBuildFrameBg, so the
    // centre piece alone covers the result.
    if (!KestDescRect(node, "LayerInfo/%zoom/0/rect", &zoom)) return S_OK;

    int32_t pictureW = 0, pictureH = 0;
    source->QuerySize(&pictureW, &pictureH);
    int64_t dw = KestDescLong(node, "PgxInfo/width");
    int64_t dh = KestDescLong(node, "PgxInfo/height");
    if (dw == 0) dw = pictureW;
    if (dh == 0) dh = pictureH;
    // These tests keep all four borders from being negative, which KestBuildFrameBg requires.
    // Equal edges are allowed and give a centre without pixels.
    if (dw < 1 || dh < 1 || dw > pictureW || dh > pictureH || zoom.left < 0 || zoom.left > zoom.right ||
        zoom.right > dw || zoom.top < 0 || zoom.top > zoom.bottom || zoom.bottom > dh) {
        if (fault != nullptr) {
            *fault = "picture description: %zoom rectangle {" + std::to_string(zoom.left) + ", " +
                     std::to_string(zoom.top) + ", " + std::to_string(zoom.right) + ", " +
                     std::to_string(zoom.bottom) + "} is not inside its cell of " + std::to_string(dw) + " x " +
                     std::to_string(dh) + " in the picture of " + std::to_string(pictureW) + " x " +
                     std::to_string(pictureH);
        }
        return E_FAIL;
    }
    out->hasZoomLayer = true;
    out->border[0] = zoom.left;
    out->border[1] = zoom.top;
    // A cell 30 wide with a zoom rectangle from 8 to 20 gives a left border of 8 and a right
    // border of 10. The cast loses nothing, as the result lies between 0 and the picture's width.
    out->border[2] = static_cast<int32_t>(dw - zoom.right);
    out->border[3] = static_cast<int32_t>(dh - zoom.bottom);
    SplitOption(KestDescString(node, "LayerInfo/%zoom/0/option"), &out->stretchEdges, &out->stretchCentre);
    return S_OK;
}

HRESULT KestBuildZoomBg(IKBg* source, const RECT* sourceRect, int32_t width, int32_t height, IKBg** out) {
    KestZoomLayout layout;
    std::string fault;
    if (FAILED(KestReadZoomLayout(source, &layout, &fault))) {
        // Only a rectangle that fails its checks sets the text, so a missing source or description
        // fails without a log entry.
        if (!fault.empty()) KestSystemLog().Print(fault);
        return E_FAIL;
    }
    return KestBuildFrameBg(source, sourceRect, width, height, layout.border[0], layout.border[1], layout.border[2],
                            layout.border[3], layout.stretchEdges, layout.stretchCentre, out);
}

ref_ptr<IKBg> KestCreateBgFromParts(IKBg* parts, const RECT* area, int32_t width, int32_t height) {
    IKBg* built = nullptr;
    ref_ptr<IKBg> out;
    // The reference that KestBuildFrameBg added for its caller passes to out here, so no further
    // AddRef is needed.
    if (SUCCEEDED(KestBuildZoomBg(parts, area, width, height, &built))) out.attach(built);
    return out;
}
