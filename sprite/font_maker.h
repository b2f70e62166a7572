// KestFontMaker: the font maker of sprite/font.h. It keeps font sets (an identifier bound to a
// font and a style, each registration with the next 16-bit index), renders a character of a
// font set into a finished glyph picture (shadow, second shadow, edge, fill, blur) and keeps
// rendered glyphs in an integer-keyed interface cache under (code << 16) | set index, at most
// 1000 glyphs that nobody else holds.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/ifcash.h"
#include "core/object.h"
#include "sprite/font.h"

class IKBg;
class KestGlyphComposeTable;

// One rendered glyph in the cache.
class IKFontMakerCashData : public IUnknown {
public:
    // Stores the picture (held), the glyph rectangle and the metrics.
    virtual HRESULT Set(IKBg* picture, const RECT* glyphRect, const KestGlyphMetrics* metrics) = 0;
    // Copies them out, the picture as a new reference.
    virtual HRESULT Get(IKBg** picture, RECT* glyphRect, KestGlyphMetrics* metrics) = 0;
    virtual ~IKFontMakerCashData() {}
};

class KestFontMakerCashData : public KestUnknown<IKFontMakerCashData> {
public:
    HRESULT Set(IKBg* picture, const RECT* glyphRect, const KestGlyphMetrics* metrics) override;
    HRESULT Get(IKBg** picture, RECT* glyphRect, KestGlyphMetrics* metrics) override;

private:
    ref_ptr<IKBg> picture_;
    RECT rect_{0, 0, 0, 0};
    KestGlyphMetrics metrics_;
};

// The margins a style adds around a glyph: left, top, right, bottom.
struct KestGlyphMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
KestGlyphMargins KestStyleMargins(const KestFontStyle& style);

// The edge mask of a W x H glyph picture for the edge size `reach` (< 1: the glyph's alpha):
// (W + 2e) x (H + 2e) bytes, e = `widen`, each the union of the glyph alpha over the glyph
// pixels from (x - 2 * reach, y - 2 * reach) to (x, y).
std::vector<uint8_t> KestEdgeMask(IKBg* glyph, int32_t widen, int32_t reach);
// The same mask, one byte at a time: the reference the fast form is tested against.
std::vector<uint8_t> KestEdgeMaskReference(IKBg* glyph, int32_t widen, int32_t reach);

class KestFontMaker : public KestUnknown<IKFontMaker> {
public:
    KestFontMaker();
    ~KestFontMaker() override;

    HRESULT RegisterFontSet(const GUID& id, IKFont* font, const KestFontStyle* style) override;
    HRESULT UnregisterFontSet(const GUID& id) override;
    HRESULT GetFontSet(const GUID& id, IKFont** font, KestFontStyle* style) override;
    HRESULT ClearCache() override;
    HRESULT SetCacheLimit(uint32_t limit) override;
    uint32_t GetCacheLimit() override;
    HRESULT RenderChar(uint16_t code, IKFont* font, const KestFontStyle* style, IKBg** picture, RECT* glyphRect,
                       KestGlyphMetrics* metrics) override;
    HRESULT GetFont(uint16_t code, const GUID& fontSet, IKBg** picture, RECT* glyphRect,
                    KestGlyphMetrics* metrics) override;
    HRESULT RenderGlyph(IKBg* glyph, const KestFontStyle* style, IKBg** picture, RECT* glyphRect) override;
    HRESULT GetGlyphExtent(const SIZE* glyphSize, const KestFontStyle* style, RECT* result) override;

    // The glyph cache (tests); null when it could not be made.
    IKIfCash2* GetCache() const { return cache_.get(); }
    // Sets the next font-set index (tests of the 16-bit wrap).
    void SetNextIndex(uint16_t index) { next_ = index; }
    // Off: every style is painted part by part (tests compare the two ways).
    void SetComposeByTable(bool on) { composeByTable_ = on; }

private:
    struct FontSet {
        uint16_t index = 0;
        KestFontStyle style;
        ref_ptr<IKFont> font;
    };

    // The compose table of a style that has one (sprite/glyph_compose.h), else null.
    KestGlyphComposeTable* ComposeTable(const KestFontStyle& style);

    ref_ptr<IKIfCash2> cache_;
    bool composeByTable_ = true;
    std::vector<std::unique_ptr<KestGlyphComposeTable>> composeTables_;
    uint16_t next_ = 0;
    std::unordered_map<KestGUID, FontSet> sets_;
};
