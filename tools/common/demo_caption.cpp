// The demo pictures' captions (see demo_caption.h).
#include "tools/common/demo_caption.h"

#include <algorithm>
#include <vector>

#include "data/buffer.h"
#include "platform/font.h"
#include "platform/text.h"
#include "sprite/kest_font.h"

namespace {

// The face every caption is drawn in, and the family fontconfig must resolve it to: a
// fallback face would draw other glyphs, so other bytes.
const char* const kFamily = "IPAPGothic";

// The text's lines as code-page 932 strings; false when a character has no such form.
bool SjisLines(const std::string& utf8, std::vector<std::string>& lines) {
    // Splits before converting, so each line can be measured and placed alone. An empty text gives
    // one empty line, and a trailing newline adds an empty last line.
    lines.clear();
    size_t from = 0;
    while (true) {
        const size_t end = utf8.find('\n', from);
        std::string line;
        if (!kp::Utf8ToSjis(utf8.substr(from, end == std::string::npos ? std::string::npos : end - from), line)) return false;
        lines.push_back(line);
        if (end == std::string::npos) return true;
        from = end + 1;
    }
}

// Packs the character of n bytes at i into one code, lead byte first: 0x82 0xA0 becomes 0x82A0.
// Going through unsigned char keeps a byte above 0x7F from being sign-extended into the high half.
uint16_t CodeAt(const std::string& sjis, size_t i, size_t n) {
    const auto b = [&](size_t k) { return static_cast<uint16_t>(static_cast<unsigned char>(sjis[k])); };
    return n == 2 ? static_cast<uint16_t>(b(i) << 8 | b(i + 1)) : b(i);
}

}  // namespace

KestDemoCaptions::KestDemoCaptions() = default;
KestDemoCaptions::~KestDemoCaptions() = default;

// Makes one font per height and keeps it. The returned pointer belongs to fonts_, so callers must
// not release it or use it after this object is gone.
KestFont* KestDemoCaptions::Font(int32_t height) {
    auto it = fonts_.find(height);
    if (it != fonts_.end()) return it->second.get();
    ref_ptr<KestFont> font(new KestFont());
    font->Create(height, kp::Lit("ＭＳ Ｐゴシック"), 4);
    if (!font->GetSystemFont() || kp::FontFamilyName(font->GetSystemFont()) != kFamily) font = nullptr;
    // A null is stored as well, so a height whose face was missing is not tried again.
    return (fonts_[height] = font).get();
}

// Tries one height as a sample. Other heights are made on first use, and a failure there shows up
// through Line and Check instead.
bool KestDemoCaptions::Ready(std::string& error) {
    if (Font(16) != nullptr) return true;
    error = std::string("no ") + kFamily + " face for the demo's captions: install " + KEST_DEMO_CAPTION_PACKAGE;
    return false;
}

// Adds up the glyph advances, asking for metrics without a mask. A missing face gives 0 and a
// glyph without metrics adds nothing; the failure is left for Line to record when the text is
// drawn.
int32_t KestDemoCaptions::LineWidth(const std::string& sjis, int32_t height) {
    KestFont* font = Font(height);
    if (font == nullptr) return 0;
    int32_t width = 0;
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = kp::SjisCharLen(sjis, i);
        KestGlyphMetrics m;
        if (SUCCEEDED(font->GetGlyphMask(CodeAt(sjis, i, n), nullptr, &m))) width += m.advance;
        i += n;
    }
    return width;
}

// Text that cannot be converted measures 0 here without setting failed_; the drawing methods
// report it.
int32_t KestDemoCaptions::Width(const std::string& utf8, int32_t height) {
    std::vector<std::string> lines;
    if (!SjisLines(utf8, lines)) return 0;
    int32_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, LineWidth(line, height));
    return widest;
}

// Counts newlines plus one, which matches the number of lines SjisLines yields: "a\nb" at height
// 18 gives 36.
int32_t KestDemoCaptions::Height(const std::string& utf8, int32_t height) {
    return static_cast<int32_t>(std::count(utf8.begin(), utf8.end(), '\n') + 1) * height;
}

