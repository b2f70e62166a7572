// KestTextAttrib equality and KestTextSpriteContainer.
#include "sprite/text_attrib.h"

#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"
#include "sprite/text_sprite.h"

namespace {
// Decides when two text attributes count as equal, and runs the sprites that show one character. A
// container draws nothing through its glyph until Realize has built the sprites; OnFrame does that
// on demand and then copies position, alpha and visibility onto them. Setters therefore only store
// values and take effect at the next frame. Each reports to the owner before it stores, because a
// sleeping group must wake while the old state still holds.
bool SameColor(const KestFontColor& a, const KestFontColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

bool KestTextAttrib::operator==(const KestTextAttrib& o) const {
    if (flags != o.flags || main != o.main || effect.get() != o.effect.get() || delay != o.delay || fade != o.fade) {
        return false;
    }
    // The flags are already known to be equal, so testing this object's bit covers both sides.
    if ((flags & KEST_TEXTATTR_MAIN_COLOR) != 0 &&
        (!SameColor(mainColor, o.mainColor) || !SameColor(mainColor2, o.mainColor2))) {
        return false;
    }
    if ((flags & KEST_TEXTATTR_RUBY_COLOR) != 0 &&
        (!SameColor(rubyColor, o.rubyColor) || !SameColor(rubyColor2, o.rubyColor2))) {
        return false;
    }
    return true;
}

KestTextSpriteContainer::KestTextSpriteContainer(KestTextSprite* owner) : owner_(owner) {}

KestTextSpriteContainer::~KestTextSpriteContainer() = default;

void KestTextSpriteContainer::OnAttachedToRoot() {
    KestSprite::OnAttachedToRoot();
    SetPosition(rect_[0], rect_[1], 0);
}

void KestTextSpriteContainer::Changed() {
    // Without a bound record there is no character to report, so calls made before SetGlyph pass
    // silently.
    if (owner_ != nullptr && record_ != nullptr) owner_->OnCharacterChanged(record_);
}

void KestTextSpriteContainer::SetVisible(bool visible) {
    if (IsVisible() != visible) Changed();
    KestSprite::SetVisible(visible);
}

HRESULT KestTextSpriteContainer::SetGlyph(KestTextCharRecord* character) {
    // Reported twice because Changed names whatever record_ holds: first the old character, then
    // the new one. The old sprites must go before record_ is replaced, so that their removal is
    // reported under the old record.
    Changed();
    ReleaseGlyph();
    record_ = character;
    Changed();
    return S_OK;
}

HRESULT KestTextSpriteContainer::SetLayoutRect(const int32_t rect[4]) {
    if (std::memcmp(rect_, rect, sizeof(rect_)) != 0) Changed();
    std::memcpy(rect_, rect, sizeof(rect_));
    return S_OK;
}

HRESULT KestTextSpriteContainer::SetFadeAlpha(int32_t alpha) {
    // Only the low eight bits count: 255 stays 255, but 256 becomes 0.
    const auto a = static_cast<uint8_t>(alpha & 0xFF);
    if (a != fadeAlpha_) Changed();
    fadeAlpha_ = a;
    return S_OK;
}

HRESULT KestTextSpriteContainer::Realize() {
    if (glyph_.get() != nullptr || record_ == nullptr || owner_ == nullptr) return S_OK;
    Changed();
    KestJob* parent = GetParent();
    const int32_t order = GetOrder();

    // Pass 0 makes the glyph, pass 1 the second layer. RealizeBgLayer fails when the attribute has
    // no layer, which simply skips that pass.
    for (int pass = 0; pass < 2; ++pass) {
        const bool second = pass == 1;
        IKBg* raw = nullptr;
        RECT rect{0, 0, 0, 0};
        const HRESULT hr = second ? owner_->RealizeBgLayer(record_, &raw, &rect, nullptr)
                                  : owner_->RealizeBg(record_, &raw, &rect, nullptr);
        ref_ptr<IKBg> picture;
        // Takes over the reference the call handed out, ahead of the result check, so a picture is
        // released on the early exits too.
        if (raw != nullptr) picture.attach(raw);
        // A character the font cannot draw still gets its (empty) sprite, so no retry follows.
        if (FAILED(hr)) continue;
        ref_ptr<KestSpriteBg> sprite;
        if (FAILED(KestCreateInstance<KestSpriteBg>(CLSID_KestSpriteBg, sprite)) || sprite.get() == nullptr) continue;
        sprite->SetBgCell(picture.get());
        // The sprites become siblings of the container, not children: with order 10 the layer gets
        // 11 and the glyph 12.
        if (parent != nullptr) parent->AddChild(sprite.get(), order + (second ? 1 : 2));
        // The centre is subtracted from the position, as in KestTextGroup::Compose: a rectangle
        // starting at (2, 3) with layout position (100, 50) starts at (98, 47).
        sprite->SetCenterVector(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.0f);
        if (second) {
            layer_ = sprite;
            layerBg_ = picture;
        } else {
            glyph_ = sprite;
            glyphBg_ = picture;
        }
    }
    return S_OK;
}

HRESULT KestTextSpriteContainer::ReleaseGlyph() {
    // Must come before the removal, so that a sleeping group hands the sprites back first.
    if (glyph_.get() != nullptr || layer_.get() != nullptr) Changed();
    if (glyph_.get() != nullptr) glyph_->RemoveFromParent();
    if (layer_.get() != nullptr) layer_->RemoveFromParent();
    glyph_ = nullptr;
    layer_ = nullptr;
    glyphBg_ = nullptr;
    layerBg_ = nullptr;
    return S_OK;
}

void KestTextSpriteContainer::OnFrame() {
    if (glyph_.get() == nullptr) Realize();
    // With an effect object set, position, alpha and visibility are left alone here, though the
    // sprites are still created above.
    if (record_ == nullptr || (record_->attrib.get() != nullptr && record_->attrib->effect.get() != nullptr)) return;
    const bool visible = IsVisible();
    for (KestSpriteBg* s : {glyph_.get(), layer_.get()}) {
        if (s == nullptr) continue;
        s->SetPosition(rect_[0], rect_[1], 0);
        // fadeAlpha_ starts at 0, so a new character stays transparent until SetFadeAlpha raises
        // it.
        s->SetAlpha(fadeAlpha_);
        s->SetVisible(visible);
    }
}
