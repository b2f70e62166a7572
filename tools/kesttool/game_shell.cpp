// kesttool game menu|dialog|toolbar (see game_shell.h).
#include "tools/kesttool/game_shell.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/cdb.h"
#include "game/common_dialog.h"
#include "game/common_menu.h"
#include "game/system_menu.h"
#include "game/toolbar.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

// Builds one piece of the game's interface (a menu, a message box, a yes/no dialog or the toolbar)
// on a started game, captures it to a PNG and prints where its parts lie. Each command checks its
// arguments first, enters the game folder, then starts a Shell, which supplies the root job that
// the piece is added to as a child. The piece is opened and frames are run until it has settled,
// with this limit so that one that never settles ends in a failure line instead of a hang. Capture
// comes before the printing, so the printed positions belong to the frame in the picture.
constexpr int32_t kFrameLimit = 1000;

// Joins two numbers for the output: a size with 'x', as in 320x200, and a position with ',', as in
// 40,12.
std::string Pair(int32_t a, int32_t b, char sep) { return std::to_string(a) + sep + std::to_string(b); }

// Axis 0 is x and 1 is y. The world position includes the parents' offsets, so a menu item is
// reported where it stands on the screen; the cast drops the fraction.
int32_t At(KestSprite* s, int axis) { return static_cast<int32_t>(s->GetWorldState()->position[axis]); }

// The game set-up with its player and the root job; the logo's frozen screen let go.
struct Shell {
    // Only constructs the set-up; player and root stay null until Start has returned 0.
    explicit Shell(const std::string& folder) : game(folder) {}
    // 0, or the status of the failure line.
    int Start() {
        // A value here means the run has already ended, and it is the exit status to hand on.
        if (const auto ended = StartGameRun(game)) return *ended;
        player = AvgGetScPlayer();
        root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
        if (player == nullptr || root == nullptr) return Fail("the game's scenario player did not start");
        KestSkipFade();
        return 0;
    }
    // Runs a frame first, so that changes made since the last one are in the picture. A missing
    // main window gives false, just as a failed write does, and callers report both as a file that
    // cannot be written.
    bool Capture(const std::string& png) {
        KestRunFrame();
        IKWindow* main = game.App()->GetWindow();
        return main != nullptr && kp::CaptureFrame(main->GetHandle(), png);
    }
    KestGameSetup game;
    IKScPlayer* player = nullptr;
    KestRootJob* root = nullptr;
};

// Runs frames until the window is no longer busy; a window that is idle at once costs none. The
// limit is tested before each frame, so frames 0 to 1000 are run, 1001 in all, before it gives up
// with false.
bool RunWhileBusy(KestScWindow* w) {
    for (int i = 0; w->IsBusy(); ++i) {
        if (i > kFrameLimit) return false;
        KestRunFrame();
    }
    return true;
}

