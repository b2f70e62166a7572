// The look of a text sprite's characters and the sprite of one character.
//
// KestTextAttrib: which font sets draw a character and its ruby, an optional second layer
// drawn under it, the reveal delay and fade, and colour overrides. Characters appended under
// equal attributes share one attribute object.
//
// KestTextSpriteContainer: the sprite of one character. On its first frame it creates the
// character's glyph sprite (and second-layer sprite) beside itself under the text sprite, and
// every frame it copies its layout position, visibility and fade alpha onto them. Every
// change of what it copies is reported to the text sprite first, which wakes the character's
// group when it sleeps (sprite/text_group.h).
#pragma once
#include <cstdint>

#include "core/job.h"
#include "core/object.h"
#include "sprite/font.h"
#include "sprite/font_set_pair.h"
#include "render/bg.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

class KestTextSprite;
struct KestTextCharRecord;

// An object that animates a text sprite's characters instead of the container. The engine has
// no implementation: an attribute only holds and compares it.
class KestTextSpriteEffector : public IUnknown {
public:
    virtual ~KestTextSpriteEffector() {}
};

// Flag bits of KestTextAttrib::flags.
constexpr uint32_t KEST_TEXTATTR_MAIN_COLOR = 0x1;
constexpr uint32_t KEST_TEXTATTR_RUBY_COLOR = 0x2;

class KestTextAttrib : public KestObject {
public:
    KestTextAttrib() = default;
    KestTextAttrib(const KestTextAttrib& other) = default;  // the effect object as a new reference
    KestTextAttrib& operator=(const KestTextAttrib& other) = default;

    // Flags, the main pair (without face names), the effect object, delay and fade take part;
    // the colours only under their override bit. The second layer takes no part.
    bool operator==(const KestTextAttrib& other) const;
    bool operator!=(const KestTextAttrib& other) const { return !(*this == other); }

    uint32_t flags = 0;
    KestFontSetPair main;
    bool hasLayer = false;
    KestFontSetPair layer;
    ref_ptr<KestTextSpriteEffector> effect;
    uint32_t delay = 0;  // reveal delay per 20 pixels of advance
    uint32_t fade = 0;   // fade-in time of a character, ms
    KestFontColor mainColor;
    KestFontColor mainColor2;
    KestFontColor rubyColor;
    KestFontColor rubyColor2;
};

class KestTextSpriteContainer : public KestSprite {
public:
    explicit KestTextSpriteContainer(KestTextSprite* owner);
    ~KestTextSpriteContainer() override;

    void OnAttachedToRoot() override;
    void OnFrame() override;
    // A change of visibility also wakes the character's group (KestTextSprite::OnCharacterChanged).
    void SetVisible(bool visible) override;

    // Binds the character record and releases the glyph sprites made for an earlier one.
    HRESULT SetGlyph(KestTextCharRecord* character);
    KestSpriteBg* GetGlyphSprite() { return glyph_.get(); }
    KestSpriteBg* GetLayerSprite() { return layer_.get(); }
    IKBg* GetGlyphBg() { return glyphBg_.get(); }
    HRESULT SetLayoutRect(const int32_t rect[4]);
    int32_t* GetLayoutRect() { return rect_; }
    HRESULT SetFadeAlpha(int32_t alpha);
    uint8_t GetFadeAlpha() const { return fadeAlpha_; }
    // Makes the glyph sprite (order + 2) and the second-layer sprite (order + 1) under the
    // text sprite; nothing when the glyph sprite exists.
    HRESULT Realize();
    // Takes both sprites out of the tree and lets go of them and their pictures.
    HRESULT ReleaseGlyph();

private:
    // Tells the owner that this character's sprites are about to change.
    void Changed();

    uint8_t fadeAlpha_ = 0;
    int32_t rect_[4] = {0, 0, 0, 0};
    KestTextCharRecord* record_ = nullptr;  // not owned
    ref_ptr<KestSpriteBg> glyph_;
    ref_ptr<IKBg> glyphBg_;
    ref_ptr<KestSpriteBg> layer_;
    ref_ptr<IKBg> layerBg_;
    KestTextSprite* owner_;  // not held
};
