// The system menu (see system_menu.h).
#include "game/system_menu.h"

#include <string>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/common_menu.h"
#include "game/common_parts.h"
#include "game/entry.h"
#include "game/settings_program.h"
#include "game/ui_events.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/text.h"
#include "scenario/sc_settings.h"

namespace {

// Builds the system menu, runs it to its end and carries out the choice. Both ways of opening it
// go through RunSystemMenu and differ only in the placer they hand over. The call blocks: it steps
// frames itself until an item is chosen or the menu is cancelled. Act then posts a request to the
// player, except for the settings program, which it starts directly, and quitting, which goes
// through the window's close message.
constexpr const char* kToolbarLayout = "pic/parts/toolbar/toolbar.pgx";
constexpr int32_t kMenuOrder = 1000;

// These numbers also appear in the UI event line, so changing one changes that text. The order on
// the screen comes from the AddItem calls, not from the values.
enum SystemItem : int32_t {
    kReturn = 0,
    kConfig = 1,
    kVolume = 2,
    kHideWindow = 3,
    kSkip = 4,
    kQuit = 5,
    kSave = 6,
    kLoad = 7,
    kMinigameSettings = 8,
    kClose = 99,
};

void Post(IKScPlayer* player, const char* request) {
    // Without a player the choice is dropped and the menu just closes.
    if (player != nullptr) player->PostRequest(request, "");
}

void Act(int32_t id, IKScPlayer* player) {
    switch (id) {
        case kReturn: Post(player, "return"); break;
        case kConfig: Post(player, "config"); break;
        case kVolume: Post(player, "volume"); break;
        case kHideWindow: Post(player, "win_hide"); break;
        case kSkip: Post(player, "skip_to_menu"); break;
        case kSave: Post(player, "save"); break;
        case kLoad: Post(player, "load"); break;
        case kMinigameSettings:
            // Started without a shell from the game folder; a missing program changes nothing.
            AvgStartSettingsProgram();
            break;
        case kQuit:
            // The window's close handling asks and, on OK, ends the run at the next frame.
            kp::SendMessage(AvgGetMainWindowHandle(), kp::WM_CLOSE, 0, 0);
            break;
        default: break;  // 99 and a cancel
    }
}

// Places the laid-out menu: at the bar, or at the pointer.
using Placer = void (*)(AvgCommonMenu* menu, IKScPlayer* player);

void PlaceAtBar(AvgCommonMenu* menu, IKScPlayer* player) {
    // The height is read here, so the menu must have been laid out before it is placed.
    const int32_t h = menu->GetSize()[1];
    ref_ptr<IKBg> layout = AvgLoadPartsPicture(kToolbarLayout);
    const std::string position =
        KestScSettingWord(player != nullptr ? player->GetGlobalNode() : nullptr, "/config/screen/toolbar_position");
    if (position == "up" || position == "top") {
        // Below a bar at the top, where the toolbar puts it for "up".
        const RECT bar = AvgLayerRect(layout.get(), "%bar", 1);
        menu->SetPositionVector(static_cast<float>(bar.left), static_cast<float>(bar.bottom), 0.0f);
    } else {
        const RECT bar = AvgLayerRect(layout.get(), "%bar", 0);
        // The menu's lower edge meets the bar's top: a bar at 570 and a menu 200 high give y =
        // 370. A missing player or any other setting word also ends here.
        menu->SetPositionVector(static_cast<float>(bar.left), static_cast<float>(bar.top - h), 0.0f);
    }
}

void PlaceAtMouse(AvgCommonMenu* menu, IKScPlayer*) {
    const int32_t w = menu->GetSize()[0];
    const int32_t h = menu->GetSize()[1];
    // Stays at the top left corner when there is no input object or no mouse position.
    POINT p{0, 0};
    if (IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance)) {
        if (const POINT* at = input->GetMousePosition()) p = *at;
    }
    int32_t x = p.x;
    int32_t y = p.y;
    // Pushed back inside the 800 x 600 screen: a pointer at 750 with a menu 120 wide would reach
    // 870, so x becomes 680.
    if (x + w >= 800) x = 800 - w;
    if (y + h >= 600) y = 600 - h;
    menu->SetPositionVector(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

void RunSystemMenu(Placer place) {
    IKScPlayer* player = AvgGetScPlayer();
    const bool replay = player != nullptr && player->GetVariable("%memory%") != 0;
    // Held here: a quit leaving the loop lets the tree drop the menu at its next step.
    ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
    menu->AddItem(kReturn, replay ? kp::Lit("回想を終了する") : kp::Lit("タイトルへ戻る"));
    menu->AddItem(kConfig, kp::Lit("ゲーム設定"));
    menu->AddItem(kVolume, kp::Lit("音響設定"));
    menu->AddItem(kMinigameSettings, kp::Lit("ミニゲーム設定"));
    menu->AddItem(kHideWindow, kp::Lit("ウィンドウ消去"));
    menu->AddItem(kSkip, kp::Lit("スキップ"));
    menu->AddItem(kQuit, kp::Lit("ゲーム終了"));
    // A replay offers neither saving nor loading, and its first item ends the replay under the
    // same id as the return to the title.
    if (!replay) {
        menu->AddItem(kSave, kp::Lit("セーブ"));
        menu->AddItem(kLoad, kp::Lit("ロード"));
    }
    menu->AddItem(kClose, kp::Lit("閉じる"));

    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return;
    root->AddChild(menu.get(), kMenuOrder);
    // Layout comes before the placer, which needs the finished size.
    menu->Layout();
    place(menu.get(), player);

    // The first loop lets the opening state run out, and the second waits for the player. A result
    // of -1 means nothing chosen yet, so a cancel needs its own test.
    menu->SetState("open");
    while (menu->IsBusy()) KestRunFrame();
    while (menu->GetResult() == -1 && !menu->IsCancelled()) KestRunFrame();
    menu->SetState("close");
    const int32_t result = menu->GetResult();
    // The line is put together only for a listener. Choosing save outside a replay gives "menu
    // system 0 1 2 8 3 4 5 6 7 99 at 10,20 -> 6" for a menu at 10,20.
    if (AvgHasUiEventSink()) {
        std::string line = "menu system";
        for (const auto& item : menu->GetItems()) line += " " + std::to_string(item.id);
        line += " at " + std::to_string(static_cast<int32_t>(menu->GetPosition()[0])) + "," +
                std::to_string(static_cast<int32_t>(menu->GetPosition()[1]));
        line += " -> " + (result == -1 ? std::string("cancel") : std::to_string(result));
        AvgReportUiEvent(line);
    }
    // Acts while the menu is still closing, so the request is already posted when the closing
    // frames below run.
    Act(result, player);
    while (menu->IsBusy()) KestRunFrame();
    menu->RemoveFromParent();
}

}  // namespace

void AvgOpenSystemMenuAtBar() { RunSystemMenu(PlaceAtBar); }

void AvgOpenSystemMenuAtMouse() { RunSystemMenu(PlaceAtMouse); }

// For a menu built elsewhere; the caller lays it out first, as RunSystemMenu does.
void AvgPlaceMenuAtBar(AvgCommonMenu* menu) {
    if (menu != nullptr) PlaceAtBar(menu, AvgGetScPlayer());
}

HWND AvgGetMainWindowHandle() {
    IKWindow* window = KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance);
    return window != nullptr ? window->GetHandle() : nullptr;
}
