// The game session's tool bar (see toolbar.h).
#include "game/toolbar.h"

#include <algorithm>
#include <string>

#include "core/ease_value.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/singleton.h"
#include "data/stream_mng.h"
#include "game/app_class.h"
#include "game/common_parts.h"
#include "game/pattern_button.h"
#include "game/system_requests.h"
#include "game/ui_events.h"
#include "scenario/sc_settings.h"
#include "sprite/sprite_pattern.h"

namespace {

// Builds the tool bar from its layout picture, slides it in and out at the top or bottom edge as
// the pointer comes and goes, and turns its buttons, slider and the keys F1 to F12 into player
// requests or changed settings. OnFrame drives it all: it gathers the play's modes into flags,
// enables the buttons by them, handles buttons and slider, then keys, and last moves the bar and
// its two panels. Requests are only posted here; their handlers run elsewhere. The slide timer
// carries both the state and the time spent in it.
constexpr const char* kLayoutPicture = "pic/parts/toolbar/toolbar.pgx";
constexpr const char* kBarPicture = "pic/parts/toolbar/bar.pgx";
constexpr const char* kButtonsPicture = "pic/parts/toolbar/buttons.pgx";
constexpr const char* kPickPicture = "pic/parts/toolbar/pick.pgx";
constexpr const char* kTrackPicture = "pic/parts/toolbar/sld_bar.pgx";
constexpr int32_t kTipsOrder = 100;
// The slider's range in whole steps. Its lowest value is also what the slider shows while the
// sound is muted.
constexpr int32_t kVolumeMin = -10;
constexpr int32_t kVolumeMax = 0;
// The twelve function keys have consecutive codes, so F1 is 112 and F12 is 123.
constexpr uint32_t kVirtualKeyF1 = 112;

// The values are more than names: they index buttons_ and the table in SetEnabledStates, pick the
// picture cell, the "%f_btn" layer and the tip text, and give the function key. A new order here
// needs the same order in all of those.
enum Button : int32_t {
    kSystem = 0,
    kSound = 1,
    kVolumeDown = 2,
    kVolumeUp = 3,
    kSave = 4,
    kLoad = 5,
    kQuickSave = 6,
    kQuickLoad = 7,
    kHistory = 8,
    kStop = 9,
    kAutoPlay = 10,
    kSkip = 11,
    kPin = 12,
};

// Indexed by the slide state in SetSlideState, so the order must match the values of the states.
const char* const kStateNames[] = {"hidden", "sliding_in", "shown", "sliding_out"};

// Without a player the request is dropped, so callers need no check of their own.
void Post(IKScPlayer* player, const char* name, const char* param = "") {
    if (player != nullptr) player->PostRequest(name, param);
}

}  // namespace

