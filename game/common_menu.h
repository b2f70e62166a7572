// AvgCommonMenu: the game's popup menu, a framed vertical list of text items from which the
// player picks one (the title's sub-menus, the system menu, a configuration option's
// drop-down). It is a scenario window that fades on "open" and "close"; it never closes
// itself: it reports the chosen id (GetResult) or a cancel for one frame (IsCancelled), and
// the caller closes and removes it.
//
//   ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
//   menu->AddItem(0, kp::Lit("タイトルへ戻る"));
//   root->AddChild(menu.get(), 1000);
//   menu->Layout();                                 // then GetSize, SetPosition
//   menu->SetState("open");
//   while (menu->IsBusy()) KestRunFrame();
//   while (menu->GetResult() == -1 && !menu->IsCancelled()) KestRunFrame();
//   menu->SetState("close");
//   while (menu->IsBusy()) KestRunFrame();
//   menu->RemoveFromParent();
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "core/counter.h"
#include "core/object.h"
#include "game/sc_window.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class AvgCommonMenu : public KestScWindow {
public:
    struct Item {
        ref_ptr<KestBasicButton> button;
        ref_ptr<IKBg> picture;
        std::string label;  // CP932, markup
        int32_t id = 0;
    };

    AvgCommonMenu();
    ~AvgCommonMenu() override;

    // Appends an item; it shows from the next Layout. 0.
    HRESULT AddItem(int32_t id, const char* label);
    // The label font sets of later layouts. 0.
    HRESULT SetFontSets(const KestGUID& label, const KestGUID& ruby);
    // The item focused on the second idle frame; -1 none. 0.
    HRESULT SetInitialFocus(int32_t id);
    int32_t GetResult() const { return result_; }
    bool IsCancelled() const { return cancelled_; }
    // Rebuilds the buttons, the label pictures, the frame and the menu's size. 0.
    HRESULT Layout();

    void OnAttachedToRoot() override;
    void UpdateState(int32_t elapsedMs) override;

    // For the tools and tests: the laid-out items, the frame and highlight sprites, the
    // window picture in use and how often the highlight picture was built.
    const std::list<Item>& GetItems() const { return items_; }
    KestSpriteBg* GetWindowSprite() { return window_.get(); }
    KestSpriteBg* GetHighlightSprite() { return highlight_.get(); }
    const std::string& GetWindowPictureName() const { return windowPictureName_; }
    int32_t GetHighlightBuilds() const { return highlightBuilds_; }
    int32_t GetFocusedId() const { return focusedId_; }

private:
    void LoadWindowPicture(const char* name);
    void UpdateHighlight();

    int32_t idleFrames_ = 0;
    int32_t presetFocus_ = -1;
    int32_t focusedId_ = -1;
    int32_t result_ = -1;
    std::map<int32_t, Item*> index_;
    std::list<Item> added_;
    std::list<Item> items_;
    ref_ptr<KestSpriteBg> window_;
    ref_ptr<KestSpriteBg> highlight_;
    ref_ptr<IKBg> windowPicture_;
    ref_ptr<IKBg> highlightPicture_;
    KestTimeCounter choice_;
    KestGUID labelFontSet_;
    KestGUID rubyFontSet_;
    bool cancelled_ = false;
    std::string windowPictureName_;
    int32_t highlightBuilds_ = 0;
};
