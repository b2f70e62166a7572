// The configuration page's row base, sliders and sample sliders (see cfg_parts.h; the option
// list is in cfg_list.cpp).
#include "screens/cfg_parts.h"

#include <algorithm>

#include "data/cdb.h"
#include "game/app_class.h"
#include "game/layer_needs.h"
#include "render/bg_mng.h"
#include "screens/cfg_settings.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_pattern.h"
#include "sprite/text_sprite.h"

namespace {

// Track looks: normal, on, focus, on with focus, disabled, disabled and on.
constexpr int32_t kTrackCells[6] = {0, 1, 2, 3, 4, 5};
// Same six states as kTrackCells, drawn from four cells: both "on" states share cell 2, both
// disabled states share cell 3, and focus alone uses cell 1.
constexpr int32_t kThumbCells[6] = {0, 2, 1, 2, 3, 3};

const KestUISprite::KeyNavigation kNearest{-1, -1, -1, -1, 0};

}  // namespace

// --- AvgCfgParts ---

AvgCfgParts::AvgCfgParts() = default;
AvgCfgParts::~AvgCfgParts() = default;

HRESULT AvgCfgParts::SetPicture(const char* text, const GUID& fontSet, const GUID& rubyFontSet) {
    if (face_.get() != nullptr) face_->RemoveFromParent();
    face_ = KestCreateSpriteBg();
    ref_ptr<IKBg> picture = KestRenderTextBg(text != nullptr ? text : "", 10, fontSet, rubyFontSet);
    face_->SetBgCell(picture.get());
    const int32_t* size = GetSize();
    const int32_t* faceSize = face_->GetSize();
    // Uses the row's size at this moment, so the size must be set before the picture. A face of
    // 200 by 26 in a row of 370 by 32 lands at (170, 3); one wider than the row gets a negative x
    // and sticks out to the left.
    face_->SetPosition(size[0] - faceSize[0], (size[1] - faceSize[1]) / 2, 0);
    AddChild(face_.get(), 0);
    return S_OK;
}

// The answers of a plain heading: it asks for no sample, never holds the input and has no key to
// write. Bound rows override the ones they need.
std::string AvgCfgParts::GetSampleRequest() { return std::string(); }
bool AvgCfgParts::IsBusy() { return false; }
void AvgCfgParts::WriteDefault() {}
void AvgCfgParts::WriteValue() {}

// --- AvgBasicSliderBase ---

AvgBasicSliderBase::AvgBasicSliderBase(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode)
    : KestBasicSlider(track, thumb, pageMode) {}
AvgBasicSliderBase::~AvgBasicSliderBase() = default;

// --- AvgCfgSlider ---

AvgCfgSlider::AvgCfgSlider() {
    ref_ptr<IKBg> base = KestLoadBg(AVG_CFG_SLIDER_BASE, 5);
    ref_ptr<IKBg> pick = KestLoadBg(AVG_CFG_PICK, 5);
    ref_ptr<KestSpritePatternEx> track(new KestSpritePatternEx(base.get(), 0, kTrackCells, true));
    ref_ptr<KestSpritePatternEx> thumb(new KestSpritePatternEx(pick.get(), 0, kThumbCells, true));
    slider_ = ref_ptr<KestBasicSlider>(new AvgBasicSliderBase(track.get(), thumb.get(), 0));
    AddChild(slider_.get(), 0);

    ref_ptr<IKBg> bar = KestLoadBg(AVG_CFG_SLIDER_BAR, 5);
    AvgLogPictureGaps(AVG_CFG_SLIDER_BAR, bar.get());
    fill_ = KestCreateSpriteBg();
    fill_->SetBgCell(bar.get());
    slider_->AddChild(fill_.get(), 0);
    slider_->SetKeyNavigation(&kNearest);

    KestBgInfo info(bar.get());
    info.GetCellRect(0, &fillRect_);
    activeFillRect_ = fillRect_;
    // A bar picture with a single cell has no separate active look, so both rectangles stay the
    // same.
    if (bar.get() != nullptr && info.GetCellCount() != 1) info.GetCellRect(1, &activeFillRect_);
    RECT area{0, 0, 0, 0};
    // Without the bar picture or its "%sld_area" layer the track rectangle is empty; it is cleared
    // again in case the failed call left something in it.
    if (bar.get() == nullptr || FAILED(info.GetLayerRect("%sld_area", 0, &area))) area = RECT{0, 0, 0, 0};
    slider_->SetTrackRect(&area);
    // The row takes its size from the slider, so unlike a heading or a list it needs none from its
    // creator.
    SetSizeFrom(slider_->GetSize());
}