// The edge is settled first, because the bar's cell, its shown and hidden places and the origin of
// the buttons' zoom all depend on it. A bar built without a player or global node keeps the
// default edge and pin state.
AvgToolBar::AvgToolBar() {
    SetFlags(0x5001);
    ref_ptr<IKBg> layout = AvgLoadPartsPicture(kLayoutPicture);

    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global != nullptr) {
        // Only "up" moves the bar to the top; any other word, or none, leaves position_ at its
        // default.
        if (KestScSettingWord(global, "/config/screen/toolbar_position") == "up") position_ = 0;
        fixed_ = KestScSettingWord(global, "/config/screen/toolbar_fix") == "fix" ? 1 : 0;
    }
    const bool bottom = position_ == 1;

    face_ = KestCreateSpriteBg();
    ref_ptr<IKBg> barPicture = AvgLoadPartsPicture(kBarPicture);
    face_->SetBgCell(barPicture.get());
    face_->SelectCell(bottom ? 0 : 1);

    bar_ = AvgLayerRect(layout.get(), "%bar", bottom ? 0 : 1);
    shown_[0] = bar_.left;
    shown_[1] = bar_.top;
    // Only the vertical place differs between shown and hidden. A bottom bar from 560 to 600 hides
    // at 600; a top bar from 0 to 40 hides at 2 * 0 - 40 = -40.
    hidden_[0] = bar_.left;
    // The bar moves off its edge by its own height.
    hidden_[1] = bottom ? bar_.bottom : 2 * bar_.top - bar_.bottom;
    face_->SetPosition(0, 0, 0);
    AddChild(face_.get(), 0);
    SetSizeFrom(face_->GetSize());
    // The layout picture lays the buttons, the slider and the bar windows out on the bottom
    // bar: their places within the bar are taken from there for either edge, so that a top
    // bar holds them at the same places (taken from "%bar" 1, they would lie off the bar).
    base_ = AvgLayerRect(layout.get(), "%bar", 0);

    ref_ptr<IKBg> pictures = AvgLoadPartsPicture(kButtonsPicture);
    for (int32_t n = 0; n < kButtons; ++n) {
        ref_ptr<AvgToolBarButton> button(new AvgToolBarButton(pictures.get(), n));
        const RECT r = AvgLayerRect(layout.get(), "%f_btn", n);
        button->SetPosition(r.left - base_.left, r.top - base_.top, 0);
        // The zoom grows away from the screen edge.
        const int32_t w = button->GetSize()[0];
        // The origin is the middle of the bottom side for a bottom bar and of the top side for a
        // top bar, so the side at the screen edge stays put while the button zooms.
        button->SetOrigin(w / 2, bottom ? button->GetSize()[1] : 0, 0);
        AddChild(button.get(), 0);
        button->SetTipText(("toolbar:" + std::to_string(n)).c_str());
        buttons_[static_cast<size_t>(n)] = button;
    }
    // Sound and pin keep their state between clicks; HandleButtons sets the others back to off
    // once they have acted.
    buttons_[kSound]->SetButtonType(KestUIButton::kToggle, false);
    buttons_[kPin]->SetButtonType(KestUIButton::kToggle, false);
    // Set from the setting here, since HandleButtons only writes the pin's state and does not read
    // it back.
    buttons_[kPin]->SetOn(fixed_ != 0);
    if (AvgOpenQuickSave().get() == nullptr) buttons_[kQuickLoad]->SetEnabled(false);

    ref_ptr<IKBg> track = AvgLoadPartsPicture(kTrackPicture);
    ref_ptr<IKBg> pick = AvgLoadPartsPicture(kPickPicture);
    const int32_t trackCells[6] = {0, 0, 0, 0, 0, 0};
    ref_ptr<KestSpriteParts> trackLook(new KestSpritePattern(track.get(), 0, trackCells));
    ref_ptr<KestSpriteParts> thumbLook(new AvgPatternSprite(pick.get(), 0, true));
    slider_ = ref_ptr<KestBasicSlider>(new KestBasicSlider(trackLook.get(), thumbLook.get(), 0));
    AddChild(slider_.get(), 0);
    const RECT v = AvgLayerRect(layout.get(), "%volume", 0);
    slider_->SetPosition(v.left - base_.left, v.top - base_.top, 0);
    slider_->SetRangeXInt(kVolumeMin, kVolumeMax, 0);
    // Starts equal to the slider, so that its initial value is not taken for a change in
    // HandleSlider.
    lastVolume_ = slider_->GetValueXInt();

    autoWinRect_ = AvgLayerRect(layout.get(), "%auto_win", 0);
    historyWinRect_ = AvgLayerRect(layout.get(), "%his_win", 0);

    // Invisible only until the first frame: Slide makes the bar visible and puts it at its hidden
    // place.
    SetVisible(false);
    slide_.Reset(0, kHidden);
    hideDelay_.Reset(0, 0);

    tips_ = ref_ptr<ToolbarTips>(new ToolbarTips());
    AddChild(tips_.get(), kTipsOrder);
}

AvgToolBar::~AvgToolBar() = default;

