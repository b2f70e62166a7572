// The rows of the configuration page: a heading (AvgCfgParts itself), an option list bound
// to a string setting (AvgCfgList: a text button showing the current choice, a popup menu of
// the choices), a slider bound to a long setting (AvgCfgSlider) and the same slider with a
// button that asks for a sample (AvgCfgSlider2). Every row writes its setting into the
// player's global node as soon as the player changes it, and follows the setting every frame
// otherwise, so a reset, a restore or a change made elsewhere shows at once.
//
//   ref_ptr<AvgCfgList> row(new AvgCfgList());
//   row->SetSize(240, 32);
//   row->SetKey("/config/screen/text_speed");
//   row->AddOption(kp::Lit("高速"), "high", false);
//   row->AddOption(kp::Lit("通常★"), "normal", true);
//   page->AddChild(row.get(), 0);
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/object.h"
#include "screens/cfg_text_button.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class AvgCommonMenu;

// The row base; a heading row is a plain AvgCfgParts with a size and a picture.
class AvgCfgParts : public KestSprite {
public:
    AvgCfgParts();
    ~AvgCfgParts() override;

    // The text rendered with margin 10 in the font sets, right-aligned in the row and centred
    // vertically; the previous face leaves the row.
    virtual HRESULT SetPicture(const char* text, const GUID& fontSet, const GUID& rubyFontSet);
    // The name of a sample to play this frame, or "".
    virtual std::string GetSampleRequest();
    // True while the row holds the page's input for itself.
    virtual bool IsBusy();
    // Writes the row's default to its key.
    virtual void WriteDefault();
    // Writes back the value the key held when the row was bound.
    virtual void WriteValue();

    KestSpriteBg* GetFace() { return face_.get(); }
    int32_t GetDefault() const { return default_; }
    void SetDefault(int32_t value) { default_ = value; }

protected:
    ref_ptr<KestSpriteBg> face_;
    int32_t default_ = 0;
};

// An option list: the current choice on a text button; pressing it opens a popup menu of the
// choices below the row (raised so as not to pass the page's bottom).
class AvgCfgList : public AvgCfgParts {
public:
    enum PopupState : int32_t { kIdle = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
    struct Option {
        std::string text;   // shown
        std::string value;  // stored
    };
    // What a popup ended with: the row's menu id, its position on the screen, the option
    // chosen (-1: cancelled).
    using MenuObserver = std::function<void(int32_t id, int32_t x, int32_t y, int32_t choice)>;

    AvgCfgList();
    ~AvgCfgList() override;

    void OnFrame() override;
    bool IsBusy() override;
    void WriteDefault() override;
    void WriteValue() override;

    // Keeps the key and reads the bound value.
    void SetKey(const char* key);
    // Appends an option; with the flag it becomes the default.
    void AddOption(const char* text, const char* value, bool isDefault);

    const std::vector<Option>& GetOptions() const { return options_; }
    const std::string& GetKey() const { return key_; }
    int32_t GetPopupState() const { return popupState_; }
    int32_t GetCurrent() const { return current_; }
    int32_t GetShown() const { return shown_; }
    // Text buttons built so far.
    int32_t GetTextButtonBuilds() const { return builds_; }
    KestBasicButton* GetButton() { return button_.get(); }
    AvgTextButtonParts* GetTextButton() { return textButton_.get(); }
    AvgCommonMenu* GetPopup();
    void SetMenuObserver(int32_t id, MenuObserver observer) {
        menuId_ = id;
        observer_ = std::move(observer);
    }

private:
    void OpenPopup();
    void MoveInPage(int32_t order);

    ref_ptr<AvgCommonMenu> popup_;
    ref_ptr<AvgTextButtonParts> textButton_;
    ref_ptr<KestBasicButton> button_;
    std::vector<Option> options_;
    int32_t popupState_ = kIdle;
    int32_t current_ = -1;
    int32_t shown_ = -1;
    std::string key_;
    std::string boundValue_;
    int32_t builds_ = 0;
    int32_t menuId_ = 0;
    MenuObserver observer_;
};

// The slider class of the configuration rows.
class AvgBasicSliderBase : public KestBasicSlider {
public:
    AvgBasicSliderBase(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode);
    ~AvgBasicSliderBase() override;
};

// A slider bound to a long setting; the fill behind the thumb shows how far it stands.
class AvgCfgSlider : public AvgCfgParts {
public:
    AvgCfgSlider();
    ~AvgCfgSlider() override;

    void OnFrame() override;
    std::string GetSampleRequest() override;
    void WriteDefault() override;
    void WriteValue() override;

    // Keeps the key; the bound and last values are the setting's now.
    void SetKey(const char* key);
    void SetSampleName(const char* name) { sampleName_ = name != nullptr ? name : ""; }

    KestBasicSlider* GetSlider() { return slider_.get(); }
    KestSpriteBg* GetFill() { return fill_.get(); }
    const RECT& GetFillRect() const { return fillRect_; }
    const RECT& GetActiveFillRect() const { return activeFillRect_; }
    const std::string& GetKey() const { return key_; }
    int32_t GetLastValue() const { return lastValue_; }

protected:
    ref_ptr<KestSpriteBg> fill_;
    ref_ptr<KestBasicSlider> slider_;
    RECT fillRect_{0, 0, 0, 0};
    RECT activeFillRect_{0, 0, 0, 0};
    std::string key_;
    int32_t boundValue_ = 0;
    std::string sampleName_;
    int32_t lastValue_ = 0;
};

// The slider with a sample button beside it: the button, not the slider, asks for the sample.
class AvgCfgSlider2 : public AvgCfgSlider {
public:
    AvgCfgSlider2(KestBasicButton* sampleButton, const char* requestName);
    ~AvgCfgSlider2() override;

    std::string GetSampleRequest() override;
    void SetButtonPosition(int32_t x, int32_t y);

    KestBasicButton* GetSampleButton() { return sampleButton_.get(); }

private:
    ref_ptr<KestBasicButton> sampleButton_;
    int32_t buttonX_ = 0;
    int32_t buttonY_ = 0;
    std::string requestName_;
};

// Pictures and font sets of the rows.
inline constexpr const char* AVG_CFG_SLIDER_BASE = "parts/config/cfg_slider_base.pgx";
inline constexpr const char* AVG_CFG_PICK = "parts/config/cfg_pick.pgx";
inline constexpr const char* AVG_CFG_SLIDER_BAR = "pic/parts/config/cfg_slider_bar.pgx";
inline constexpr const char* AVG_CFG_TEXT_BUTTON = "parts/config/cfg_textbtn.pgx";
inline constexpr GUID AVG_CFG_OPTION_FONT = FONTSET_SaveLarge;