AvgCfgSlider::~AvgCfgSlider() = default;

void AvgCfgSlider::SetKey(const char* key) {
    key_ = key != nullptr ? key : "";
    boundValue_ = AvgCfgReadLong(key_);
    lastValue_ = boundValue_;
}

void AvgCfgSlider::OnFrame() {
    AvgCfgParts::OnFrame();
    const int32_t flags = slider_->GetStateFlags();
    // The fill runs from the rectangle's left edge to the thumb. Its cells lie side by side in
    // the picture, so the thumb's x counts from the rectangle's own left edge: the active cell
    // (the second one) would otherwise end before it begins and never show.
    RECT fill = (flags & KestBasicSlider::kAdjusting) && !(flags & KestBasicSlider::kDragging) ? activeFillRect_ : fillRect_;
    const int32_t thumbX = static_cast<int32_t>(slider_->GetThumbPosition()[0]);
    // If the cell spans 200 to 400 and the thumb is at 50, the fill ends at 250. The clamp keeps
    // the width from going negative or running into the neighbouring cell.
    fill.right = std::clamp(fill.left + thumbX, fill.left, fill.right);
    fill_->SetSourceRect(&fill);

    // A slider without a key still draws its fill above, but neither reads nor writes a setting.
    if (key_.empty()) return;
    const int32_t value = slider_->GetValueXInt();
    if ((flags & KestBasicSlider::kValueChanged) && value != lastValue_) {
        lastValue_ = value;
        AvgCfgWriteLong(key_, value);
    } else {
        // WriteDefault and WriteValue touch only the setting, so this is where their value reaches
        // the thumb.
        slider_->SetValueXInt(AvgCfgReadLong(key_));
    }
}

// Asks when an adjustment ends rather than at each step of it, so a drag does not request the
// sample over and over.
std::string AvgCfgSlider::GetSampleRequest() {
    return (slider_->GetStateFlags() & KestBasicSlider::kAdjustEnded) ? sampleName_ : std::string();
}

void AvgCfgSlider::WriteDefault() {
    if (!key_.empty()) AvgCfgWriteLong(key_, default_);
}

// A setting that was missing when the row was bound was read as 0, so this stores a 0 for it.
void AvgCfgSlider::WriteValue() { AvgCfgWriteLong(key_, boundValue_); }

// --- AvgCfgSlider2 ---

AvgCfgSlider2::AvgCfgSlider2(KestBasicButton* sampleButton, const char* requestName)
    : sampleButton_(sampleButton), requestName_(requestName != nullptr ? requestName : "") {
    if (sampleButton_.get() != nullptr) {
        AddChild(sampleButton_.get(), 0);
        sampleButton_->SetKeyNavigation(&kNearest);
    }
}

AvgCfgSlider2::~AvgCfgSlider2() = default;

// Replaces the base rule completely: ending an adjustment requests nothing here. The name is
// returned in every frame the button is on, and a row built with a null button returns "".
std::string AvgCfgSlider2::GetSampleRequest() {
    return sampleButton_.get() != nullptr && sampleButton_->IsOn() ? requestName_ : std::string();
}

void AvgCfgSlider2::SetButtonPosition(int32_t x, int32_t y) {
    buttonX_ = x;
    buttonY_ = y;
    if (sampleButton_.get() != nullptr) sampleButton_->SetPosition(x, y, 0);
}