// The order matters: the enabled states come before the keys, which skip disabled buttons, and the
// buttons come before the keys, so a button switched on by a key acts one frame later.
void AvgToolBar::OnFrame() {
    KestUISprite::OnFrame();
    IKScPlayer* player = AvgGetScPlayer();
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    POINT pointer{0, 0};
    if (input != nullptr && input->GetMousePosition() != nullptr) pointer = *input->GetMousePosition();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (player != nullptr) {
        // These two value objects are fetched when the player first offers them and then kept,
        // because a bar may be built before there is a player.
        if (autoState_.get() == nullptr && player->GetSettingsNode() != nullptr)
            autoState_ = ref_ptr<IKCDBDataLong>(player->GetSettingsNode()->GetLong("avg/auto_play/state"));
        if (quickSaved_.get() == nullptr && global != nullptr)
            quickSaved_ = ref_ptr<IKCDBDataLong>(global->GetLong("/quorvexil/system/qsaved"));
    }

    Flags f{};
    f.autoplay = autoState_.get() != nullptr && autoState_->Get() == 1;
    f.skipping = player != nullptr && player->GetSkipMode() > 4;
    f.history = player != nullptr && player->GetLocalNode() != nullptr &&
                player->GetLocalNode()->GetLong("/system/history/active")->Get() != 0;
    f.replay = player != nullptr && player->GetVariable("%memory%") != 0;

    SetEnabledStates(f);
    if (global != nullptr) {
        HandleButtons(f, player, global);
        HandleSlider(global);
    }
    if (input != nullptr) {
        // F1 stands for button 0 and F12 for button 11, skip; the pin, button 12, has no key.
        for (int32_t n = 0; n < 12; ++n) {
            if (!(input->GetState(kVirtualKeyF1 + static_cast<uint32_t>(n)) & 0x1)) continue;
            KestBasicButton* button = buttons_[static_cast<size_t>(n)].get();
            if (!button->IsEnabled()) continue;
            // The key differs from the button here: it posts "need_conf", while a click on the
            // button saves without a question.
            if (n == kQuickSave) {
                // F7 asks first; the flag is set whatever the answer.
                Post(player, "qsave", "need_conf");
                if (quickSaved_.get() != nullptr) quickSaved_->Set(1);
            } else {
                // Acts as if clicked (toggled, for the sound button) on the next frame.
                button->SetOn(!button->IsOn());
            }
        }
    }
    // A running request pushes the bar away, except in history mode, where the bar stays usable.
    // Disabled requests push it away in either case.
    const bool suppressed =
        player != nullptr && ((player->IsProcessingRequest() && !f.history) || !player->AreRequestsEnabled());
    Slide(suppressed, pointer);
    RunWindows(f);
}

// Decides every button anew from the flags. In history mode only sound, volume and pin stay
// enabled, and stop while auto-play or skipping runs. A replay takes away the four save and load
// buttons.
void AvgToolBar::SetEnabledStates(const Flags& f) {
    const bool quickSaved = quickSaved_.get() != nullptr && quickSaved_->Get() == 1;
    const bool free = !f.history && !f.replay;
    // One entry for each button in the order of the Button values; a shifted line would enable the
    // wrong button.
    const bool enabled[kButtons] = {
        !f.history,                 // system menu
        true, true, true,           // sound, volume down, volume up
        free, free, free,           // save, load, quick save
        free && quickSaved,         // quick load
        !f.history,                 // history
        f.autoplay || f.skipping,   // stop
        !f.history && !f.autoplay,  // auto-play
        !f.history,                 // skip
        true,                       // pin
    };
    for (int32_t n = 0; n < kButtons; ++n) buttons_[static_cast<size_t>(n)]->SetEnabled(enabled[n]);
}

// A button that is on has been clicked or set by a function key. Apart from the two toggles, it
// does its work once and is switched off again.
void AvgToolBar::HandleButtons(const Flags& f, IKScPlayer* player, IKCDBNode* global) {
    // Looked up at each call and not kept, since restoring the configuration replaces the value
    // objects of the "config" tree.
    IKCDBDataLong* mute = global->GetLong("config/volume/mute");
    for (int32_t n = 0; n < kButtons; ++n) {
        KestBasicButton* button = buttons_[static_cast<size_t>(n)].get();
        if (n == kSound) {
            // On means audible, so the button is the inverse of the mute setting. A change by the
            // user is written; otherwise the button follows the setting, which shows a mute made
            // elsewhere.
            if (button->GetButtonFlags() & KestUIButton::kChanged)
                mute->Set(button->IsOn() ? 0 : 1);
            else
                button->SetOn(KestScSettingNumber(global, "config/volume/mute", 0) == 0);
            continue;
        }
        if (n == kPin) {
            if (button->GetButtonFlags() & KestUIButton::kChanged) {
                fixed_ = button->IsOn() ? 1 : 0;
                global->GetString("/config/screen/toolbar_fix")->Set(fixed_ ? "fix" : "free");
            }
            continue;
        }
        if (!button->IsOn()) continue;
        switch (n) {
            case kSystem: Post(player, "system"); break;
            case kVolumeDown: StepVolume(-1, global); break;
            case kVolumeUp: StepVolume(1, global); break;
            case kSave: Post(player, "save"); break;
            case kLoad: Post(player, "load"); break;
            case kQuickSave:
                Post(player, "qsave");
                if (quickSaved_.get() != nullptr) quickSaved_->Set(1);
                break;
            case kQuickLoad: Post(player, "qload"); break;
            case kHistory: Post(player, "history"); break;
            case kStop:
                // The player keeps the later post: skipping's end wins over auto-play's.
                if (f.autoplay) Post(player, "autoplay_end");
                if (f.skipping) Post(player, "skip_to_menu_end");
                break;
            case kAutoPlay: Post(player, "autoplay"); break;
            case kSkip: Post(player, "skip_to_menu"); break;
            default: break;
        }
        // Without this the button would still be on in the next frame and post its request again.
        button->SetOn(false);
    }
}

