// AvgTextButtonParts: the face of a configuration option list's button. A pattern sprite (its
// cells follow the button's state names) with a text drawn over it; the text has a look per
// button state (font sets, offsets and the rendered picture), so a state can change the
// text's style or nudge it.
//
//   ref_ptr<AvgTextButtonParts> face(new AvgTextButtonParts(picture, 0, false));
//   face->SetStateLook(0, 0, 0, FONTSET_SaveLarge, FONTSET_DefaultRuby);
//   face->SetSize(240, 32);
//   face->SetText(kp::Lit("高速"));
#pragma once
#include <cstdint>
#include <map>

#include "core/guids.h"
#include "core/object.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_pattern.h"

// One state's look of the text. Copies share the rendered picture.
struct AvgTextButtonStateLook {
    GUID fontSet = FONTSET_DefaultText;
    GUID rubyFontSet = FONTSET_DefaultRuby;
    ref_ptr<IKBg> picture;
    int32_t x = 0;
    int32_t y = 0;
};

class AvgTextButtonParts : public KestSpritePatternEx {
public:
    // State numbers of the looks.
    enum : int32_t { kOff = 0, kOffFocus = 1, kDisabled = 2, kOn = 3, kOnFocus = 4, kDisabledOn = 5 };

    // The pattern sprite over cells 0 to 5 of the picture's part; the flag is the pattern's
    // crop flag (clear: each cell stretches as a frame to the sprite's size).
    AvgTextButtonParts(IKBg* picture, int32_t partsIndex, bool crop);
    ~AvgTextButtonParts() override;

    void OnFrame() override;

    virtual HRESULT SetStateLook(int32_t state, int32_t x, int32_t y, const GUID& fontSet, const GUID& rubyFontSet);
    // Renders the text for every look (margin 2), then completes the looks: a missing 1, 2
    // or 3 copies look 0, a missing 4 or 5 copies look 3.
    virtual HRESULT SetText(const char* text);

    // The state number of the owner's state names.
    int32_t StateNumber();
    int32_t GetShownState() const { return shownState_; }
    const std::map<int32_t, AvgTextButtonStateLook>& GetLooks() const { return looks_; }
    KestSpriteBg* GetTextFace() { return face_.get(); }

private:
    std::map<int32_t, AvgTextButtonStateLook> looks_;
    ref_ptr<KestSpriteBg> face_;
    int32_t shownState_ = -1;
};
