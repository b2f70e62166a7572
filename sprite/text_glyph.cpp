// KestTextSprite::RealizeBg and RealizeBgLayer: the glyph picture, rectangle and metrics of
// one character from the font maker, cached, or rendered uncached under a colour override.
//
// A glyph that the font set cannot draw is not fatal: one line goes to "log_system.txt" (once
// per font set and code in the process) and the font set's "・" is drawn instead; when that
// fails too, the character has zero metrics and no picture. Measuring and drawing take the
// same way, so the layout and the pictures agree.
#include <cinttypes>
#include <cstdio>
#include <set>
#include <utility>

#include "core/report.h"
#include "platform/text.h"
#include "render/bg.h"
#include "sprite/text_sprite.h"

namespace {

constexpr uint16_t kDefaultChar = 0x8145;  // "・", the code page's default character

void LogMissingGlyph(const GUID& set, uint32_t code) {
    static std::set<std::pair<std::string, uint32_t>> logged;
    char id[48];
    std::snprintf(id, sizeof(id), "{%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", set.Data1,
                  static_cast<unsigned>(set.Data2), static_cast<unsigned>(set.Data3), set.Data4[0], set.Data4[1],
                  set.Data4[2], set.Data4[3], set.Data4[4], set.Data4[5], set.Data4[6], set.Data4[7]);
    if (!logged.insert({id, code}).second) return;
    KestSystemLog().Printf("KestTextSprite: font set %s has no glyph for 0x%04" PRIX32, id, code);
}

void ClearOutputs(IKBg** picture, RECT* rect, KestGlyphMetrics* metrics) {
    if (picture != nullptr) *picture = nullptr;
    if (rect != nullptr) *rect = RECT{0, 0, 0, 0};
    if (metrics != nullptr) *metrics = KestGlyphMetrics{};
}

}  // namespace

HRESULT KestTextSprite::RealizeWith(charRecord* ch, const KestFontSetPair& pair, IKBg** picture, RECT* rect,
                                    KestGlyphMetrics* metrics) {
    const bool ruby = (ch->flags & KEST_TC_RUBY) != 0;
    const KestTextAttrib& a = *ch->attrib;
    const GUID& set = ruby ? pair.rubyFontSet.guid : pair.fontSet.guid;
    const uint32_t bit = ruby ? KEST_TEXTATTR_RUBY_COLOR : KEST_TEXTATTR_MAIN_COLOR;
    const auto code = static_cast<uint16_t>(ch->code);
    if (picture != nullptr) *picture = nullptr;

    if ((a.flags & bit) == 0) {
        if (SUCCEEDED(fontMaker_->GetFont(code, set, picture, rect, metrics))) return S_OK;
        ref_ptr<IKFont> font;
        KestFontStyle style;
        IKFont* raw = nullptr;
        if (FAILED(fontMaker_->GetFontSet(set, &raw, &style))) {
            KestFatal().Print(kp::Lit("KestTextSprite::RealizeBg 定義されていないフォントセットです(0)"));
        }
        if (raw != nullptr) font.attach(raw);
        LogMissingGlyph(set, ch->code);
        if (code != kDefaultChar && SUCCEEDED(fontMaker_->GetFont(kDefaultChar, set, picture, rect, metrics))) {
            return S_OK;
        }
        ClearOutputs(picture, rect, metrics);
        return S_OK;
    }

    ref_ptr<IKFont> font;
    KestFontStyle style;
    IKFont* raw = nullptr;
    if (FAILED(fontMaker_->GetFontSet(set, &raw, &style))) {
        KestFatal().Print(ruby ? kp::Lit("KestTextSprite::RealizeBg 定義されていないフォントセットです(2)")
                               : kp::Lit("KestTextSprite::RealizeBg 定義されていないフォントセットです(1)"));
    }
    if (raw != nullptr) font.attach(raw);
    style.fill = ruby ? a.rubyColor : a.mainColor;
    style.fill2 = ruby ? a.rubyColor2 : a.mainColor2;
    style.flags = (style.flags | KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_FILL2) & ~0xCu;
    if (SUCCEEDED(fontMaker_->RenderChar(code, font.get(), &style, picture, rect, metrics))) return S_OK;
    LogMissingGlyph(set, ch->code);
    if (picture != nullptr && *picture != nullptr) {
        (*picture)->Release();
        *picture = nullptr;
    }
    if (code != kDefaultChar &&
        SUCCEEDED(fontMaker_->RenderChar(kDefaultChar, font.get(), &style, picture, rect, metrics))) {
        return S_OK;
    }
    ClearOutputs(picture, rect, metrics);
    return S_OK;
}

HRESULT KestTextSprite::RealizeBg(charRecord* ch, IKBg** picture, RECT* rect, KestGlyphMetrics* metrics) {
    if (ch == nullptr || ch->attrib.get() == nullptr) return E_FAIL;
    return RealizeWith(ch, ch->attrib->main, picture, rect, metrics);
}

HRESULT KestTextSprite::RealizeBgLayer(charRecord* ch, IKBg** picture, RECT* rect, KestGlyphMetrics* metrics) {
    if (ch == nullptr || ch->attrib.get() == nullptr || !ch->attrib->hasLayer) return E_FAIL;
    return RealizeWith(ch, ch->attrib->layer, picture, rect, metrics);
}