// Moves the master volume by one step and keeps slider and settings in line. Muted with -4 stored,
// a step up gives -3 and sound again; at 0 a step up stays at 0.
void AvgToolBar::StepVolume(int32_t delta, IKCDBNode* global) {
    IKCDBDataLong* mute = global->GetLong("config/volume/mute");
    IKCDBDataLong* master = global->GetLong("config/volume/master");
    int32_t value = slider_->GetValueXInt();
    // While muted the slider stands at the minimum, so it cannot serve as the starting value.
    if (KestScSettingNumber(global, "config/volume/mute", 0) != 0) {
        // A step unmutes, starting from the stored volume.
        value = KestScSettingNumber(global, "config/volume/master", 0);
        mute->Set(0);
    }
    value = std::clamp(value + delta, kVolumeMin, kVolumeMax);
    slider_->SetValueXInt(value);
    master->Set(value);
    // Marks the value as known, so that HandleSlider, which runs next, does not see the step as a
    // new slider change.
    lastVolume_ = value;
}

// Works in two directions: a new slider value is written to the settings and unmutes, but only
// while the slider's state flag is set; in all other frames the slider is set from the settings.
void AvgToolBar::HandleSlider(IKCDBNode* global) {
    IKCDBDataLong* mute = global->GetLong("config/volume/mute");
    IKCDBDataLong* master = global->GetLong("config/volume/master");
    const int32_t value = slider_->GetValueXInt();
    if ((slider_->GetStateFlags() & 0x10000) && value != lastVolume_) {
        lastVolume_ = value;
        mute->Set(0);
        master->Set(value);
    } else {
        // A muted bar shows -10 while the stored master volume stays untouched, ready for the
        // unmuting.
        slider_->SetValueXInt(KestScSettingNumber(global, "config/volume/mute", 0) != 0
                                  ? kVolumeMin
                                  : KestScSettingNumber(global, "config/volume/master", 0));
    }
}

// Measures against the shown place even while the bar is hidden or moving, so a pointer near the
// edge can call it in. With the bar at y 560, 40 high, and a margin of 10, y from 550 to 610
// counts as inside, both ends included.
bool AvgToolBar::Inside(const POINT& p, int32_t m) {
    const int32_t w = face_->GetSize()[0];
    const int32_t h = face_->GetSize()[1];
    return shown_[0] - m <= p.x && p.x <= shown_[0] + w + m && shown_[1] - m <= p.y && p.y <= shown_[1] + h + m;
}

void AvgToolBar::LockButtons(bool locked) {
    for (auto& button : buttons_) button->SetInputLock(locked);
}

// Resetting the timer restarts its time at 0 and stores the state as its user value, so Slide
// reads from one object where it is and for how long.
void AvgToolBar::SetSlideState(int32_t state) {
    slide_.Reset(0, state);
    AvgReportUiEvent(std::string("toolbar ") + kStateNames[state]);
}

