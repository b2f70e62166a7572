// The logo and the title screen (see title_screen.h and avg_title.h).
#include "screens/avg_title.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/music_mng.h"
#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/small_types.h"
#include "game/app_class.h"
#include "game/entry.h"
#include "game/layer_needs.h"
#include "game/settings_program.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"
#include "game/common_menu.h"
#include "screens/title_screen.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_box.h"
#include "sprite/sprite_pattern.h"

namespace {

// Shows the logo, then the title: a scrolling opening, a white flash, a fade from white and five
// buttons whose choice becomes the returned code. AvgRunTitleScreen steps through these phases
// with one counter, while the scroll and the buttons move themselves from their own timers on each
// frame. Buttons 2 and 3 open RunSubMenu, which runs frames of its own and may return 0 to keep
// the title waiting. Both screens leave the display frozen, so that the next transition can start
// from it.
constexpr int32_t kCells[6] = {0, 1, 2, 3, 4, 5};
constexpr int32_t kSettingsButton = 2;
constexpr int32_t kExtrasButton = 3;
// Not a title code: RunSubMenu handles this item itself and does not return it.
constexpr int32_t kSettingsProgramItem = 10;

const AvgTitleEvents* g_events = nullptr;

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

// n tells apart layers of the same name, such as the five %btn layers.
RECT LayerRect(IKBg* picture, const char* name, int32_t n) {
    RECT r{0, 0, 0, 0};
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, n, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

ref_ptr<KestSpriteBg> PictureSprite(const char* name) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    sprite->SetBgCell(picture.get());
    return sprite;
}

// The caller takes over the new object: the button's constructor wraps it in a ref_ptr that lasts
// until the base constructor has finished.
KestSpriteParts* ButtonLook(int32_t index) {
    ref_ptr<IKBg> picture = KestLoadBg(AVG_TITLE_BUTTON_PICTURE, 5);
    AvgLogPictureGaps(AVG_TITLE_BUTTON_PICTURE, picture.get());
    return new KestSpritePatternEx(picture.get(), index, kCells, true);
}

void RunWhileBusy(AvgCommonMenu* menu) {
    while (menu->IsBusy()) KestRunFrame();
}

// The sub-menu of a button: its items, the choice, then the menu closed and the button off.
int32_t RunSubMenu(AvgTitleButton* button, int32_t code) {
    // The ids double as the codes returned to the title loop, apart from kSettingsProgramItem. The
    // closing item is 0, which keeps the title running.
    std::vector<std::pair<int32_t, std::string>> items;
    if (button->GetIndex() == kSettingsButton) {
        items = {{3, kp::Lit("環境設定")}, {4, kp::Lit("音量設定")}, {kSettingsProgramItem, kp::Lit("ミニゲーム設定")}, {0, kp::Lit("閉じる")}};
    } else {
        items = {{5, kp::Lit("回想モード")}, {6, kp::Lit("フリープレイモード")}, {0, kp::Lit("閉じる")}};
    }
    ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
    for (const auto& [id, label] : items) menu->AddItem(id, label.c_str());
    const float* at = button->GetPosition();
    // The menu opens 20 pixels up and left of the button: a button at (300, 400) puts it at (280,
    // 380).
    const int32_t mx = static_cast<int32_t>(at[0]) - 20, my = static_cast<int32_t>(at[1]) - 20;
    menu->SetPosition(mx, my, 0);
    if (KestRootJob* root = Root()) root->AddChild(menu.get(), 1002);
    menu->SetState("open");
    RunWhileBusy(menu.get());
    // The lock also makes UpdateLook skip its appearance step, so the button stays where it is
    // while the menu waits.
    button->SetInputLock(true);
    while (menu->GetResult() == -1 && !menu->IsCancelled()) KestRunFrame();
    // A result wins over a cancel that arrives with it.
    const bool cancelled = menu->IsCancelled() && menu->GetResult() == -1;
    const int32_t chosen = cancelled ? -1 : menu->GetResult();
    if (g_events != nullptr && g_events->menu) g_events->menu(button->GetIndex(), items, mx, my, chosen);
    if (cancelled) {
        code = 0;
    } else if (button->GetIndex() == kSettingsButton && chosen == kSettingsProgramItem) {
        // code is left as it was passed in, normally 0, so the title goes on waiting after the
        // program has been started.
        const bool started = AvgStartSettingsProgram();
        if (g_events != nullptr && g_events->start) g_events->start(AVG_SETTINGS_PROGRAM, started);
    } else {
        code = chosen;
    }
    button->SetInputLock(false);
    menu->SetState("close");
    // The menu stays attached until its closing has run to the end; removed earlier, it would
    // vanish at once.
    RunWhileBusy(menu.get());
    menu->RemoveFromParent();
    // Without this the title loop would find the button still on and open the menu again.
    button->SetOn(false);
    return code;
}

}  // namespace

