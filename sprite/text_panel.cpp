// The text-panel helpers (see text_panel.h): thin forwarders to KestTextSprite.
#include "sprite/text_panel.h"

#include <cstdarg>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "sprite/text_sprite.h"

namespace {

// Casts a panel back to the text sprite that does the work. The cast gives null both for a null
// panel and for another kind of sprite, and each helper below turns that into E_FAIL before it
// touches the sprite.
KestTextSprite* AsText(KestSprite* panel) { return dynamic_cast<KestTextSprite*>(panel); }

}  // namespace

ref_ptr<KestSprite> KestCreateTextPanel() {
    ref_ptr<IKFontMaker> maker;
    // The font maker is only asked for as a test; the reference is dropped on return and not
    // handed to the sprite.
    if (FAILED(KestQueryInstance<IKFontMaker>(IID_KestFontMakerTextInstance, maker)) || maker.get() == nullptr) {
        return {};
    }
    return ref_ptr<KestSprite>(new KestTextSprite());
}

HRESULT KestTextPanelSetAutoSize(KestSprite* panel, bool width, bool height) {
    KestTextSprite* text = AsText(panel);
    return text != nullptr ? text->SetAutoSize(width, height) : E_FAIL;
}

HRESULT KestTextPanelSetSize(KestSprite* panel, int32_t width, int32_t height) {
    KestTextSprite* text = AsText(panel);
    return text != nullptr ? text->SetSize(width, height) : E_FAIL;
}

HRESULT KestTextPanelAddText(KestSprite* panel, const char* text) {
    KestTextSprite* sprite = AsText(panel);
    return sprite != nullptr ? sprite->AddText(text) : E_FAIL;
}

HRESULT KestTextPanelAddTextF(KestSprite* panel, const char* format, ...) {
    KestTextSprite* sprite = AsText(panel);
    if (sprite == nullptr) return E_FAIL;
    std::va_list args;
    va_start(args, format);
    // The arguments are formatted in before the markup is read, so a "<#FF0000>" inside a %s
    // argument changes the colour instead of being printed.
    const std::string text = KestFormatMessageV(format, args);
    va_end(args);
    return sprite->AddText(text.c_str());
}

HRESULT KestTextPanelAddLineBreak(KestSprite* panel) {
    KestTextSprite* text = AsText(panel);
    return text != nullptr ? text->AddLineBreak() : E_FAIL;
}
