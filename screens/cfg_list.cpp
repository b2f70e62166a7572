// The configuration page's option list (see cfg_parts.h).
#include <algorithm>

#include "game/common_menu.h"
#include "render/bg_mng.h"
#include "screens/cfg_parts.h"
#include "screens/cfg_settings.h"

namespace {
// Keeps an option row in step with a string setting. Each frame re-reads the setting, finds the
// option that holds its value, rebuilds the text button if that match has changed, and then moves
// the popup one step through idle, opening, open and closing. A choice made in the popup goes only
// to the setting; the next frame's read turns it into the current option and the new label.
const KestUISprite::KeyNavigation kNearest{-1, -1, -1, -1, 0};
}  // namespace

AvgCfgList::AvgCfgList() {
    button_ = ref_ptr<KestBasicButton>(new KestBasicButton(nullptr, KestUIButton::kMomentary, false));
    AddChild(button_.get(), 0);
    button_->SetKeyNavigation(&kNearest);
}

AvgCfgList::~AvgCfgList() = default;

// boundValue_ is a snapshot for WriteValue, and later changes leave it alone. A null key becomes
// empty, which makes reads give "" and writes do nothing.
void AvgCfgList::SetKey(const char* key) {
    key_ = key != nullptr ? key : "";
    boundValue_ = AvgCfgReadString(key_);
}

// An option's index is also its popup item id and the number kept in default_. If several options
// are flagged the last one wins; if none is, default_ keeps its earlier value, initially 0.
void AvgCfgList::AddOption(const char* text, const char* value, bool isDefault) {
    options_.push_back(Option{text != nullptr ? text : "", value != nullptr ? value : ""});
    if (isDefault) default_ = static_cast<int32_t>(options_.size()) - 1;
}

bool AvgCfgList::IsBusy() { return popupState_ != kIdle; }

AvgCommonMenu* AvgCfgList::GetPopup() { return popup_.get(); }

void AvgCfgList::WriteDefault() {
    if (key_.empty() || default_ < 0 || default_ >= static_cast<int32_t>(options_.size())) return;
    AvgCfgWriteString(key_, options_[default_].value);
}

void AvgCfgList::WriteValue() { AvgCfgWriteString(key_, boundValue_); }

void AvgCfgList::MoveInPage(int32_t order) {
    if (KestJob* page = GetParent(); page != nullptr) page->AddChild(this, order);
}

void AvgCfgList::OpenPopup() {
    button_->SetInputLock(true);
    button_->KillFocus();
    popup_ = ref_ptr<AvgCommonMenu>(new AvgCommonMenu());
    popup_->SetFontSets(AVG_CFG_OPTION_FONT, FONTSET_DefaultRuby);
    for (size_t i = 0; i < options_.size(); ++i) popup_->AddItem(static_cast<int32_t>(i), options_[i].text.c_str());
    popupState_ = kOpening;
    // Above the rows that follow while it is open.
    MoveInPage(10);
    // The idle step opens a popup whenever the button is on, so it is turned off here to keep the
    // row from opening again after this one closes.
    button_->SetOn(false);
    AddChild(popup_.get(), 0);
    popup_->Layout();
    // Below the row, right-aligned, raised as far as it would pass the page's bottom.
    const int32_t* size = GetSize();
    const int32_t* menuSize = popup_->GetSize();
    int32_t pageHeight = 0;
    if (auto* page = dynamic_cast<KestSprite*>(GetParent()); page != nullptr) pageHeight = page->GetSize()[1];
    const int32_t rowY = static_cast<int32_t>(GetPosition()[1]);
    // With a row at y 400 and 32 high, a menu of 100 and a page of 480, over is 52: the menu goes
    // to 32 - 52 = -20 in the row, ending exactly at the page's bottom.
    const int32_t over = std::max(0, rowY + size[1] + menuSize[1] - pageHeight);
    popup_->SetPosition(size[0] - menuSize[0], size[1] - over, 0);
    popup_->SetInitialFocus(current_);
    popup_->SetState("open");
}

void AvgCfgList::OnFrame() {
    AvgCfgParts::OnFrame();
    // 1. The option the setting holds now (the last one when several hold it).
    const std::string value = key_.empty() ? std::string() : AvgCfgReadString(key_);
    current_ = -1;
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i].value == value) current_ = static_cast<int32_t>(i);

    // 2. A new text button only when the current option changes.
    if (current_ != -1 && current_ != shown_) {
        ref_ptr<IKBg> picture = KestLoadBg(AVG_CFG_TEXT_BUTTON, 5);
        textButton_ = ref_ptr<AvgTextButtonParts>(new AvgTextButtonParts(picture.get(), 0, false));
        // Set before SetText, which renders with these fonts and copies this one look to the other
        // five states.
        textButton_->SetStateLook(0, 0, 0, AVG_CFG_OPTION_FONT, FONTSET_DefaultRuby);
        textButton_->SetSizeFrom(GetSize());
        textButton_->SetText(options_[current_].text.c_str());
        textButton_->Invalidate();
        button_->SetParts(textButton_.get());
        ++builds_;
    }

    // 3. The popup.
    switch (popupState_) {
        case kIdle:
            if (button_->IsOn()) OpenPopup();
            break;
        case kOpening:
            if (!popup_->IsBusy()) popupState_ = kOpen;
            break;
        case kOpen: {
            if (popup_->IsBusy()) break;
            const bool cancelled = popup_->IsCancelled();
            const int32_t result = cancelled ? -1 : popup_->GetResult();
            // A cancelled menu also counts as -1 here, so the flag is what separates it from a
            // menu still waiting for a choice.
            if (!cancelled && result == -1) break;
            if (result >= 0 && result < static_cast<int32_t>(options_.size()) && !key_.empty())
                AvgCfgWriteString(key_, options_[result].value);
            if (observer_) {
                float screen[3] = {0, 0, 0};
                // Positions are relative to the parent, so they are summed up to the first job
                // that is not a sprite. This has to happen before RemoveFromParent cuts the chain.
                for (KestJob* j = popup_.get(); j != nullptr; j = j->GetParent()) {
                    auto* sprite = dynamic_cast<KestSprite*>(j);
                    if (sprite == nullptr) break;
                    screen[0] += sprite->GetPosition()[0];
                    screen[1] += sprite->GetPosition()[1];
                }
                observer_(menuId_, static_cast<int32_t>(screen[0]), static_cast<int32_t>(screen[1]), result);
            }
            button_->SetInputLock(false);
            popupState_ = kClosing;
            popup_->RemoveFromParent();
            popup_ = ref_ptr<AvgCommonMenu>();
            break;
        }
        case kClosing:
            button_->SetFocus();
            popupState_ = kIdle;
            MoveInPage(0);
            break;
        default:
            break;
    }
    // 4.
    shown_ = current_;
}