// Draws one line from left to right, with x as the pen position. A failed glyph is skipped without
// moving the pen and the rest is still drawn; failed_ keeps just the first cause.
void KestDemoCaptions::Line(KestDemoPicture& picture, const std::string& sjis, int32_t x, int32_t y, int32_t height,
                            uint32_t colour) {
    KestFont* font = Font(height);
    if (font == nullptr) {
        if (failed_.empty()) failed_ = std::string("no ") + kFamily + " face: install " + KEST_DEMO_CAPTION_PACKAGE;
        return;
    }
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = kp::SjisCharLen(sjis, i);
        const uint16_t code = CodeAt(sjis, i, n);
        // Advanced before the branches below, so that their `continue` cannot loop on the same
        // character.
        i += n;
        // A space needs only its advance, so it never counts as a missing glyph for want of a
        // mask.
        if (code == ' ') {
            KestGlyphMetrics m;
            if (SUCCEEDED(font->GetGlyphMask(code, nullptr, &m))) x += m.advance;
            continue;
        }
        IKBuffer* raw = nullptr;
        KestGlyphMetrics m;
        if (FAILED(font->GetGlyphMask(code, &raw, &m)) || raw == nullptr) {
            if (raw) raw->Release();
            if (failed_.empty()) failed_ = "no glyph for the code " + std::to_string(code) + " in a caption";
            continue;
        }
        ref_ptr<IKBuffer> mask;
        // Takes over the reference GetGlyphMask handed out without adding another, so the mask is
        // released at the end of each turn.
        mask.attach(raw);
        const uint8_t* coverage = mask->GetData();
        // The mask is read as rows of m.advance bytes, one coverage byte per pixel; the size test
        // keeps the loops inside the buffer.
        if (coverage != nullptr && mask->GetSize() >= static_cast<uint32_t>(m.advance * m.height)) {
            for (int32_t row = 0; row < m.height; ++row)
                for (int32_t col = 0; col < m.advance; ++col)
                    picture.Blend(x + col, y + row, colour, coverage[static_cast<size_t>(row) * m.advance + col]);
        }
        x += m.advance;
    }
}

// The whole text is converted before anything is drawn, so one bad character leaves out the
// caption entirely, not just its line.
void KestDemoCaptions::Draw(KestDemoPicture& picture, const std::string& utf8, int32_t x, int32_t y, int32_t height,
                            uint32_t colour, uint32_t shadow) {
    std::vector<std::string> lines;
    if (!SjisLines(utf8, lines)) {
        if (failed_.empty()) failed_ = "the caption \"" + utf8 + "\" has a character without a CP932 form";
        return;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        const int32_t top = y + static_cast<int32_t>(l) * height;
        // The shadow goes first so that the line's own colour lies over it. A zero alpha byte
        // skips this pass.
        if ((shadow >> 24) != 0) Line(picture, lines[l], x + 1, top + 1, height, shadow);
        Line(picture, lines[l], x, top, height, colour);
    }
}

void KestDemoCaptions::Centred(KestDemoPicture& picture, const std::string& utf8, const KestDemoRect& r, int32_t height,
                               uint32_t colour, uint32_t shadow) {
    std::vector<std::string> lines;
    if (!SjisLines(utf8, lines)) {
        if (failed_.empty()) failed_ = "the caption \"" + utf8 + "\" has a character without a CP932 form";
        return;
    }
    const int32_t block = static_cast<int32_t>(lines.size()) * height;
    // In a rectangle 36 high, one line at height 18 starts 9 down. A block taller than the
    // rectangle starts above it, as nothing is clipped here.
    const int32_t top = r.top + (r.bottom - r.top - block) / 2;
    for (size_t l = 0; l < lines.size(); ++l) {
        const int32_t w = LineWidth(lines[l], height);
        const int32_t x = r.left + (r.right - r.left - w) / 2, y = top + static_cast<int32_t>(l) * height;
        if ((shadow >> 24) != 0) Line(picture, lines[l], x + 1, y + 1, height, shadow);
        Line(picture, lines[l], x, y, height, colour);
    }
}

