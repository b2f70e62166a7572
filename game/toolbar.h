// AvgToolBar: the game session's tool bar, thirteen picture buttons and a volume slider at the
// bottom (or, for "/config/screen/toolbar_position" "up", the top) edge of the screen. It slides
// in when the pointer comes near its edge and out half a second after the pointer leaves,
// unless pinned; it stays away while a request runs (outside history mode) or requests are off.
// Its buttons and the function keys F1 to F12 post the player's requests, step the master
// volume, switch the sound and pin the bar; it opens the auto-play and history windows while
// those modes run. The session adds it under the root job at order 40000.
//
// Values kept from the first frame lie outside "/config" ("avg/auto_play/state",
// "/quorvexil/system/qsaved"); every "/config" value is read by its path each frame, because a
// configuration restore replaces that tree.
#pragma once
#include <array>
#include <cstdint>

#include "core/counter.h"
#include "data/cdb.h"
#include "game/toolbar_button.h"
#include "game/toolbar_tips.h"
#include "game/toolbar_windows.h"
#include "scenario/sc_player.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"

class AvgToolBar : public KestUISprite {
public:
    enum SlideState : int32_t { kHidden = 0, kSlidingIn = 1, kShown = 2, kSlidingOut = 3 };
    static constexpr int32_t kButtons = 13;

    AvgToolBar();
    ~AvgToolBar() override;

    void OnFrame() override;

    int32_t GetBarPosition() const { return position_; }
    const int32_t* GetShownPosition() const { return shown_; }
    const int32_t* GetHiddenPosition() const { return hidden_; }
    bool IsFixed() const { return fixed_ != 0; }
    int32_t GetSlideState() const { return slide_.GetUserValue(); }
    KestBasicButton* GetButton(int32_t n) { return buttons_[static_cast<size_t>(n)].get(); }
    KestBasicSlider* GetSlider() { return slider_.get(); }
    KestSpriteBg* GetFace() { return face_.get(); }
    ToolbarTips* GetTips() { return tips_.get(); }
    AvgAutoplayWin* GetAutoplayWin() { return autoWin_.get(); }
    AvgHistoryWin* GetHistoryWin() { return historyWin_.get(); }
    // The layout picture's "%bar" rectangle of this bar's edge.
    const RECT& GetBarRect() const { return bar_; }

private:
    struct Flags {
        bool autoplay;
        bool skipping;
        bool history;
        bool replay;
    };
    void SetEnabledStates(const Flags& f);
    void HandleButtons(const Flags& f, IKScPlayer* player, IKCDBNode* global);
    void StepVolume(int32_t delta, IKCDBNode* global);
    void HandleSlider(IKCDBNode* global);
    void HandleFunctionKeys(IKScPlayer* player);
    void Slide(bool suppressed, const POINT& pointer);
    void SetSlideState(int32_t state);
    void LockButtons(bool locked);
    bool Inside(const POINT& p, int32_t margin);
    void RunWindows(const Flags& f);
    template <class Panel>
    void RunPanel(ref_ptr<Panel>& panel, bool running, const RECT& rest, bool closeOnlyWhenIdle);

    int32_t position_ = 1;
    int32_t shown_[2] = {0, 0};
    int32_t hidden_[2] = {0, 0};
    uint8_t fixed_ = 0;
    ref_ptr<KestSpriteBg> face_;
    KestTimeCounter slide_;
    KestTimeCounter hideDelay_;
    std::array<ref_ptr<KestBasicButton>, kButtons> buttons_;
    ref_ptr<AvgAutoplayWin> autoWin_;
    ref_ptr<AvgHistoryWin> historyWin_;
    ref_ptr<KestBasicSlider> slider_;
    int32_t lastVolume_ = 0;
    ref_ptr<IKCDBDataLong> autoState_;
    ref_ptr<IKCDBDataLong> quickSaved_;
    ref_ptr<ToolbarTips> tips_;
    RECT bar_{0, 0, 0, 0};
    RECT base_{0, 0, 0, 0};  // "%bar" 0: the rectangle the other layers are laid out on
    RECT autoWinRect_{0, 0, 0, 0};
    RECT historyWinRect_{0, 0, 0, 0};
};
