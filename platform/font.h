// System fonts and glyph outlines: the part of a GDI-style font API that the engine's glyph
// font uses. A font is described by a LOGFONT (a CP932 face name and a height), created with
// CreateFontIndirect, selected into a memory device context, measured with GetTextMetrics and
// asked for one glyph at a time with GetGlyphOutline, which delivers the glyph as a 1-bit
// bitmap (rows top first, most significant bit first, each row padded to 4 bytes).
//
// Fonts are outline files read through FreeType and found through fontconfig; the same code
// serves both backends. The faces the engine names map to the IPA fonts:
//   "ＭＳ ゴシック" -> IPAGothic    "ＭＳ Ｐゴシック" -> IPAPGothic
//   "ＭＳ 明朝"     -> IPAMincho    "ＭＳ Ｐ明朝"     -> IPAPMincho
// Another name is asked of fontconfig and taken only when the outline font it answers has
// that family name (ASCII case ignored); else IPAGothic.
//
// Heights follow the original font mapper: a positive lfHeight is the cell height (the face's
// Windows ascent + descent), a negative one the character (em) height.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bitmap.h"
#include "platform/types.h"

struct KpFontObject;
using HFONT = KpFontObject*;

namespace kp {

constexpr int32_t LF_FACESIZE = 32;
constexpr int32_t FW_NORMAL = 400;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SHIFTJIS_CHARSET = 128;
constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t PROOF_QUALITY = 2;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t FF_MODERN = 0x30;

// The only glyph format delivered: 1 bit per pixel.
constexpr uint32_t GGO_BITMAP = 1;
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// The largest |lfHeight| a font is made for; larger requests make no font.
constexpr int32_t kMaxFontHeight = 16384;

struct LOGFONT {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];  // CP932, zero-terminated
};

struct TEXTMETRIC {
    int32_t tmHeight;
    int32_t tmAscent;
    int32_t tmDescent;
    int32_t tmInternalLeading;
    int32_t tmExternalLeading;
    int32_t tmAveCharWidth;
    int32_t tmMaxCharWidth;
    int32_t tmWeight;
    int32_t tmOverhang;
    int32_t tmDigitizedAspectX;
    int32_t tmDigitizedAspectY;
    uint8_t tmFirstChar;
    uint8_t tmLastChar;
    uint8_t tmDefaultChar;
    uint8_t tmBreakChar;
    uint8_t tmItalic;
    uint8_t tmUnderlined;
    uint8_t tmStruckOut;
    uint8_t tmPitchAndFamily;
    uint8_t tmCharSet;
};

struct GLYPHMETRICS {
    uint32_t gmBlackBoxX;   // bitmap width
    uint32_t gmBlackBoxY;   // bitmap rows
    POINT gmptGlyphOrigin;  // left of the black box, top of it (positive up from the baseline)
    int16_t gmCellIncX;     // advance, rounded to whole pixels
    int16_t gmCellIncY;
};

struct FIXED {
    uint16_t fract;
    int16_t value;
};
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

// Copies a face name into the 32-byte field: cut to 31 bytes at most, never between the lead
// and trail byte of a CP932 character, zero-terminated.
void CopyFaceName(char (&field)[LF_FACESIZE], const char* face);

// A font for the description, or null (no such height, no usable font file, FreeType failing).
HFONT CreateFontIndirect(const LOGFONT* font);
// Selects a font into a memory context; returns the font selected before (or null).
HFONT SelectObject(HDC dc, HFONT font);
// Deleting a font that a context still holds fails (returns false).
BOOL DeleteObject(HFONT font);
// The metrics of the context's font; false without one.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

// One glyph of the context's font. `code` is a CP932 code (a byte, or lead x 256 + trail).
// Only GGO_BITMAP and the identity matrix are accepted. With a null buffer or size 0 the
// answer is the bitmap's size in bytes (0 for a glyph without outline, such as a space) and
// the metrics are filled; otherwise the bitmap is written when the buffer is large enough
// and its size answered. GDI_ERROR (buffer untouched) for a code without a character, a
// character the face lacks, a short buffer or a context without a font.
uint32_t GetGlyphOutline(HDC dc, uint32_t code, uint32_t format, GLYPHMETRICS* metrics, uint32_t bufferSize,
                         void* buffer, const MAT2* matrix);

// The Unicode character of a CP932 code, 0 when the code has none (table built once).
uint32_t Cp932ToUnicode(uint32_t code);

// Copies a 1-bit bitmap of `rows` rows whose rows lie `pitch` bytes apart (negative: the rows
// run bottom-up from `bits`) into rows of `outPitch` bytes, top row first, zero-padded.
void CopyMonoRows(const uint8_t* bits, int32_t pitch, uint32_t width, uint32_t rows, uint8_t* out,
                  uint32_t outPitch);

// Tools: whether a face name (CP932, as a LOGFONT holds it) names a face of its own: one of
// the mapped names, or a family fontconfig finds. A font made for another name falls back to
// IPAGothic.
bool IsKnownFaceName(const char* face);
// Tests and tools: the family name (UTF-8) of the face a font uses; empty for null.
std::string FontFamilyName(HFONT font);
// Number of fonts alive (leak checks in tests).
int32_t LiveFontCount();

}  // namespace kp
