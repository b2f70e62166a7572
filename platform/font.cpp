// The glyph family over FreeType and fontconfig (see platform/font.h).
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/dc_font.h"
#include "platform/text.h"

// A created font: a FreeType face sized once by CreateFontIndirect, the metrics worked out at that
// size, and the last glyph rendered. The object owns the face, which DeleteObject releases, and it
// refuses to do so while selectedIn is above zero.
struct KpFontObject {
    FT_Face face = nullptr;
    std::string family;  // UTF-8
    kp::TEXTMETRIC metrics{};
    int32_t selectedIn = 0;  // contexts that hold it
    // The last glyph rendered: the engine asks for a glyph's size, then for its bitmap, and
    // rendering an oversampled outline is the costly step.
    uint32_t lastCode = 0;
    // False while a render is under way, so one that fails halfway cannot be taken for a finished
    // glyph.
    bool lastValid = false;
    kp::GLYPHMETRICS lastMetrics{};
    std::vector<uint8_t> lastBits;  // rows top first, DWORD-padded; empty for a blank glyph
};

namespace kp {
namespace {

int32_t g_liveFonts = 0;

// Held while faces are opened, sized, rendered and released, since they share one FreeType
// library. Library() relies on its caller holding it for the first-use setup.
std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

// The process's FreeType library, made on first use; null when FreeType cannot start.
FT_Library Library() {
    static FT_Library library = nullptr;
    // Remembers a failed start too, so FreeType is not started again on every call.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    return library;
}

// Folds only A to Z; other bytes, such as those of UTF-8 Japanese names, must be identical.
bool SameAsciiCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    // The loop stops at the end of the shorter string, so a mere prefix ends here with a zero
    // against a letter and is unequal.
    return *a == *b;
}

// Where a face is found: the file, and the index of the face within it, as one collection file can
// hold several.
struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;  // the family name as the font states it
};

// Asks fontconfig for an outline font of the family; true only when the font it answers
// carries that family name (fontconfig always answers something).
bool FindFamily(const std::string& family, FaceFile& out) {
    // Misses are kept as well as hits, so fontconfig is asked once per name and a font installed
    // later is not noticed while the process runs.
    static std::map<std::string, std::pair<bool, FaceFile>> cache;  // by the asked name
    auto hit = cache.find(family);
    if (hit != cache.end()) {
        out = hit->second.second;
        return hit->second.first;
    }
    bool found = false;
    FaceFile file;
    static const bool started = [] {
        if (!FcInit()) return false;
        // fontconfig keeps blocks that only FcFini lets go of.
        std::atexit([] { FcFini(); });
        return true;
    }();
    if (started) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // FcFontMatch expects both substitutions to have been made on the pattern: first the
        // user's configuration rules, then defaults for what is still unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcBool outline = FcFalse;
            FcChar8* path = nullptr;
            int index = 0;
            // Asking for an outline font is only a preference in the match, so the answer is
            // checked again here.
            if (FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
                FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                FcChar8* name = nullptr;
                // A font can carry several family names, for instance in different languages, and
                // any one of them may be the name asked for.
                for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
                    if (SameAsciiCase(reinterpret_cast<const char*>(name), family.c_str())) {
                        found = true;
                        // The strings belong to `match`, so they are copied before it is
                        // destroyed.
                        file.path = reinterpret_cast<const char*>(path);
                        file.index = index;
                        file.family = reinterpret_cast<const char*>(name);
                        break;
                    }
                }
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    cache.emplace(family, std::make_pair(found, file));
    out = file;
    return found;
}

// The family a face name (UTF-8) stands for: a mapped one, or the name itself when
// fontconfig finds it; empty for another name.
std::string KnownFamily(const std::string& name) {
    static const std::pair<const char*, const char*> kMapped[] = {
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
    };
    // A mapped name is returned without asking fontconfig whether its replacement is installed;
    // for these, CreateFontIndirect finds that out with its own FindFamily call.
    for (const auto& [from, to] : kMapped) {
        if (name == from) return to;
    }
    FaceFile file;
    if (!name.empty() && FindFamily(name, file)) return name;
    return std::string();
}

