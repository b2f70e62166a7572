// Glyph sources and the font maker.
//
// IKFont turns a character code (a single byte, or lead byte x 256 + trail byte of CP932)
// into a glyph: an 8-bit coverage mask or a white picture with the coverage as alpha, with
// its metrics. A font takes its glyphs from a picture bound to the code, a pre-rendered ".ft"
// glyph file, or the system's glyph outlines. Fonts are created by class identifier
// (CLSID_KestFont).
//
// IKFontMaker turns a character and a named style (a font set: identifier, font, style) into
// a finished glyph picture with shadows, edge, fill colours and blur, cached per font set. One
// font maker exists (CLSID_KestFontMaker), published under IID_KestFontMakerInstance and
// IID_KestFontMakerTextInstance.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKBg;
class IKBuffer;
class IKStream;
namespace kp {
struct LOGFONT;  // the system font description (platform font family)
}

// Metrics of one glyph, in pixels.
struct KestGlyphMetrics {
    int16_t advance = 0;     // advance width; also the width of the mask and the picture
    int16_t height = 0;      // height of the mask and the picture (the font's cell height)
    int16_t ascent = 0;      // top of the cell to the baseline
    int16_t bearing = 0;     // glyph origin to the left of the black box
    int16_t blackWidth = 0;  // width of the black box
};

// One colour of a text style, stored as the bytes R, G, B, A.
struct KestFontColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

// Flag bits of KestFontStyle::flags.
constexpr uint32_t KEST_FONTSTYLE_FILL = 0x1;
constexpr uint32_t KEST_FONTSTYLE_FILL2 = 0x2;
constexpr uint32_t KEST_FONTSTYLE_SHADOW = 0x10;
constexpr uint32_t KEST_FONTSTYLE_SHADOW2 = 0x20;
constexpr uint32_t KEST_FONTSTYLE_SECOND_SHADOW = 0x100;
constexpr uint32_t KEST_FONTSTYLE_SECOND_SHADOW2 = 0x200;
constexpr uint32_t KEST_FONTSTYLE_EDGE = 0x1000;
constexpr uint32_t KEST_FONTSTYLE_EDGE2 = 0x2000;
constexpr uint32_t KEST_FONTSTYLE_BLUR = 0x10000;
constexpr uint32_t KEST_FONTSTYLE_OWN_COLOURS = 0x10000000;

// The text style of a font set. A "2" colour is the last row of a vertical gradient whose
// first row has the first colour; it is used only when its flag bit is set. Every field
// starts at zero.
struct KestFontStyle {
    uint32_t flags = 0;
    KestFontColor fill;
    KestFontColor fill2;
    int32_t shadowX = 0;
    int32_t shadowY = 0;
    KestFontColor shadow;
    KestFontColor shadow2;
    int32_t secondShadowX = 0;
    int32_t secondShadowY = 0;
    KestFontColor secondShadow;
    KestFontColor secondShadow2;
    int32_t edgeSize = 0;
    KestFontColor edge;
    KestFontColor edge2;
    int32_t blurX = 0;
    int32_t blurY = 0;
};

class IKFont : public IUnknown {
public:
    // A system font of `height` pixels (face null: "ＭＳ ゴシック") rendered `oversampling`
    // times larger and reduced to coverage. Returns 0.
    virtual HRESULT Create(int32_t height, const char* face, int32_t oversampling) = 0;
    virtual HRESULT CreateIndirect(int32_t height, const kp::LOGFONT* font, int32_t oversampling) = 0;
    // Reads a ".ft" glyph file; 0 or E_FAIL (the font is then reset).
    virtual HRESULT LoadFromStream(IKStream* stream) = 0;
    virtual HRESULT LoadFromFile(const char* path) = 0;
    virtual HRESULT Reset() = 0;
    // {cell width, cell height}; {0, 0} for a font loaded from a file.
    virtual const SIZE* GetCellSize() = 0;
    virtual bool CanRenderChar(uint16_t code) = 0;
    virtual bool IsSystemFont() = 0;
    virtual const char* GetFaceName() = 0;
    // Binds a picture (held) and its metrics to a code; a null picture removes the binding.
    virtual HRESULT SetCharPicture(uint16_t code, IKBg* picture, const KestGlyphMetrics* metrics) = 0;
    // Writes a ".ft" file; 1 when written, E_FAIL otherwise.
    virtual HRESULT SaveToFile(const char* path, int32_t mode) = 0;
    virtual HRESULT GetGlyphPicture(uint16_t code, IKBg** picture, KestGlyphMetrics* metrics) = 0;
    virtual HRESULT GetGlyphMask(uint16_t code, IKBuffer** mask, KestGlyphMetrics* metrics) = 0;
    virtual ~IKFont() {}
};

class IKFontMaker : public IUnknown {
public:
    // Adds or replaces the font set `id` with a reference to the font and a copy of the style;
    // every registration takes the next index. Returns 0.
    virtual HRESULT RegisterFontSet(const GUID& id, IKFont* font, const KestFontStyle* style) = 0;
    virtual HRESULT UnregisterFontSet(const GUID& id) = 0;
    // The font (a new reference) and the style of a font set; E_FAIL when unknown.
    virtual HRESULT GetFontSet(const GUID& id, IKFont** font, KestFontStyle* style) = 0;
    virtual HRESULT ClearCache() = 0;
    virtual HRESULT SetCacheLimit(uint32_t limit) = 0;
    virtual uint32_t GetCacheLimit() = 0;
    // Renders a character with a font and a style, without the cache.
    virtual HRESULT RenderChar(uint16_t code, IKFont* font, const KestFontStyle* style, IKBg** picture,
                               RECT* glyphRect, KestGlyphMetrics* metrics) = 0;
    // The cached glyph picture of a character in a font set.
    virtual HRESULT GetFont(uint16_t code, const GUID& fontSet, IKBg** picture, RECT* glyphRect,
                            KestGlyphMetrics* metrics) = 0;
    // Draws a glyph picture with a style into a new picture.
    virtual HRESULT RenderGlyph(IKBg* glyph, const KestFontStyle* style, IKBg** picture, RECT* glyphRect) = 0;
    virtual ~IKFontMaker() {}
    // The margins a style adds around a glyph of the given size: {left, top, width + right,
    // height + bottom}. Returns 0.
    virtual HRESULT GetGlyphExtent(const SIZE* glyphSize, const KestFontStyle* style, RECT* result) = 0;
};