// One step of the slide per frame. A state set here takes effect in the next frame, as the time
// and the state are read once at the top.
void AvgToolBar::Slide(bool suppressed, const POINT& pointer) {
    SetVisible(true);
    KestBasicButton* pin = buttons_[kPin].get();
    const int32_t t = slide_.GetTime();
    switch (slide_.GetUserValue()) {
        case kHidden:
            pin->SetVisible(false);
            SetPosition(hidden_[0], hidden_[1], 0);
            // A suppressed bar stays out, even a fixed one, and its buttons stay locked until it
            // has slid in again.
            if (suppressed) {
                LockButtons(true);
            } else if (Inside(pointer, 10) || fixed_ != 0) {
                SetSlideState(kSlidingIn);
            }
            break;
        case kSlidingIn: {
            pin->SetVisible(true);
            const int32_t c = std::clamp(t, 0, 200);
            // The weight goes from hidden to shown and slows towards the end: time 0 gives 0, 100
            // gives 1 - 10000 * 0.000025 = 0.75, and 200 gives 1.
            const float w = 1.0f - static_cast<float>((c - 200) * (c - 200)) * 0.000025f;
            SetPosition(static_cast<int32_t>((1.0f - w) * static_cast<float>(hidden_[0]) + w * static_cast<float>(shown_[0])),
                        static_cast<int32_t>((1.0f - w) * static_cast<float>(hidden_[1]) + w * static_cast<float>(shown_[1])), 0);
            if (t > 200) {
                // Clears the wait for hiding, so that the bar starts its stay with no count
                // running.
                hideDelay_.Reset(0, 0);
                LockButtons(false);
                SetSlideState(kShown);
            }
            break;
        }
        case kShown:
            pin->SetVisible(true);
            SetPosition(shown_[0], shown_[1], 0);
            if (fixed_ == 0) {
                // The margin is 20 here but 10 for calling the bar in, so a pointer at the border
                // does not make it flicker. Outside, the user value 1 marks a running count;
                // coming back inside clears it, and past 500 the bar leaves.
                if (Inside(pointer, 20)) {
                    hideDelay_.Reset(0, 0);
                } else if (hideDelay_.GetUserValue() == 0) {
                    hideDelay_.Reset(0, 1);
                } else if (hideDelay_.GetTime() > 500) {
                    hideDelay_.Reset(0, 0);
                    LockButtons(true);
                    SetSlideState(kSlidingOut);
                    break;
                }
            }
            // Applies to a fixed bar too; it comes back from the hidden state by itself once
            // nothing suppresses it.
            if (suppressed) {
                // Nothing below a running request's screen may be pressed here.
                LockButtons(true);
                SetSlideState(kSlidingOut);
            }
            break;
        case kSlidingOut:
            pin->SetVisible(true);
            // The pointer is not asked on the way out: the bar first reaches its hidden place, and
            // only then can it be called in again.
            SetPosition(KestEaseValue<int>(1, 300, t, shown_[0], hidden_[0]), KestEaseValue<int>(1, 300, t, shown_[1], hidden_[1]), 0);
            if (t > 300) SetSlideState(kHidden);
            break;
        default: SetSlideState(kHidden); break;
    }
}

// While its mode runs, a panel is made on first need, given "open" and its rest position
// while outside the bar, and added on the next frame; once the mode is off, a panel in the
// bar is closed (and leaves the bar by itself at the end of "close").
template <class Panel>
void AvgToolBar::RunPanel(ref_ptr<Panel>& panel, bool running, const RECT& rest, bool closeOnlyWhenIdle) {
    if (running) {
        // The panel is kept after it closes and used again the next time its mode runs.
        if (panel.get() == nullptr) panel = ref_ptr<Panel>(new Panel());
        if (panel->GetParent() == this) return;
        // Not busy means "open" has not been given yet; the frame that gives it leaves the adding
        // to a later one.
        if (panel->IsBusy()) {
            AddChild(panel.get(), 0);
        } else {
            panel->SetState("open");
            // The rest position is relative to the bar, because the panel becomes its child; hence
            // the bar's own corner is taken off.
            panel->SetRestPosition(static_cast<float>(rest.left - base_.left), static_cast<float>(rest.top - base_.top), 0.0f);
        }
        return;
    }
    if (panel.get() == nullptr || panel->GetParent() != this) return;
    const bool closing = std::string(panel->GetState()) == "close";
    // With closeOnlyWhenIdle the close waits until the panel has finished what it is doing;
    // otherwise it cuts in at once, unless "close" already runs, which would be started over in
    // every frame.
    if (closeOnlyWhenIdle ? !panel->IsBusy() : !closing) panel->SetState("close");
}

// The auto-play panel finishes its opening before it closes, while the history panel may be closed
// in the middle of it.
void AvgToolBar::RunWindows(const Flags& f) {
    RunPanel(autoWin_, f.autoplay, autoWinRect_, true);
    RunPanel(historyWin_, f.history, historyWinRect_, false);
}