// Shrinks by one pixel at a time on width alone. At 8 it stops and draws even if the text is still
// too wide, and a height already at or below 8 is used as given.
void KestDemoCaptions::Fitted(KestDemoPicture& picture, const std::string& utf8, const KestDemoRect& r, int32_t height,
                              int32_t margin, uint32_t colour, uint32_t shadow) {
    while (height > 8 && Width(utf8, height) > r.right - r.left - 2 * margin) --height;
    Centred(picture, utf8, r, height, colour, shadow);
}

void KestDemoCaptions::Readable(KestDemoPicture& picture, const std::string& utf8, const KestDemoRect& r, int32_t height,
                                int32_t smallest, int32_t margin, uint32_t colour, uint32_t shadow) {
    const auto fits = [&](int32_t h) {
        // A 90 by 36 rectangle with margin 4 leaves 82 by 28, so two lines need a height of 14 or
        // less.
        return Width(utf8, h) <= r.right - r.left - 2 * margin && Height(utf8, h) <= r.bottom - r.top - 2 * margin;
    };
    while (height > smallest && !fits(height)) --height;
    // The loop also ends on reaching `smallest`, so the fit has to be tested again.
    if (!fits(height)) {
        if (failed_.empty()) failed_ = "the caption \"" + utf8 + "\" does not fit its button at " + std::to_string(smallest) + " pixels";
        return;
    }
    Centred(picture, utf8, r, height, colour, shadow);
}

// Nothing clears failed_, so one call after all drawing covers every caption drawn with this
// object.
bool KestDemoCaptions::Check(std::string& error) const {
    if (failed_.empty()) return true;
    error = failed_;
    return false;
}

// A glyph failure is not returned here; it stays in `text` for the caller's Check.
KestDemoPicture KestDemoDigitStrip(KestDemoCaptions& text, int32_t w, int32_t h, uint32_t colour) {
    KestDemoPicture strip(10 * w, h, 0x00000000);
    strip.SetCells(10);
    for (int32_t d = 0; d < 10; ++d) {
        text.Centred(strip, std::string(1, static_cast<char>('0' + d)), {d * w, 0, (d + 1) * w, h}, h, colour, 0xC0000000);
    }
    return strip;
}

// Compares every digit's cell with the frame area at (x, y). An area reaching outside the frame
// gives -1 before any pixel is read.
int32_t KestDemoShownDigit(const KestDemoPicture& strip, const uint32_t* frame, int32_t frameW, int32_t frameH, int32_t x, int32_t y) {
    const int32_t w = strip.Width() / 10, h = strip.Height();
    if (x < 0 || y < 0 || x + w > frameW || y + h > frameH) return -1;
    // Starting `most` at 0 with a strict comparison means a cell without opaque pixels can never
    // win, and a tie keeps the lower digit.
    int32_t shown = -1, most = 0;
    for (int32_t d = 0; d < 10; ++d) {
        int32_t opaque = 0;
        bool all = true;
        for (int32_t dy = 0; dy < h && all; ++dy) {
            for (int32_t dx = 0; dx < w && all; ++dx) {
                const uint32_t p = strip.At(d * w + dx, dy);
                // Pixels below full alpha mix with whatever lies behind them, so their colour in
                // the frame cannot be predicted.
                if (p >> 24 != 0xFF) continue;
                ++opaque;
                // The mask drops the top byte, so only red, green and blue have to agree.
                all = ((frame[static_cast<size_t>(y + dy) * frameW + x + dx] ^ p) & 0xFFFFFF) == 0;
            }
        }
        // If two digits match with 30 and 45 opaque pixels, the one with 45 is taken.
        if (all && opaque > most) {
            shown = d;
            most = opaque;
        }
    }
    return shown;
}
