// Drawing dialogs over their owner's frame: the dialog font and its base units, glyphs from
// the platform's system fonts, the frame with caption and close box, labels, edits with caret
// and composition, push buttons.
#include <algorithm>

#include "platform/dialog_internal.h"
#include "platform/text.h"

namespace kp::detail {

namespace {

constexpr uint32_t kBorder = 0xFF6E6E6E;
constexpr uint32_t kCaption = 0xFF2B579A;
constexpr uint32_t kCaptionText = 0xFFFFFFFF;
constexpr uint32_t kFace = 0xFFF0F0F0;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kGreyText = 0xFF8C8C8C;
constexpr uint32_t kEditFace = 0xFFFFFFFF;
constexpr uint32_t kEditBorder = 0xFF7A7A7A;
constexpr uint32_t kFocusBorder = 0xFF0078D7;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
constexpr uint32_t kButtonPressed = 0xFFCCE4F7;
constexpr uint32_t kButtonBorder = 0xFFADADAD;
constexpr uint32_t kDisabledFace = 0xFFCCCCCC;
constexpr uint32_t kDisabledBorder = 0xFFBFBFBF;
constexpr uint32_t kCloseFace = 0xFFC42B1C;

struct Canvas {
    uint32_t* px;
    int32_t width, height;
    RECT clip;  // frame coordinates
};

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void Fill(Canvas& c, RECT r, uint32_t colour) {
    r = Intersect(r, c.clip);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        std::fill(c.px + static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(r.left),
                  c.px + static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(r.right), colour);
    }
}

void Frame(Canvas& c, const RECT& r, uint32_t colour, int32_t thickness) {
    Fill(c, RECT{r.left, r.top, r.right, r.top + thickness}, colour);
    Fill(c, RECT{r.left, r.bottom - thickness, r.right, r.bottom}, colour);
    Fill(c, RECT{r.left, r.top, r.left + thickness, r.bottom}, colour);
    Fill(c, RECT{r.right - thickness, r.top, r.right, r.bottom}, colour);
}

void Dot(Canvas& c, int32_t x, int32_t y, uint32_t colour) {
    if (x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom) {
        c.px[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)] = colour;
    }
}

uint32_t CodeAt(const std::string& s, size_t i, size_t n) {
    return n == 2 ? (static_cast<uint32_t>(static_cast<uint8_t>(s[i])) << 8) | static_cast<uint8_t>(s[i + 1])
                  : static_cast<uint8_t>(s[i]);
}

// Draws text with its pen starting at x on the baseline; returns the pen's end. With
// underline, a line one pixel below the baseline spans the text.
int32_t DrawText(Canvas& c, KpDialogData& d, int32_t x, int32_t baseline, const std::string& s, uint32_t colour,
                 bool underline = false) {
    const int32_t start = x;
    for (size_t i = 0; i < s.size();) {
        const size_t n = SjisCharLen(s, i);
        const KpDialogGlyph& g = DialogGlyph(d, CodeAt(s, i, n));
        for (int32_t gy = 0; gy < g.height; ++gy) {
            for (int32_t gx = 0; gx < g.width; ++gx) {
                if (g.mask[static_cast<size_t>(gy * g.width + gx)]) Dot(c, x + g.left + gx, baseline - g.top + gy, colour);
            }
        }
        x += g.advance;
        i += n;
    }
    if (underline) Fill(c, RECT{start, baseline + 1, x, baseline + 2}, colour);
    return x;
}