// The family a LOGFONT face name stands for.
std::string FamilyFor(const char* faceField) {
    // strnlen bounds the read, because a name that fills the whole field has no terminator.
    const std::string sjis(faceField, strnlen(faceField, LF_FACESIZE));
    std::string name;
    if (!SjisToUtf8(sjis, name)) return "IPAGothic";
    const std::string family = KnownFamily(name);
    // An unknown name falls back to IPAGothic rather than failing, as does one that cannot be
    // converted to UTF-8.
    return family.empty() ? "IPAGothic" : family;
}

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

// Sizes the face for lfHeight and fills the text metrics; false when the face cannot be
// sized.
bool SizeFace(KpFontObject* font, int32_t lfHeight) {
    FT_Face face = font->face;
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // Either table pointer is null when the font lacks the table, hence the checks below.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    double ascent = 0;
    double descent = 0;
    // The line height comes from the first source with a usable sum: the Windows ascent and
    // descent, then the horizontal header, then FreeType's own values. FreeType marks an absent
    // OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else if (hhea && hhea->Ascender - hhea->Descender > 0) {
        ascent = hhea->Ascender;
        // Here the descender is negative below the baseline, while usWinDescent above is positive,
        // so the sign is turned.
        descent = -hhea->Descender;
    } else {
        ascent = face->ascender;
        descent = -face->descender;
    }
    if (ascent + descent <= 0) return false;
    const double maxAdvance = hhea ? hhea->advance_Width_Max : face->max_advance_width;

    double scale = 0;
    int32_t cellHeight = 0;
    // A positive height is that of the whole cell, a negative one that of the em square. With 2048
    // units per em, ascent 1800 and descent 600, a height of 24 gives scale 0.01 and an em of
    // 20.48 pixels, while -20 gives an em of 20 and a cell of 23 (23.44 rounded). Zero is refused
    // by CreateFontIndirect.
    if (lfHeight > 0) {
        scale = lfHeight / (ascent + descent);
        cellHeight = lfHeight;
    } else {
        scale = -lfHeight / unitsPerEm;
        cellHeight = RoundToInt((ascent + descent) * scale);
    }
    const double em = unitsPerEm * scale;
    // FreeType takes sizes in 1/64 units, and at 72 dpi a point is one pixel, so an em of 20.48
    // becomes 1311. The size is kept at 1 or more.
    const FT_F26Dot6 em64 = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(em * 64)));
    if (FT_Set_Char_Size(face, 0, em64, 72, 72) != 0) return false;

    TEXTMETRIC& tm = font->metrics;
    tm = TEXTMETRIC{};
    tm.tmHeight = cellHeight;
    tm.tmAscent = RoundToInt(ascent * scale);
    // Taken as the remainder so that ascent and descent add up to tmHeight exactly. In the -20
    // example the ascent rounds to 18 and the descent is 5; rounding 5.86 by itself would give 6
    // and a sum of 24 in a cell of 23.
    tm.tmDescent = cellHeight - tm.tmAscent;
    tm.tmInternalLeading = cellHeight - RoundToInt(em);
    // Without a usable OS/2 average, half the widest advance stands in for it.
    tm.tmAveCharWidth = RoundToInt((os2 && os2->version != 0xFFFF ? os2->xAvgCharWidth : maxAdvance / 2) * scale);
    tm.tmMaxCharWidth = RoundToInt(maxAdvance * scale);
    tm.tmWeight = FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmPitchAndFamily = FF_MODERN;
    // A face that can draw kana serves the Japanese character set.
    tm.tmCharSet = FT_Get_Char_Index(face, 0x3042) != 0 ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    return true;
}

// A null matrix does not count as identity, so GetGlyphOutline refuses it.
bool IsIdentity(const MAT2* m) {
    return m && m->eM11.value == 1 && m->eM11.fract == 0 && m->eM12.value == 0 && m->eM12.fract == 0 &&
           m->eM21.value == 0 && m->eM21.fract == 0 && m->eM22.value == 1 && m->eM22.fract == 0;
}

}  // namespace

