/*
 * Shows one digit as a cell of a picture on a child sprite. A new value picks its cell at once,
 * while the visible flag reaches the child only at the next OnFrame.
 */
#include "screens/digit_sprite.h"

#include "render/bg_mng.h"
#include "sprite/sprite_bg.h"

SimpleDigitSprite::SimpleDigitSprite() {
    picture_ = KestCreateSpriteBg();
    picture_->SetVisible(false);  // nothing shows before SetVisible(1)
    AddChild(picture_.get(), 0);
}

SimpleDigitSprite::~SimpleDigitSprite() = default;

void SimpleDigitSprite::OnFrame() {
    DigitSprite::OnFrame();
    picture_->SetVisible(visibleFlag_ == 1);
}

HRESULT SimpleDigitSprite::SetPicture(const char* name, int32_t, int32_t) {
    ref_ptr<IKBg> bg = KestLoadBg(name, 0);
    picture_->SetBgCell(bg.get());
    // Selects cell 0, not value_, so the value has to be set after the picture.
    if (bg) picture_->SelectCell(0);
    return 0;
}

HRESULT SimpleDigitSprite::SetValue(int32_t value) {
    value_ = value;
    picture_->SelectCell(value);
    return 0;
}

HRESULT SimpleDigitSprite::SetState(int32_t value, bool, bool visible) {
    value_ = value;
    visibleFlag_ = visible ? 1 : 0;
    picture_->SelectCell(value);
    return 0;
}
