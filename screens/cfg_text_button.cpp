// The configuration option list's text button (see cfg_text_button.h).
#include "screens/cfg_text_button.h"

#include "sprite/text_sprite.h"

namespace {
// Draws a button face whose text follows the button's state. SetStateLook records fonts and
// offsets, SetText renders them into pictures and fills in the missing states, and OnFrame swaps
// the picture when the state number changes. Looks therefore have to be set before the text.
constexpr int32_t kAllCells[6] = {0, 1, 2, 3, 4, 5};
}  // namespace

AvgTextButtonParts::AvgTextButtonParts(IKBg* picture, int32_t partsIndex, bool crop)
    : KestSpritePatternEx(picture, partsIndex, kAllCells, crop) {
    looks_[kOff] = AvgTextButtonStateLook();
    face_ = KestCreateSpriteBg();
    AddChild(face_.get(), 0);
}

AvgTextButtonParts::~AvgTextButtonParts() = default;

HRESULT AvgTextButtonParts::SetStateLook(int32_t state, int32_t x, int32_t y, const GUID& fontSet,
                                         const GUID& rubyFontSet) {
    AvgTextButtonStateLook& look = looks_[state];
    look.fontSet = fontSet;
    look.rubyFontSet = rubyFontSet;
    look.x = x;
    look.y = y;
    return S_OK;
}

HRESULT AvgTextButtonParts::SetText(const char* text) {
    // Renders only the looks that exist so far. After a first call all six exist, so a later call
    // renders each one with its own fonts.
    for (auto& [state, look] : looks_) look.picture = KestRenderTextBg(text != nullptr ? text : "", 2, look.fontSet, look.rubyFontSet);
    for (int32_t state : {kOffFocus, kDisabled, kOn})
        if (looks_.count(state) == 0) looks_[state] = looks_[kOff];
    // Runs after the loop above, since look 3 may only just have been copied from look 0.
    for (int32_t state : {kOnFocus, kDisabledOn})
        if (looks_.count(state) == 0) looks_[state] = looks_[kOn];
    shownState_ = -1;  // the next frame shows the new pictures
    return S_OK;
}

int32_t AvgTextButtonParts::StateNumber() {
    // Disabled is tested first and wins over focus, which has no disabled look of its own.
    if (HasState("disable")) return HasState("on") ? kDisabledOn : kDisabled;
    if (HasState("on")) return HasState("focus") ? kOnFocus : kOn;
    if (HasState("off")) return HasState("focus") ? kOffFocus : kOff;
    return kOff;
}

void AvgTextButtonParts::OnFrame() {
    KestSpritePatternEx::OnFrame();
    const int32_t state = StateNumber();
    auto it = looks_.find(state);
    if (it == looks_.end()) it = looks_.find(kOff);
    if (it == looks_.end() || face_.get() == nullptr) return;
    const AvgTextButtonStateLook& look = it->second;
    if (state != shownState_) {
        face_->SetBgCell(look.picture.get());
        // A look without a picture shrinks the face to nothing, so the centring below does not use
        // the previous text's size.
        if (look.picture.get() == nullptr) face_->SetSize(0, 0);
        shownState_ = state;
    }
    const int32_t* size = GetSize();
    const int32_t* faceSize = face_->GetSize();
    // Worked out every frame, so a resized button stays centred. A 100 by 20 text on a 240 by 32
    // button with offset (2, 1) lands at (72, 7).
    face_->SetPosition((size[0] - faceSize[0]) / 2 + look.x, (size[1] - faceSize[1]) / 2 + look.y, 0);
}
