// The default font sets without an application (see default_fonts.h).
#include "tools/common/default_fonts.h"

#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/text.h"
#include "sprite/font.h"

// Creates a font maker and publishes it under two instance ids, then creates the two fonts and
// registers each with that maker as a font set. Each creation is checked for both a failed result
// and a null pointer before the object is used.
bool KestPublishDefaultFonts(std::string& error) {
    ref_ptr<IKFontMaker> maker;
    if (FAILED(KestCreateInstance<IKFontMaker>(CLSID_KestFontMaker, maker)) || maker.get() == nullptr) {
        error = "the font maker class is not available";
        return false;
    }
    KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
    KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
    ref_ptr<IKFont> text;
    ref_ptr<IKFont> ruby;
    // By this point the maker is already published, so a failure here returns false with both ids
    // still registered.
    if (FAILED(KestCreateInstance<IKFont>(CLSID_KestFont, text)) || text.get() == nullptr ||
        FAILED(KestCreateInstance<IKFont>(CLSID_KestFont, ruby)) || ruby.get() == nullptr) {
        error = "the font class is not available";
        return false;
    }
    const char* face = kp::Lit("ＭＳ Ｐゴシック");
    text->Create(16, face, 4);
    ruby->Create(10, face, 4);
    // Both sets are registered with this one style, so they differ only in font height.
    KestFontStyle style;
    style.flags = KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_FILL2 | KEST_FONTSTYLE_EDGE | KEST_FONTSTYLE_EDGE2;
    style.fill = style.fill2 = KestFontColor{0xFF, 0xFF, 0xFF, 0xFF};
    style.edgeSize = 1;
    style.edge = style.edge2 = KestFontColor{0, 0, 0, 0x7F};
    maker->RegisterFontSet(FONTSET_DefaultText, text.get(), &style);
    maker->RegisterFontSet(FONTSET_DefaultRuby, ruby.get(), &style);
    return true;
}