void AvgSetTitleEvents(const AvgTitleEvents* events) { g_events = events; }

// --- AvgTitleButton ---

AvgTitleButton::AvgTitleButton(int32_t index)
    : KestBasicButton(ref_ptr<KestSpriteParts>(ButtonLook(index)).get(), KestUIButton::kPush, false), index_(index) {
    // Stays hidden until AvgRunTitleScreen switches the timer to kAppearing.
    appear_.Reset(0, kHidden);
}

AvgTitleButton::~AvgTitleButton() = default;

void AvgTitleButton::OnAttachedToRoot() {}

void AvgTitleButton::UpdateLook() {
    // The base goes first, so that the position and alpha set below have the last word.
    KestBasicButton::UpdateLook();
    if (IsInputLocked()) return;
    const int32_t t = appear_.GetTime();
    switch (appear_.GetUserValue()) {
        case kAppearing:
            if (t < 0) {
                // A negative time is the wait before this button's turn; until then it is parked
                // at the right edge of the 800 pixel wide screen.
                SetPosition(800, y, 0);
            } else if (t < kRiseMs) {
                // The offset shrinks from kRise to 0 while alpha grows from 0 to 255, so the
                // button settles exactly on y.
                SetPosition(x, y + KestEaseValue<int>(1, kRiseMs, t, kRise, 0), 0);
                SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, kRiseMs, t, 0, 255)));
            } else {
                // From kShown on, the switch falls to its default and no longer touches position
                // or alpha.
                appear_.Reset(0, kShown);
                SetPosition(x, y, 0);
                SetAlpha(255);
            }
            break;
        case kHidden:
            SetPosition(800, 600, 0);
            SetAlpha(0);
            break;
        default:
            break;
    }
}

// --- TitleScroll ---

TitleScroll::TitleScroll() {
    picture_ = PictureSprite(AVG_TITLE_SCROLL_PICTURE);
    picture_->SetPosition(0, kTop, 0);
    AddChild(picture_.get(), 0);
    timer_.Reset(0, kWaiting);
}

TitleScroll::~TitleScroll() = default;

void TitleScroll::OnFrame() {
    KestSprite::OnFrame();
    if (timer_.GetUserValue() != kScrolling) return;
    const int32_t t = timer_.GetTime();
    // A timer set to a negative time delays the scroll, as it does for the buttons.
    if (t < 0) return;
    const int32_t y = KestEaseValue<int>(0, duration, t, kTop, 0);
    picture_->SetPosition(0, y, 0);
    // The end is told by the position reaching 0, not by the clock; after kDone the picture is no
    // longer moved.
    if (y == 0) timer_.Reset(0, kDone);
}

// --- The logo ---

void AvgShowLogoScreen() {
    ref_ptr<KestSpriteBg> logo = PictureSprite(AVG_LOGO_PICTURE);
    KestFreezeScreen();
    if (KestRootJob* root = Root()) root->AddChild(logo.get(), 0);
    KestFadeAndWait(new SfCrossFade(4), 900);
    KestFreezeScreen();
    // Released here: the frozen picture keeps the logo on the screen until the next transition.
}

// --- The title ---

