// KestRenderTextBg: marked-up text drawn into a picture of its own size (labels, text buttons).
#include "render/bg.h"
#include "sprite/text_sprite.h"

ref_ptr<IKBg> KestRenderTextBg(const char* text, int32_t margin, const GUID& fontSet, const GUID& rubyFontSet) {
    ref_ptr<KestTextSprite> sprite(new KestTextSprite());
    KestFontSetPair pair;
    pair.Set(fontSet, rubyFontSet, 0, 10);
    sprite->SetFont(pair);
    sprite->SetMargins(margin, margin, margin, margin);
    sprite->SetAutoSize(true, true);
    sprite->AddText(text);
    IKBg* raw = nullptr;
    ref_ptr<IKBg> out;
    if (SUCCEEDED(sprite->RenderToBg(&raw)) && raw != nullptr) out.attach(raw);
    return out;
}
