// The logo and the title screen (see title_screen.h and avg_title.h).
#include "screens/avg_title.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/music_mng.h"
#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/small_types.h"
#include "data/stream_mng.h"
#include "game/app_class.h"
#include "game/entry.h"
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

constexpr int32_t kCells[6] = {0, 1, 2, 3, 4, 5};
constexpr int32_t kSettingsButton = 2;
constexpr int32_t kExtrasButton = 3;
constexpr int32_t kSettingsProgramItem = 10;

const AvgTitleEvents* g_events = nullptr;

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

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

// Names once per run, by picture, what the title reads of the picture's description and it
// lacks: a writer's picture without its description would otherwise leave every button at 0,0
// (or every look the same) without a word.
void LogPictureGaps(const char* name, IKBg* picture) {
    static std::set<std::string> logged;
    if (picture == nullptr || logged.count(name) != 0) return;
    logged.insert(name);
    for (const std::string& gap : AvgTitlePictureGaps(name, picture)) KestSystemLog().Print("AvgTitle: " + gap);
}

KestSpriteParts* ButtonLook(int32_t index) {
    ref_ptr<IKBg> picture = KestLoadBg(AVG_TITLE_BUTTON_PICTURE, 5);
    LogPictureGaps(AVG_TITLE_BUTTON_PICTURE, picture.get());
    return new KestSpritePatternEx(picture.get(), index, kCells, true);
}

void RunWhileBusy(AvgCommonMenu* menu) {
    while (menu->IsBusy()) KestRunFrame();
}

// The sub-menu of a button: its items, the choice, then the menu closed and the button off.
int32_t RunSubMenu(AvgTitleButton* button, int32_t code) {
    std::vector<std::pair<int32_t, std::string>> items;
    if (button->GetIndex() == kSettingsButton) {
        items = {{3, kp::Lit("環境設定")}, {4, kp::Lit("音量設定")}, {kSettingsProgramItem, kp::Lit("ミニゲーム設定")}, {0, kp::Lit("閉じる")}};
    } else {
        items = {{5, kp::Lit("回想モード")}, {6, kp::Lit("フリープレイモード")}, {0, kp::Lit("閉じる")}};
    }
    ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
    for (const auto& [id, label] : items) menu->AddItem(id, label.c_str());
    const float* at = button->GetPosition();
    const int32_t mx = static_cast<int32_t>(at[0]) - 20, my = static_cast<int32_t>(at[1]) - 20;
    menu->SetPosition(mx, my, 0);
    if (KestRootJob* root = Root()) root->AddChild(menu.get(), 1002);
    menu->SetState("open");
    RunWhileBusy(menu.get());
    button->SetInputLock(true);
    while (menu->GetResult() == -1 && !menu->IsCancelled()) KestRunFrame();
    const bool cancelled = menu->IsCancelled() && menu->GetResult() == -1;
    const int32_t chosen = cancelled ? -1 : menu->GetResult();
    if (g_events != nullptr && g_events->menu) g_events->menu(button->GetIndex(), items, mx, my, chosen);
    if (cancelled) {
        code = 0;
    } else if (button->GetIndex() == kSettingsButton && chosen == kSettingsProgramItem) {
        const bool started = AvgStartSettingsProgram();
        if (g_events != nullptr && g_events->start) g_events->start(AVG_SETTINGS_PROGRAM, started);
    } else {
        code = chosen;
    }
    button->SetInputLock(false);
    menu->SetState("close");
    RunWhileBusy(menu.get());
    menu->RemoveFromParent();
    button->SetOn(false);
    return code;
}

// A layer the title reads: entries 0 .. count - 1, each with a four-number rect.
struct LayerNeed {
    const char* picture;
    const char* layer;
    int32_t count;
    const char* why;
};

const LayerNeed kLayerNeeds[] = {
    {AVG_TITLE_PICTURE, "%logo", 1, "the title places its logo by it; without it the logo stands at 0,0"},
    {AVG_TITLE_PICTURE, "%btn", 5, "the title places its buttons by it; without it they stand at 0,0"},
    {AVG_TITLE_BUTTON_PICTURE, "%parts", 5, "each button's look is cut by it; without it every button shows cell 0 whole"},
};

// The buttons' six looks (normal, on, focus, on with focus, disabled, disabled and on).
constexpr int32_t kButtonLooks = 6;

// "0-4" for a run of indexes, else "1, 3".
std::string IndexList(const std::vector<int32_t>& indexes) {
    bool run = indexes.size() > 2;
    for (size_t i = 1; i < indexes.size(); ++i) run = run && indexes[i] == indexes[i - 1] + 1;
    if (run) return std::to_string(indexes.front()) + "-" + std::to_string(indexes.back());
    std::string out;
    for (int32_t n : indexes) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

}  // namespace

std::vector<std::string> AvgTitlePictureGaps(const char* name, IKBg* picture) {
    std::vector<std::string> gaps;
    if (picture == nullptr || name == nullptr) return gaps;
    for (const LayerNeed& need : kLayerNeeds) {
        if (std::strcmp(need.picture, name) != 0) continue;
        std::vector<int32_t> missing;
        for (int32_t n = 0; n < need.count; ++n) {
            RECT r;
            const std::string key = std::string("LayerInfo/") + need.layer + "/" + std::to_string(n) + "/rect";
            if (!KestDescRect(picture->GetInfo(), key.c_str(), &r)) missing.push_back(n);
        }
        if (missing.empty()) continue;
        gaps.push_back(std::string("picture \"") + name + "\": the description lacks layer " + need.layer + " " +
                       IndexList(missing) + " (" + need.why + ")");
    }
    if (std::strcmp(name, AVG_TITLE_BUTTON_PICTURE) == 0) {
        const int32_t cells = KestBgInfo(picture).GetCellCount();
        if (cells < kButtonLooks) {
            gaps.push_back(std::string("picture \"") + name + "\": the description has " + std::to_string(cells) +
                           (cells == 1 ? " cell" : " cells") + " (PgxInfo) where the buttons show " +
                           std::to_string(kButtonLooks) + " looks; the looks past them show the last");
        }
    }
    return gaps;
}