int32_t AvgRunTitleScreen() {
    // Looked up at each call (not cached): the title outlives any one music manager a tool
    // or test publishes.
    ref_ptr<IKMusicMng> music;
    // Music is optional: without a manager the title runs silently.
    if (SUCCEEDED(KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, music)) && music.get() != nullptr)
        music->PlayFile(AVG_TITLE_MUSIC, true, 0, 0, 0);
    KestFreezeScreen();
    KestRootJob* root = Root();
    // With no root nothing can be shown or chosen, so the caller is told to quit.
    if (root == nullptr) return AVG_TITLE_QUIT;

    ref_ptr<IKBg> titlePicture = KestLoadBg(AVG_TITLE_PICTURE, 5);
    AvgLogPictureGaps(AVG_TITLE_PICTURE, titlePicture.get());
    ref_ptr<KestSpriteBox> cover(new KestSpriteBox());
    cover->SetSize(800, 600);
    cover->SetColor(KestColor{255, 255, 255, 255});
    // Orders stack upwards: title 110, logo 200, buttons 210, scroll 400, cover 500. The cover can
    // therefore whiten everything, and the scroll hides the title behind it.
    root->AddChild(cover.get(), 500);
    ref_ptr<KestSpriteBg> title = KestCreateSpriteBg();
    title->SetBgCell(titlePicture.get());
    title->SetVisible(false);
    root->AddChild(title.get(), 110);
    ref_ptr<KestSpriteBg> logo = PictureSprite(AVG_TITLE_LOGO_PICTURE);
    ref_ptr<TitleScroll> scroll(new TitleScroll());
    root->AddChild(scroll.get(), 400);
    const RECT logoRect = LayerRect(titlePicture.get(), "%logo", 0);
    logo->SetPosition(logoRect.left, logoRect.top, 0);
    logo->SetVisible(false);
    root->AddChild(logo.get(), 200);
    std::vector<ref_ptr<AvgTitleButton>> buttons;
    for (int32_t i = 0; i < 5; ++i) {
        ref_ptr<AvgTitleButton> b(new AvgTitleButton(i));
        root->AddChild(b.get(), 210);
        b->SetVisible(false);
        const RECT r = LayerRect(titlePicture.get(), "%btn", i);
        // The target place, which UpdateLook reads once the button starts to appear.
        b->x = r.left;
        b->y = r.top;
        buttons.push_back(b);
    }
    // The extras stay disabled while the exit flag total is 0.
    if (AvgGetExitFlagTotal() == 0) buttons[kExtrasButton]->SetEnabled(false);
    if (g_events != nullptr && g_events->built) g_events->built();
    // The cover is still opaque, so this fades from the previous screen to plain white.
    KestFadeAndWait(new SfCrossFade(4), 600);

    KestRunFrame();
    KestTimeCounter phase;
    phase.Reset(0, 0);
    scroll->GetTimer().Reset(0, TitleScroll::kScrolling);
    // Set before the next frame runs, so OnFrame does not see the scroll started with another
    // duration. Uncut, the flash starts at 3800 and lasts 1200, so the scroll ends just as the
    // screen is full white: 3800 + 1200 = 5000.
    scroll->duration = 5000;
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);

    // A: the opening, until the flash (cut short by any input before 3800 ms).
    int32_t flashMs = 0;
    for (;;) {
        const int32_t t = phase.GetTime();
        // The white clears in the first 1200 ms; after that the code relies on the eased value
        // staying at 0.
        cover->SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 1200, t, 255, 0)));
        if (t >= 3800) {
            flashMs = 1200;
            break;
        }
        // Without an input object the opening runs its full length. A press gives a flash of 500
        // ms instead of 1200.
        if (input != nullptr && input->AnyPressed()) {
            flashMs = 500;
            break;
        }
        KestRunFrame();
    }
    // B: the white flash.
    phase.Reset(0, 0);
    for (;;) {
        const int32_t t = phase.GetTime();
        cover->SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, flashMs, t, 0, 255)));
        // Tested after the alpha is set, so the loop leaves with the cover fully white.
        if (t >= flashMs) break;
        KestRunFrame();
    }
    // The swap from scroll to title happens behind the opaque cover and is not seen.
    scroll->RemoveFromParent();
    scroll = ref_ptr<TitleScroll>();
    title->SetVisible(true);
    logo->SetVisible(true);
    // C: the title fades in from white; input does not shorten it.
    phase.Reset(0, 0);
    do {
        KestRunFrame();
        // Ends on the alpha, not the time: the cover must be fully transparent, since the buttons
        // appear beneath it.
        cover->SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 1200, phase.GetTime(), 255, 0)));
    } while (cover->GetAlpha() != 0);

    // The buttons rise one after another.
    phase.Reset(0, 0);
    const KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
    std::vector<AvgTitleButton*> raw;
    for (int32_t i = 0; i < 5; ++i) {
        buttons[i]->SetVisible(true);
        buttons[i]->SetKeyNavigation(&nav);
        // Each button starts 200 ms after the one before: button 3 begins at -600 and so starts to
        // rise 600 ms after button 0.
        buttons[i]->GetAppearTimer().Reset(-200 * i, AvgTitleButton::kAppearing);
        raw.push_back(buttons[i].get());
    }
    // The plain pointers are borrowed from buttons and are valid only until this function returns.
    if (g_events != nullptr && g_events->waiting) g_events->waiting(logoRect.left, logoRect.top, raw);

    int32_t code = 0;
    do {
        for (int32_t i = 0; i < 5; ++i) {
            // Buttons are read in index order, so if two are on in one pass the later one normally
            // decides the code.
            if (!buttons[i]->IsOn()) continue;
            switch (i) {
                case 0: code = AVG_TITLE_NEW_GAME; break;
                case 1: code = AVG_TITLE_LOAD; break;
                case 4: code = AVG_TITLE_QUIT; break;
                // Buttons 2 and 3 wait inside this call until their menu has closed; a 0 from it
                // means another round.
                default: code = RunSubMenu(buttons[i].get(), code); break;
            }
        }
        KestRunFrame();
    } while (code == 0);

    // Taken while the title's sprites are still alive, so the picture remains for the next
    // transition after they are released.
    KestFreezeScreen();
    return code;
}