// Clears the whole field first, so the copy is zero-terminated and a null name leaves it empty.
void CopyFaceName(char (&field)[LF_FACESIZE], const char* face) {
    std::memset(field, 0, LF_FACESIZE);
    if (!face) return;
    size_t n = 0;
    const size_t len = std::strlen(face);
    while (n < len) {
        const size_t step = SjisCharLen(std::string_view(face, len), n);
        // Stops at whole characters: when one byte is left before the terminator, a two-byte
        // character is dropped rather than cut in half.
        if (n + step > LF_FACESIZE - 1) break;
        n += step;
    }
    std::memcpy(field, face, n);
}

// Returns null on any failure, after releasing what was built so far; only a finished font is
// counted as live.
HFONT CreateFontIndirect(const LOGFONT* desc) {
    if (!desc || desc->lfHeight == 0 || desc->lfHeight > kMaxFontHeight || desc->lfHeight < -kMaxFontHeight)
        return nullptr;
    FaceFile file;
    if (!FindFamily(FamilyFor(desc->lfFaceName), file)) return nullptr;
    std::lock_guard<std::mutex> guard(LibraryLock());
    FT_Library library = Library();
    if (!library) return nullptr;
    auto* font = new (std::nothrow) KpFontObject;
    if (!font) return nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &font->face) != 0) {
        delete font;
        return nullptr;
    }
    // Stores the name as the font itself spells it, which can differ in case from the one asked
    // for.
    font->family = file.family;
    if (!SizeFace(font, desc->lfHeight)) {
        FT_Done_Face(font->face);
        delete font;
        return nullptr;
    }
    ++g_liveFonts;
    return font;
}

// Moves the selection count from the old font to the new one. Selecting the font already held
// lowers and raises the same count, which leaves it unchanged, and a null font only deselects.
HFONT SelectObject(HDC dc, HFONT font) {
    if (!dc) return nullptr;
    HFONT old = KpDcSetFont(dc, font);
    if (old) --old->selectedIn;
    if (font) ++font->selectedIn;
    return old;
}

// Returns 0 for a null font or one still selected in a context; the caller must select another
// font there first.
BOOL DeleteObject(HFONT font) {
    if (!font || font->selectedIn > 0) return 0;
    {
        std::lock_guard<std::mutex> guard(LibraryLock());
        FT_Done_Face(font->face);
    }
    delete font;
    --g_liveFonts;
    return 1;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    KpFontObject* font = KpDcFont(dc);
    if (!font || !metrics) return 0;
    *metrics = font->metrics;
    return 1;
}

// Copies 1-bit rows into a buffer ordered top row first. `rows` must be at least 1, `outPitch` at
// least the row's bytes, and `out` must hold `outPitch` times `rows` bytes.
void CopyMonoRows(const uint8_t* bits, int32_t pitch, uint32_t width, uint32_t rows, uint8_t* out,
                  uint32_t outPitch) {
    const uint32_t rowBytes = (width + 7) / 8;
    const int64_t step = pitch;
    // A negative pitch means the bottom row comes first in memory. With pitch -4 and 3 rows, the
    // top row is at offset 8, and the loop then reads offsets 8, 4 and 0.
    const uint8_t* top = pitch >= 0 ? bits : bits + int64_t(rows - 1) * -step;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* dst = out + size_t(y) * outPitch;
        // The padding is mostly under 4 bytes: cleared by one store of the row's last 4 bytes
        // before the copy, rather than by a call per row.
        if (outPitch >= 4 && outPitch - rowBytes <= 4) {
            const uint32_t zero = 0;
            // This store can overlap the row's own bytes, so it must come before the copy. A
            // 10-pixel row has 2 bytes in a 4-byte pitch: all 4 are cleared, then the first 2 are
            // written.
            std::memcpy(dst + outPitch - 4, &zero, 4);
        } else {
            std::memset(dst + rowBytes, 0, outPitch - rowBytes);
        }
        std::memcpy(dst, top + int64_t(y) * step, rowBytes);
        // Bits past the width in the last byte are not part of the glyph.
        if (width % 8) dst[rowBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    }
}