// The picture name without its folders.
std::string Leaf(const std::string& path) {
    // "a/b/menu.pgx" gives "menu.pgx"; a name without a slash comes back whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Options and labels may be mixed in any order, since a word that is not an option is taken as the
// next label. Without --at or --at-bar the menu opens at 0,0.
int RunGameMenu(const Args& a) {
    if (a.size() < 4) return UsageError("game");
    bool atBar = false;
    bool at = false;
    int32_t x = 0, y = 0;
    std::vector<std::string> labels;
    for (size_t i = 3; i < a.size(); ++i) {
        if (a[i] == "--at-bar") {
            atBar = true;
        } else if (a[i] == "--at" && i + 1 < a.size()) {
            std::vector<int32_t> xy;
            // Exactly two numbers are asked for, because both are read by index below.
            if (!ParseI32List(a[++i], 2, xy)) return Misuse("bad value for --at: " + a[i]);
            x = xy[0];
            y = xy[1];
            at = true;
        } else {
            std::string label;
            // The game's text is CP932, so a label with characters outside it is refused here,
            // before the game starts.
            if (!kp::Utf8ToSjis(a[i], label)) return Misuse("the label is not UTF-8 that CP932 can hold");
            labels.push_back(label);
        }
    }
    // Both options set the position, so only one may be given.
    if (atBar && at) return UsageError("game");
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    Shell shell(folder);
    if (const int status = shell.Start()) return status;
    // Declared after shell, so this reference is dropped before the game set-up is destroyed.
    ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
    // The ids are the labels' places on the command line, counted from 0, and the "item" lines
    // print them again.
    for (size_t i = 0; i < labels.size(); ++i) menu->AddItem(static_cast<int32_t>(i), labels[i].c_str());
    shell.root->AddChild(menu.get(), 1000);
    // Done once all items are in and before the menu is placed.
    menu->Layout();
    if (atBar)
        AvgPlaceMenuAtBar(menu.get());
    else
        menu->SetPosition(x, y, 0);
    menu->SetState("open");
    // The capture must wait for this, or it would show the menu part way through opening.
    if (!RunWhileBusy(menu.get())) return Fail("the menu did not open");
    if (!shell.Capture(a[2])) return Fail(CannotWrite(a[2]));
    std::printf("window %s %s at %s\n", Leaf(menu->GetWindowPictureName()).c_str(),
                Pair(menu->GetSize()[0], menu->GetSize()[1], 'x').c_str(), Pair(At(menu.get(), 0), At(menu.get(), 1), ',').c_str());
    for (const auto& item : menu->GetItems()) {
        KestBasicButton* b = item.button.get();
        std::printf("item %d %s %s\n", item.id, Pair(At(b, 0), At(b, 1), ',').c_str(),
                    Pair(b->GetSize()[0], b->GetSize()[1], 'x').c_str());
    }
    return 0;
}

int RunGameDialog(const Args& a) {
    if (a.size() < 4) return UsageError("game");
    // The option counts only with a text after it. With four arguments the last is the text
    // whatever it says, even "--yesno".
    const bool yesno = a.size() == 5 && a[3] == "--yesno";
    if (!yesno && a.size() != 4) return UsageError("game");
    std::string text;
    // The text is the last argument in both forms, at index 3 or, after --yesno, at index 4.
    if (!kp::Utf8ToSjis(a.back(), text)) return Misuse("the text is not UTF-8 that CP932 can hold");
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    Shell shell(folder);
    if (const int status = shell.Start()) return status;
    if (!yesno) {
        // As AvgShowMessage builds and places it.
        ref_ptr<AvgCommonMsgBox> box(new AvgCommonMsgBox());
        box->SetText(text.c_str());
        box->SetButtonMode(0);
        // Centred on 400,260, which is 40 above the middle of an 800x600 screen: a 300x120 box
        // goes to 250,200. The size is read only after the text and the button mode are set.
        box->SetPosition(400 - box->GetSize()[0] / 2, 260 - box->GetSize()[1] / 2, 0);
        shell.root->AddChild(box.get(), 300);
        box->SetState("open");
        if (!RunWhileBusy(box.get())) return Fail("the message box did not open");
        if (!shell.Capture(a[2])) return Fail(CannotWrite(a[2]));
        std::printf("window %s %s at %s\n", Leaf(box->GetFramePicture()).c_str(),
                    Pair(box->GetSize()[0], box->GetSize()[1], 'x').c_str(), Pair(At(box.get(), 0), At(box.get(), 1), ',').c_str());
        return 0;
    }
    // As AvgAskYesNo builds and places it.
    ref_ptr<AvgCommonYesNo> dialog(new AvgCommonYesNo());
    dialog->SetQuestion(text.c_str());
    dialog->SetDefaultButton(0);
    shell.root->AddChild(dialog.get(), 100000);
    // Hidden for the one frame it spends at its starting position; it is placed and shown only
    // after that frame.
    dialog->SetVisible(false);
    KestRunFrame();
    // Centred on the 800x600 screen, so a 400x200 dialog goes to 200,200.
    dialog->SetPosition((800 - dialog->GetSize()[0]) / 2, (600 - dialog->GetSize()[1]) / 2, 0);
    dialog->SetVisible(true);
    dialog->SetState("open");
    if (!RunWhileBusy(dialog.get())) return Fail("the dialog did not open");
    if (!shell.Capture(a[2])) return Fail(CannotWrite(a[2]));
    // The picture name here is fixed text and not read from the dialog, unlike the message box's,
    // so it has to be kept in step with the dialog by hand.
    std::printf("window cmn_window_yesno.pgx %s at %s\n", Pair(dialog->GetSize()[0], dialog->GetSize()[1], 'x').c_str(),
                Pair(At(dialog.get(), 0), At(dialog.get(), 1), ',').c_str());
    std::printf("yes %s no %s\n", Pair(At(dialog->GetYesButton(), 0), At(dialog->GetYesButton(), 1), ',').c_str(),
                Pair(At(dialog->GetNoButton(), 0), At(dialog->GetNoButton(), 1), ',').c_str());
    return 0;
}

int RunGameToolbar(const Args& a) {
    if (a.size() < 3) return UsageError("game");
    std::string position = "bottom";
    // -1 means no button is focused, and the pointer is then left alone.
    int32_t focus = -1;
    for (size_t i = 3; i < a.size(); ++i) {
        if (a[i] == "--position" && i + 1 < a.size()) {
            position = a[++i];
            if (position != "up" && position != "bottom") return Misuse("bad value for --position: " + position);
        } else if (a[i] == "--focus" && i + 1 < a.size()) {
            // The range is checked here because GetButton is later called with this index; valid
            // values run from 0 to kButtons - 1.
            if (!ParseI32(a[++i], focus) || focus < 0 || focus >= AvgToolBar::kButtons)
                return Misuse("bad value for --focus: " + a[i]);
        } else {
            return UsageError("game");
        }
    }
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    Shell shell(folder);
    if (const int status = shell.Start()) return status;
    IKCDBNode* global = shell.player->GetGlobalNode();
    // Both settings are written before the toolbar is constructed, so it finds them from its first
    // frame.
    global->GetString("/config/screen/toolbar_position")->Set(position.c_str());
    // Pinned, so that it slides in without the pointer.
    global->GetString("/config/screen/toolbar_fix")->Set("fix");
    ref_ptr<AvgToolBar> bar(new AvgToolBar());
    shell.root->AddChild(bar.get(), 40000);
    // Waits for the slide state instead of IsBusy, with the same frame limit as RunWhileBusy.
    for (int i = 0; bar->GetSlideState() != AvgToolBar::kShown; ++i) {
        if (i > kFrameLimit) return Fail("the toolbar did not slide in");
        KestRunFrame();
    }
    if (focus >= 0) {
        // The pointer over the button, as a player's: the root job focuses what it moves over.
        KestBasicButton* b = bar->GetButton(focus);
        // The middle of the button on the screen: the bar's shown position, plus the button's
        // place within the bar, plus half its size. With the bar at 0,560 and a 30x24 button at
        // 100,8 this gives 115,580.
        const int32_t x = bar->GetShownPosition()[0] + static_cast<int32_t>(b->GetPosition()[0]) + b->GetSize()[0] / 2;
        const int32_t y = bar->GetShownPosition()[1] + static_cast<int32_t>(b->GetPosition()[1]) + b->GetSize()[1] / 2;
        kp::headless::InjectMouseMove(x, y);
        KestRunFrame();
        // One pixel further on, so that this second move, a frame after the first, is a real
        // change of position.
        kp::headless::InjectMouseMove(x + 1, y);
        // The zoom grows over 40 ms; the tip shows from the frame after the focus.
        for (int i = 0; i < 20; ++i) KestRunFrame();
    }
    if (!shell.Capture(a[2])) return Fail(CannotWrite(a[2]));
    std::printf("shown %s hidden %s\n", Pair(bar->GetShownPosition()[0], bar->GetShownPosition()[1], ',').c_str(),
                Pair(bar->GetHiddenPosition()[0], bar->GetHiddenPosition()[1], ',').c_str());
    // Button positions are relative to the bar, so the shown position is added to give screen
    // positions; all buttons are listed, whichever has the focus.
    for (int32_t n = 0; n < AvgToolBar::kButtons; ++n) {
        KestBasicButton* b = bar->GetButton(n);
        std::printf("button %d %s %s\n", n, Pair(bar->GetShownPosition()[0] + static_cast<int32_t>(b->GetPosition()[0]),
                                                 bar->GetShownPosition()[1] + static_cast<int32_t>(b->GetPosition()[1]), ',').c_str(),
                    Pair(b->GetSize()[0], b->GetSize()[1], 'x').c_str());
    }
    return 0;
}

}  // namespace kesttool