std::vector<std::string> AvgTitleDescriptionGaps() {
    std::vector<std::string> gaps;
    for (const char* name : {AVG_TITLE_PICTURE, AVG_TITLE_BUTTON_PICTURE}) {
        // A picture that is not there is the picture manager's to report (its box); it is not
        // asked for here, so that no box is added.
        if (KestOpenStream(name).get() == nullptr) continue;
        ref_ptr<IKBg> picture = KestLoadBg(name, 5);
        for (const std::string& gap : AvgTitlePictureGaps(name, picture.get())) gaps.push_back(gap);
    }
    return gaps;
}

void AvgSetTitleEvents(const AvgTitleEvents* events) { g_events = events; }

// --- AvgTitleButton ---

AvgTitleButton::AvgTitleButton(int32_t index)
    : KestBasicButton(ref_ptr<KestSpriteParts>(ButtonLook(index)).get(), KestUIButton::kPush, false), index_(index) {
    appear_.Reset(0, kHidden);
}

AvgTitleButton::~AvgTitleButton() = default;

void AvgTitleButton::OnAttachedToRoot() {}

void AvgTitleButton::UpdateLook() {
    KestBasicButton::UpdateLook();
    if (IsInputLocked()) return;
    const int32_t t = appear_.GetTime();
    switch (appear_.GetUserValue()) {
        case kAppearing:
            if (t < 0) {
                SetPosition(800, y, 0);
            } else if (t < kRiseMs) {
                SetPosition(x, y + KestEaseValue<int>(1, kRiseMs, t, kRise, 0), 0);
                SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, kRiseMs, t, 0, 255)));
            } else {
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
    if (t < 0) return;
    const int32_t y = KestEaseValue<int>(0, duration, t, kTop, 0);
    picture_->SetPosition(0, y, 0);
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
    if (SUCCEEDED(KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, music)) && music.get() != nullptr)
        music->PlayFile(AVG_TITLE_MUSIC, true, 0, 0, 0);
    KestFreezeScreen();
    KestRootJob* root = Root();
    if (root == nullptr) return AVG_TITLE_QUIT;

    ref_ptr<IKBg> titlePicture = KestLoadBg(AVG_TITLE_PICTURE, 5);
    LogPictureGaps(AVG_TITLE_PICTURE, titlePicture.get());
    ref_ptr<KestSpriteBox> cover(new KestSpriteBox());
    cover->SetSize(800, 600);
    cover->SetColor(KestColor{255, 255, 255, 255});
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
        b->x = r.left;
        b->y = r.top;
        buttons.push_back(b);
    }
    if (AvgGetExitFlagTotal() == 0) buttons[kExtrasButton]->SetEnabled(false);
    if (g_events != nullptr && g_events->built) g_events->built();
    KestFadeAndWait(new SfCrossFade(4), 600);

    KestRunFrame();
    KestTimeCounter phase;
    phase.Reset(0, 0);
    scroll->GetTimer().Reset(0, TitleScroll::kScrolling);
    scroll->duration = 5000;
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);

    // A: the opening, until the flash (cut short by any input before 3800 ms).
    int32_t flashMs = 0;
    for (;;) {
        const int32_t t = phase.GetTime();
        cover->SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 1200, t, 255, 0)));
        if (t >= 3800) {
            flashMs = 1200;
            break;
        }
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
        if (t >= flashMs) break;
        KestRunFrame();
    }
    scroll->RemoveFromParent();
    scroll = ref_ptr<TitleScroll>();
    title->SetVisible(true);
    logo->SetVisible(true);
    // C: the title fades in from white; input does not shorten it.
    phase.Reset(0, 0);
    do {
        KestRunFrame();
        cover->SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 1200, phase.GetTime(), 255, 0)));
    } while (cover->GetAlpha() != 0);

    // The buttons rise one after another.
    phase.Reset(0, 0);
    const KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
    std::vector<AvgTitleButton*> raw;
    for (int32_t i = 0; i < 5; ++i) {
        buttons[i]->SetVisible(true);
        buttons[i]->SetKeyNavigation(&nav);
        buttons[i]->GetAppearTimer().Reset(-200 * i, AvgTitleButton::kAppearing);
        raw.push_back(buttons[i].get());
    }
    if (g_events != nullptr && g_events->waiting) g_events->waiting(logoRect.left, logoRect.top, raw);

    int32_t code = 0;
    do {
        for (int32_t i = 0; i < 5; ++i) {
            if (!buttons[i]->IsOn()) continue;
            switch (i) {
                case 0: code = AVG_TITLE_NEW_GAME; break;
                case 1: code = AVG_TITLE_LOAD; break;
                case 4: code = AVG_TITLE_QUIT; break;
                default: code = RunSubMenu(buttons[i].get(), code); break;
            }
        }
        KestRunFrame();
    } while (code == 0);

    KestFreezeScreen();
    return code;
}
