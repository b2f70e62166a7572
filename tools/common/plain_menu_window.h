// PlainMenuWindow: a plain choice-menu window for the developer tools and the tests, standing
// in for the game's own menu window. SetMenu makes one push button with a text label per item
// of "menu_info/order" whose "show" is 1 (offered) or 2 (shown disabled), 400 x 40 at x 200,
// from y 150, 50 apart. The arrows move the focus; a click or Enter on an offered entry
// writes its id to "result/id" of the menu node and decides the menu. "open" and "close" fade
// the window over 200 ms.
//
//   ref_ptr<PlainMenuWindow> menu(new PlainMenuWindow());
//   director->SetMenuWindow(menu.get());
//   menu->SetAnswers({2});   // optional: decide id 2 one frame after "open" (kesttool --answers)
//   menu->SetAnswers({9}, [](int32_t id) { ... });   // and hear of an id the menu does not offer
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "core/object.h"
#include "game/sc_window.h"
#include "platform/types.h"
#include "sprite/ui_button.h"

class PlainMenuWindow : public KestScMenuWindow {
public:
    static constexpr int32_t kLeft = 200, kTop = 150, kWidth = 400, kHeight = 40, kStep = 50, kFadeMs = 200;

    PlainMenuWindow();
    ~PlainMenuWindow() override;

    HRESULT SetMenu(IKCDBNode* menu) override;
    bool IsDecided() override { return decided_; }
    void OnFrame() override;
    void UpdateState(int32_t elapsedMs) override;

    // Ids that the coming menus decide by themselves, one per menu, one frame after "open"
    // has ended; once they are used up the entries wait for input. An id the menu does not
    // offer (KestMenuOffers) decides nothing: it goes to `refused` and the menu waits for input,
    // since the player would reject the id and play a branch nobody chose.
    void SetAnswers(const std::vector<int32_t>& ids, std::function<void(int32_t)> refused = {}) {
        answers_.assign(ids.begin(), ids.end());
        refused_ = std::move(refused);
    }
    // The entry buttons in menu order, and their ids.
    int32_t GetEntryCount() const { return static_cast<int32_t>(entries_.size()); }
    KestBasicButton* GetEntry(int32_t i) { return entries_[static_cast<size_t>(i)].button.get(); }

private:
    struct Entry {
        int32_t id = 0;
        bool offered = false;
        ref_ptr<KestBasicButton> button;
    };
    void Decide(int32_t id);

    std::vector<Entry> entries_;
    std::deque<int32_t> answers_;
    std::function<void(int32_t)> refused_;
    bool decided_ = false;
    int32_t answerIn_ = -1;  // frames until the pending answer is given; -1 none
};
