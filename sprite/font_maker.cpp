// KestFontMaker: font sets, the glyph cache and the character requests. The drawing of a
// glyph with its style is in font_render.cpp.
#include "sprite/font_maker.h"

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "platform/text.h"
#include "render/bg.h"
#include "sprite/glyph_compose.h"

namespace {

// Keeps named font sets and serves styled glyph pictures through a cache. GetFont finds the set,
// joins the character code and the set's index into a key, and returns the cached entry or renders
// and stores a new one. RenderChar takes the bare glyph from the font and passes it to
// RenderGlyph, or works out just the extent when no picture is wanted. Without a cache object,
// requests are rendered afresh each time.
constexpr uint32_t kCacheLimit = 1000;
constexpr int32_t kCacheTag = 5;

}  // namespace

// A null rectangle or null metrics leaves the entry's earlier values in place.
HRESULT KestFontMakerCashData::Set(IKBg* picture, const RECT* glyphRect, const KestGlyphMetrics* metrics) {
    picture_ = picture;
    if (glyphRect) rect_ = *glyphRect;
    if (metrics) metrics_ = *metrics;
    return S_OK;
}

HRESULT KestFontMakerCashData::Get(IKBg** picture, RECT* glyphRect, KestGlyphMetrics* metrics) {
    if (picture) picture_.copy_to(picture);
    if (glyphRect) *glyphRect = rect_;
    if (metrics) *metrics = metrics_;
    return S_OK;
}

KestFontMaker::KestFontMaker() {
    // A failure here is not fatal. The null cache_ is tested wherever it is used, so glyphs still
    // render and GetCacheLimit reports 0.
    if (FAILED(KestCreateInstance<IKIfCash2>(CLSID_KestIfCash2, cache_)) || !cache_) {
        cache_.release();
        KestWarning().Print(kp::Lit("KestFontMaker::KestFontMaker　インターフェイスキャッシュの構築失敗"));
    }
    next_ = 0;
    if (cache_) cache_->SetLimit(kCacheLimit);
}

KestFontMaker::~KestFontMaker() {
    sets_.clear();
    cache_.release();
}

HRESULT KestFontMaker::RegisterFontSet(const GUID& id, IKFont* font, const KestFontStyle* style) {
    FontSet set;
    // Replacing a set under the same identifier also takes a new index, so glyphs cached with the
    // old font or style no longer match and the cache need not be searched for them.
    set.index = next_++;
    if (next_ == 0 && cache_) {
        // The indices start again: glyphs cached under the old ones would be found for new sets.
        const uint32_t limit = cache_->GetLimit();
        cache_->RemoveAll();
        cache_->SetLimit(limit);
    }
    if (style) set.style = *style;
    set.font = font;
    sets_[KestGUID(id)] = std::move(set);
    return S_OK;
}

// An unknown identifier also returns S_OK. Cached glyphs of the set are left alone: their index is
// not given out again until the counter restarts, and the cache is emptied then.
HRESULT KestFontMaker::UnregisterFontSet(const GUID& id) {
    sets_.erase(KestGUID(id));
    return S_OK;
}

HRESULT KestFontMaker::GetFontSet(const GUID& id, IKFont** font, KestFontStyle* style) {
    auto it = sets_.find(KestGUID(id));
    if (it == sets_.end()) return E_FAIL;
    if (font) {
        *font = nullptr;
        it->second.font.copy_to(font);
    }
    if (style) *style = it->second.style;
    return S_OK;
}

HRESULT KestFontMaker::ClearCache() { return cache_ ? cache_->RemoveAll() : S_OK; }

HRESULT KestFontMaker::SetCacheLimit(uint32_t limit) { return cache_ ? cache_->SetLimit(limit) : S_OK; }

uint32_t KestFontMaker::GetCacheLimit() { return cache_ ? cache_->GetLimit() : 0; }

HRESULT KestFontMaker::GetFont(uint16_t code, const GUID& fontSet, IKBg** picture, RECT* glyphRect,
                               KestGlyphMetrics* metrics) {
    auto it = sets_.find(KestGUID(fontSet));
    if (it == sets_.end()) return E_FAIL;
    const FontSet& set = it->second;
    if (!cache_) return RenderChar(code, set.font.get(), &set.style, picture, glyphRect, metrics);

    // Code 0x8140 in the set with index 3 gives 0x81400003. The index must fit in the low 16 bits
    // or it would run into the code.
    const uint32_t key = (uint32_t{code} << 16) | set.index;
    IUnknown* found = nullptr;
    if (SUCCEEDED(cache_->Lookup(key, &found)) && found) {
        ref_ptr<IKFontMakerCashData> entry;
        // Takes over the reference Lookup handed out. The cast relies on this cache holding
        // nothing but the entries GetFont adds below.
        entry.attach(static_cast<IKFontMakerCashData*>(found));
        return entry->Get(picture, glyphRect, metrics);
    }
    // Not cached, because an entry without a picture would later be found and returned as a
    // success to a caller who wants one.
    if (!picture) return RenderChar(code, set.font.get(), &set.style, nullptr, glyphRect, metrics);

    IKBg* rendered = nullptr;
    // Rendering goes into locals because the entry needs rectangle and metrics even when the
    // caller passes null for them. It also leaves the caller's outputs untouched if a later step
    // fails.
    RECT rect{0, 0, 0, 0};
    KestGlyphMetrics glyph;
    const HRESULT hr = RenderChar(code, set.font.get(), &set.style, &rendered, &rect, &glyph);
    if (FAILED(hr)) return hr;
    ref_ptr<IKBg> held;
    held.attach(rendered);
    ref_ptr<IKFontMakerCashData> entry(new KestFontMakerCashData());
    entry->Set(held.get(), &rect, &glyph);
    if (FAILED(cache_->Add(key, entry.get(), 1, kCacheTag))) {
        KestWarning().Print(kp::Lit("KestFontMaker::GetFont キャッシュ登録エラー"));
        return E_FAIL;
    }
    held.copy_to(picture);
    if (glyphRect) *glyphRect = rect;
    if (metrics) *metrics = glyph;
    return S_OK;
}

HRESULT KestFontMaker::RenderChar(uint16_t code, IKFont* font, const KestFontStyle* style, IKBg** picture,
                                  RECT* glyphRect, KestGlyphMetrics* metrics) {
    // RegisterFontSet accepts a null font, so a request for such a set ends here.
    if (!font || !style) return E_FAIL;
    if (picture) {
        IKBg* raw = nullptr;
        if (FAILED(font->GetGlyphPicture(code, &raw, metrics)) || !raw) {
            if (raw) raw->Release();
            return E_FAIL;
        }
        ref_ptr<IKBg> glyph;
        glyph.attach(raw);
        return RenderGlyph(glyph.get(), style, picture, glyphRect);
    }
    KestGlyphMetrics local;
    // Asks for metrics alone, which spares drawing the glyph. Advance and height are the size its
    // picture would have, so the style's margins can be worked out from them.
    if (FAILED(font->GetGlyphPicture(code, nullptr, &local))) return E_FAIL;
    const SIZE size{local.advance, local.height};
    GetGlyphExtent(&size, style, glyphRect);
    if (metrics) *metrics = local;
    return S_OK;
}