namespace {

// Renders a glyph into the font's last-glyph record; false when the face cannot draw it.
bool RenderGlyph(KpFontObject* font, uint32_t code) {
    // The face keeps its size after creation, so the character code alone identifies the stored
    // glyph.
    if (font->lastValid && font->lastCode == code) return true;
    font->lastValid = false;
    const uint32_t ch = Cp932ToUnicode(code);
    if (ch == 0) return false;
    std::lock_guard<std::mutex> guard(LibraryLock());
    FT_Face face = font->face;
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    // Index 0 is the font's missing-glyph shape, which is reported as a failure rather than drawn.
    if (index == 0) return false;
    // The face's own hinting for a 1-bit target; outlines only.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    GLYPHMETRICS gm{};
    // The advance is in 1/64 pixel; adding 32 rounds it to the nearest pixel, so 672 (10.5 pixels)
    // gives 11.
    gm.gmCellIncX = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    font->lastBits.clear();
    // A blank glyph such as a space still succeeds: it keeps its advance and has no bits.
    const bool blank = slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours == 0;
    if (!blank) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width > 0 && bm.rows > 0) {
            // Rows are padded to whole 4-byte units: 10 pixels take 4 bytes, 33 take 8.
            const uint32_t outPitch = ((bm.width + 31) / 32) * 4;
            // Keeps the total within the 32-bit size that GetGlyphOutline returns.
            if (uint64_t(outPitch) * bm.rows > 0xFFFFFFFEu) return false;
            gm.gmBlackBoxX = bm.width;
            gm.gmBlackBoxY = bm.rows;
            gm.gmptGlyphOrigin = POINT{slot->bitmap_left, slot->bitmap_top};
            font->lastBits.resize(size_t(outPitch) * bm.rows);
            CopyMonoRows(bm.buffer, bm.pitch, bm.width, bm.rows, font->lastBits.data(), outPitch);
        }
    }
    font->lastMetrics = gm;
    font->lastCode = code;
    font->lastValid = true;
    return true;
}

}  // namespace

// Meant to be called twice: with no buffer or a zero size it returns the bytes needed, and with a
// buffer it also copies the bits, which RenderGlyph has kept from the first call. A blank glyph
// returns 0, which is not an error.
uint32_t GetGlyphOutline(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                         void* buffer, const MAT2* matrix) {
    KpFontObject* font = KpDcFont(dc);
    if (!font || format != GGO_BITMAP || !IsIdentity(matrix)) return GDI_ERROR;
    if (!RenderGlyph(font, code)) return GDI_ERROR;
    const uint32_t size = static_cast<uint32_t>(font->lastBits.size());
    if (size != 0 && bufferSize != 0 && buffer) {
        // A buffer that is too small fails before anything is written, the metrics included.
        if (bufferSize < size) return GDI_ERROR;
        std::memcpy(buffer, font->lastBits.data(), size);
    }
    if (metrics) *metrics = font->lastMetrics;
    return size;
}

// Passes the name through a LOGFONT field so that it is shortened just as it would be when
// creating a font. Unlike FamilyFor there is no fallback: a name that cannot be converted or found
// gives false.
bool IsKnownFaceName(const char* face) {
    LOGFONT font{};
    CopyFaceName(font.lfFaceName, face);
    std::string name;
    return SjisToUtf8(std::string(font.lfFaceName), name) && !KnownFamily(name).empty();
}

std::string FontFamilyName(HFONT font) { return font ? font->family : std::string(); }

int32_t LiveFontCount() { return g_liveFonts; }

}  // namespace kp

// Lowers the selection count without touching a context, for a selection that ends outside
// SelectObject. It must be called once per such selection, or DeleteObject would go on refusing
// the font.
void KpFontUnselected(KpFontObject* font) {
    if (font) --font->selectedIn;
}