RECT Offset(const RECT& r, int32_t dx, int32_t dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void DrawEdit(Canvas& c, KpDialogData& d, const KpDialogItem& e, bool focused, int32_t ox, int32_t oy) {
    const RECT r = Offset(e.rect, ox, oy);
    Fill(c, r, e.hwnd->enabled ? kEditFace : kFace);
    Frame(c, r, focused ? kFocusBorder : kEditBorder, 1);
    Canvas inner = c;
    inner.clip = Intersect(c.clip, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
    const int32_t baseline = r.top + (r.bottom - r.top - d.lineHeight) / 2 + d.ascent;
    int32_t pen = r.left + 3 - e.scroll;
    const size_t caret = static_cast<size_t>(std::clamp<int32_t>(e.caret, 0, static_cast<int32_t>(e.text.size())));
    pen = DrawText(inner, d, pen, baseline, e.text.substr(0, caret), e.hwnd->enabled ? kText : kGreyText);
    if (focused && !e.composition.empty()) pen = DrawText(inner, d, pen, baseline, e.composition, kText, true);
    const int32_t caretX = pen;
    DrawText(inner, d, pen, baseline, e.text.substr(caret), e.hwnd->enabled ? kText : kGreyText);
    if (focused) Fill(inner, RECT{caretX, baseline - d.ascent, caretX + 1, baseline - d.ascent + d.lineHeight}, kText);
}

void DrawButton(Canvas& c, KpDialogData& d, const KpDialogItem& b, bool focused, int32_t ox, int32_t oy) {
    const RECT r = Offset(b.rect, ox, oy);
    const bool enabled = b.hwnd->enabled;
    Fill(c, r, !enabled ? kDisabledFace : b.pressed ? kButtonPressed : kButtonFace);
    const bool strong = enabled && (focused || (b.style & 0xF) == BS_DEFPUSHBUTTON);
    Frame(c, r, !enabled ? kDisabledBorder : strong ? kFocusBorder : kButtonBorder, focused && enabled ? 2 : 1);
    const int32_t width = DialogTextWidth(d, b.text, 0, b.text.size());
    const int32_t baseline = r.top + (r.bottom - r.top - d.lineHeight) / 2 + d.ascent;
    Canvas inner = c;
    inner.clip = Intersect(c.clip, r);
    DrawText(inner, d, r.left + (r.right - r.left - width) / 2, baseline, b.text, enabled ? kText : kGreyText);
}

// The whole dialog into the canvas; (ox, oy) is its client origin in frame coordinates.
void DrawDialog(Canvas& c, KpWindowObject& w, int32_t ox, int32_t oy) {
    KpDialogData& d = *w.dialog;
    const RECT outer{ox - kDialogInsets.left, oy - kDialogInsets.top, ox + (w.rect.right - w.rect.left) - kDialogInsets.left,
                     oy + (w.rect.bottom - w.rect.top) - kDialogInsets.top};
    Fill(c, outer, kCaption);
    Frame(c, outer, kBorder, 1);
    Fill(c, RECT{ox, oy, outer.right - kDialogInsets.right, outer.bottom - kDialogInsets.bottom}, kFace);
    Canvas caption = c;
    const RECT box = Offset(DialogCloseBox(w), ox, oy);
    caption.clip = Intersect(c.clip, RECT{outer.left + 1, outer.top + 1, box.left - 2, oy});
    DrawText(caption, d, outer.left + 8, outer.top + (kDialogInsets.top - d.lineHeight) / 2 + d.ascent, w.title, kCaptionText);
    if (d.closePressed) Fill(c, box, kCloseFace);
    const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (int32_t k = -4; k <= 4; ++k) {
        Dot(c, cx + k, cy + k, kCaptionText);
        Dot(c, cx + k, cy - k, kCaptionText);
    }
    const bool front = DialogOf(St().foreground) == &d;
    for (size_t i = 0; i < d.items.size(); ++i) {
        const KpDialogItem& item = d.items[i];
        const bool focused = front && static_cast<int32_t>(i) == d.focus;
        switch (item.itemClass) {
        case DialogItemClass::Static: {
            Canvas inner = c;
            inner.clip = Intersect(c.clip, Offset(RECT{item.rect.left, item.rect.top, item.rect.right + d.base.cx * 2,
                                                       item.rect.bottom + 4}, ox, oy));
            DrawText(inner, d, item.rect.left + ox, item.rect.top + oy + d.ascent, item.text, kText);
            break;
        }
        case DialogItemClass::Edit: DrawEdit(c, d, item, focused, ox, oy); break;
        case DialogItemClass::Button: DrawButton(c, d, item, focused, ox, oy); break;
        }
    }
}

}  // namespace

void OpenDialogFont(KpDialogData& d, const DialogTemplate& t) {
    LOGFONT lf{};
    // Points at 96 pixels per inch, as a character (em) height.
    lf.lfHeight = -((std::clamp(t.pointSize, 1, 72) * 96 + 36) / 72);
    lf.lfWeight = t.weight;
    lf.lfCharSet = t.charSet;
    CopyFaceName(lf.lfFaceName, t.faceName.c_str());
    d.font = CreateFontIndirect(&lf);
    if (d.font) d.dc = CreateCompatibleDC(nullptr);
    if (!d.dc) return;
    SelectObject(d.dc, d.font);
    TEXTMETRIC tm{};
    if (!GetTextMetrics(d.dc, &tm)) return;
    d.ascent = tm.tmAscent;
    d.lineHeight = tm.tmHeight;
    // The base units: the average width of the Latin letters, and the font's height.
    int32_t sum = 0;
    for (char ch = 'A'; ch <= 'Z'; ++ch) sum += DialogGlyph(d, static_cast<uint8_t>(ch)).advance;
    for (char ch = 'a'; ch <= 'z'; ++ch) sum += DialogGlyph(d, static_cast<uint8_t>(ch)).advance;
    d.base = SIZE{std::max(1, (sum + 26) / 52), std::max(1, static_cast<int32_t>(tm.tmHeight))};
}

const KpDialogGlyph& DialogGlyph(KpDialogData& d, uint32_t code) {
    auto found = d.glyphs.find(code);
    if (found != d.glyphs.end()) return found->second;
    KpDialogGlyph g;
    g.advance = code > 0xFF ? d.base.cx * 2 : d.base.cx;
    if (d.dc) {
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS gm{};
        uint32_t size = GetGlyphOutline(d.dc, code, GGO_BITMAP, &gm, 0, nullptr, &identity);
        if (size == GDI_ERROR && code != 0x8145) {
            // A character the face lacks shows as the code page's default character.
            size = GetGlyphOutline(d.dc, 0x8145, GGO_BITMAP, &gm, 0, nullptr, &identity);
        }
        if (size != GDI_ERROR) {
            g.advance = gm.gmCellIncX;
            std::vector<uint8_t> bits(size);
            const uint32_t got = size > 0 ? GetGlyphOutline(d.dc, code, GGO_BITMAP, &gm, size, bits.data(), &identity) : 0;
            if (size > 0 && got == GDI_ERROR) GetGlyphOutline(d.dc, 0x8145, GGO_BITMAP, &gm, size, bits.data(), &identity);
            g.width = static_cast<int32_t>(gm.gmBlackBoxX);
            g.height = static_cast<int32_t>(gm.gmBlackBoxY);
            g.left = gm.gmptGlyphOrigin.x;
            g.top = gm.gmptGlyphOrigin.y;
            const uint32_t pitch = ((gm.gmBlackBoxX + 31) / 32) * 4;
            if (size == 0 || static_cast<uint64_t>(pitch) * gm.gmBlackBoxY > size) {
                g.width = g.height = 0;
            } else {
                g.mask.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
                for (int32_t y = 0; y < g.height; ++y) {
                    for (int32_t x = 0; x < g.width; ++x) {
                        g.mask[static_cast<size_t>(y * g.width + x)] =
                            (bits[static_cast<size_t>(y) * pitch + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
                    }
                }
            }
        }
    }
    return d.glyphs.emplace(code, std::move(g)).first->second;
}

int32_t DialogTextWidth(KpDialogData& d, const std::string& s, size_t from, size_t to) {
    int32_t width = 0;
    to = std::min(to, s.size());
    for (size_t i = from; i < to;) {
        const size_t n = SjisCharLen(s, i);
        width += DialogGlyph(d, CodeAt(s, i, n)).advance;
        i += n;
    }
    return width;
}

void ScrollEditToCaret(KpDialogData& d, KpDialogItem& e) {
    const int32_t inner = std::max(1, (e.rect.right - e.rect.left) - 6);
    const size_t caret = static_cast<size_t>(std::clamp<int32_t>(e.caret, 0, static_cast<int32_t>(e.text.size())));
    const int32_t caretX = DialogTextWidth(d, e.text, 0, caret) + DialogTextWidth(d, e.composition, 0, e.composition.size());
    if (caretX - e.scroll > inner - 1) e.scroll = caretX - inner + 1;
    if (caretX < e.scroll) e.scroll = caretX;
    if (DialogTextWidth(d, e.text, 0, e.text.size()) < inner) e.scroll = 0;
}

RECT DrawOverlayDialogs(KpWindowObject& owner, uint32_t* frame, int32_t width, int32_t height) {
    RECT touched{0, 0, 0, 0};
    const POINT origin = ClientOrigin(owner);
    for (KpWindowObject* w : OverlayDialogs(owner)) {
        const int32_t ox = w->rect.left - origin.x + kDialogInsets.left;
        const int32_t oy = w->rect.top - origin.y + kDialogInsets.top;
        const RECT outer = Intersect(RECT{w->rect.left - origin.x, w->rect.top - origin.y, w->rect.right - origin.x,
                                          w->rect.bottom - origin.y},
                                     RECT{0, 0, width, height});
        if (outer.right <= outer.left || outer.bottom <= outer.top) continue;
        Canvas c{frame, width, height, outer};
        DrawDialog(c, *w, ox, oy);
        if (touched.right <= touched.left) {
            touched = outer;
        } else {
            touched = RECT{std::min(touched.left, outer.left), std::min(touched.top, outer.top),
                           std::max(touched.right, outer.right), std::max(touched.bottom, outer.bottom)};
        }
    }
    return touched;
}

}  // namespace kp::detail
