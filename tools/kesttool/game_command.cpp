// kesttool game: the game's windows on a game folder, set up as the game sets itself up (the
// folder's aliases, the fonts, the application's scenario player).
//
//   kesttool game textwin <game folder> <out.png> [--name N] [--true-name T] [--alpha 1|0|-1]
//                 [--frametype 0|1] [--person P] [--fix] "<text>"
//
// renders one frame of the text window, everything revealed, over black, and prints
// "<out.png>: style <s>, <l> lines, fits yes|no". "game number" and "game listframe" are in
// game_widgets.cpp, "game menu", "game dialog" and "game toolbar" in game_shell.cpp.
//
// Every form that sets the game up works on a copy of the folder's saves, global data and
// "game.ini", so that the folder's own stay as they were; --keep-saves (anywhere among the
// words) keeps what the run wrote in the folder instead.
//
// Every form that takes a game folder refuses one that is not a game before its run, and every
// form ends with "kesttool: the run showed <n> error box(es)" and status 1 after error boxes
// (error_boxes.h).
#include <cstdio>
#include <string>

#include "platform/echo_text.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/page_text.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "game/text_window.h"
#include "platform/present.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/game_ending.h"
#include "tools/kesttool/game_shell.h"
#include "tools/kesttool/game_saveload.h"
#include "tools/kesttool/game_widgets.h"
#include "tools/kesttool/game_screens.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/scenario_trace.h"

namespace {

struct TextWinOptions {
    std::string name, trueName;  // CP932
    std::string alpha;
    int32_t frameType = 0;
    int32_t person = 0;
    bool fix = false;
};

bool ToCp932(const std::string& utf8, std::string& out) { return kp::Utf8ToSjis(utf8, out); }

int RunTextWin(const std::string& folderArg, const std::string& png, const TextWinOptions& o, const std::string& text) {
    std::string folder;
    if (const int status = kesttool::EnterScenarioFolder(folderArg, folder)) return status;
    KestGameSetup game(folder);
    if (const auto ended = kesttool::StartGameRun(game)) return *ended;
    IKScPlayer* player = AvgGetScPlayer();
    if (player == nullptr || player->GetGlobalNode() == nullptr || player->GetSettingsNode() == nullptr) {
        return kesttool::Fail("the game's scenario player did not start in " + folder);
    }
    IKCDBNode* global = player->GetGlobalNode();
    if (!o.alpha.empty()) global->GetString("config/screen/textwindow_alpha")->Set(o.alpha.c_str());
    if (o.fix) global->GetString("config/screen/toolbar_fix")->Set("fix");
    player->GetSettingsNode()->GetLong("avg/viewpoint/frametype")->Set(o.frameType);
    player->GetSettingsNode()->GetLong("avg/viewpoint/person")->Set(o.person);

    // The engine's director only lends the window its player.
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(player);
    // The logo left the screen frozen; the window is drawn over an empty stage.
    KestSkipFade();
    ref_ptr<AVG_TextWindow> window(new AVG_TextWindow(director.get()));
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return kesttool::Fail("no root job");
    root->AddChild(window.get(), 100);
    window->SetName(o.name.c_str(), o.trueName.c_str());
    window->SetText(text.c_str());
    window->SetState("text_effect");
    window->RequestFinish(3);
    // The state and the plate's open end in the first frames; one more draws the result.
    for (int i = 0; i < 4 || window->IsBusy() || window->GetNameWindow()->IsBusy(); ++i) {
        if (i > 100) return kesttool::Fail("the text window did not finish its states");
        KestRunFrame();
    }
    const bool fits = window->IsTextDone();
    const size_t lines = window->GetTextSprite()->GetLines().size();
    KestRunFrame();
    IKWindow* main = game.App()->GetWindow();
    const bool written = main != nullptr && kp::CaptureFrame(main->GetHandle(), png);
    window->RemoveFromParent();
    director->Term();
    if (!written) return kesttool::Fail(kesttool::CannotWrite(png));
    std::printf("%s: style %d, %zu lines, fits %s\n", kp::EchoText(png).c_str(), window->GetStyle(), lines, fits ? "yes" : "no");
    return 0;
}

int RunGameForm(const kesttool::Args& words) {
    kesttool::Args a = words;
    kesttool::TakeKeepSaves(a);
    if (!a.empty() && a[0] == "number") return kesttool::RunGameNumber(a);
    if (!a.empty() && a[0] == "listframe") return kesttool::RunGameListFrame(a);
    if (!a.empty() && a[0] == "gallery") return kesttool::RunGameGallery(a);
    if (!a.empty() && a[0] == "namecheck") return kesttool::RunGameNameCheck(a);
    if (!a.empty() && a[0] == "nameq") return kesttool::RunGameNameQuery(a);
    if (!a.empty() && a[0] == "fin") return kesttool::RunGameFin(a);
    if (!a.empty() && a[0] == "menu") return kesttool::RunGameMenu(a);
    if (!a.empty() && a[0] == "dialog") return kesttool::RunGameDialog(a);
    if (!a.empty() && a[0] == "toolbar") return kesttool::RunGameToolbar(a);
    if (!a.empty() && a[0] == "config") return kesttool::RunGameConfig(a);
    if (!a.empty() && a[0] == "title") return kesttool::RunGameTitle(a);
    if (!a.empty() && a[0] == "saveload") return kesttool::RunGameSaveLoad(a);
    if (a.size() < 4 || a[0] != "textwin") return kesttool::UsageError("game");
    TextWinOptions o;
    size_t i = 3;
    for (; i + 1 < a.size(); ++i) {
        const std::string& key = a[i];
        if (key == "--fix") {
            o.fix = true;
            continue;
        }
        if (i + 2 >= a.size()) break;  // the last word is the text
        const std::string& value = a[++i];
        if (key == "--name" || key == "--true-name") {
            std::string& name = key == "--name" ? o.name : o.trueName;
            if (!ToCp932(value, name)) return kesttool::Misuse("the name is not UTF-8 that CP932 can hold");
            // The game cuts a longer name from a script; a name given here is refused instead.
            if (name.size() > KEST_LABEL_TEXT_LIMIT) {
                return kesttool::Misuse("the name is longer than the " + std::to_string(KEST_LABEL_TEXT_LIMIT) +
                                        " bytes (CP932) a name keeps");
            }
        } else if (key == "--alpha") {
            if (value != "1" && value != "0" && value != "-1") return kesttool::Misuse("--alpha takes 1, 0 or -1: " + value);
            o.alpha = value;
        } else if (key == "--frametype") {
            if (value != "0" && value != "1") return kesttool::Misuse("bad value for --frametype: " + value);
            o.frameType = value == "1" ? 1 : 0;
        } else if (key == "--person") {
            if (!kesttool::ParseI32(value, o.person)) return kesttool::Misuse("bad value for --person: " + value);
        } else {
            return kesttool::UsageError("game");
        }
    }
    if (i + 1 != a.size()) return kesttool::UsageError("game");
    std::string text;
    if (!ToCp932(a[i], text)) return kesttool::Misuse("the text is not UTF-8 that CP932 can hold");
    return RunTextWin(a[1], a[2], o, text);
}

// Every form ends with the count line and status 1 after error boxes, as the scenario runs do:
// a preview that showed boxes did not show the game as it is meant to be.
int RunGame(const kesttool::Args& words) {
    const size_t before = kesttool::ErrorBoxCount();
    return kesttool::StatusAfterErrorBoxes(RunGameForm(words), before);
}

}  // namespace

KESTTOOL_COMMAND("game",
                 "game textwin <game folder> <out.png> [--name N] [--true-name T] [--alpha 1|0|-1] "
                 "[--frametype 0|1] [--person P] [--fix] \"<text>\" [--keep-saves] | "
                 "game number <game folder> <out.png> <value> [--picture NAME] [--digits N] [--min M] [--max M] "
                 "[--align right|left|centre] [--pitch P[,G]] [--size WxH] [--separators NAME,X,Y] [--count-to V] [--keep-saves] | "
                 "game listframe <game folder> <out.png> <picture> <W>x<H> [--cursor] [--keep-saves] | "
                 "game namecheck \"<family>\" \"<given>\" | game nameq <game folder> <out.png> \"<prompt>\" [--keep-saves] | "
                 "game fin <game folder> <out-folder> [--seed N] --at <ms>[,<ms>...] [--keep-saves] | "
                 "game menu <game folder> <out.png> [--at X,Y | --at-bar] \"<label>\" ... [--keep-saves] | "
                 "game dialog <game folder> <out.png> [--yesno] \"<text>\" [--keep-saves] | "
                 "game toolbar <game folder> <out.png> [--position up|bottom] [--focus N] [--keep-saves] | "
                 "game config <game folder> [--page settings|volume] [--script <input script>] [--keep-saves] | "
                 "game title <game folder> [--true-endings N] [--script <input script>] [--keep-saves] | "
                 "game saveload <game folder> [--mode save|load] --script <input script> [--keep-saves] | "
                 "game gallery <game folder> <out-folder> [--global <file>] [--all-seen] [--keep-saves]",
                 "Runs one of the game's screens or windows headless on a game folder and prints what it shows.\n"
                 "textwin: Draws one frame of the text window with a text, everything revealed, and says its style, lines and fit.\n"
                 "number: Draws a number with the game's digit sprites and says where each digit stands.\n"
                 "listframe: Builds the select frame of a list item, or the list's cursor border, around a content size.\n"
                 "namecheck: Runs OK on the name dialog holding a family and a given name and says whether they are accepted.\n"
                 "nameq: Draws the open name query and says where its window and buttons stand.\n"
                 "fin: Writes frames of the closing picture's snow at the given times and says where each flake is.\n"
                 "menu: Draws the game's popup menu with the given labels and says where its window and items stand.\n"
                 "dialog: Draws the game's message box, or its yes/no dialog, and says where it stands.\n"
                 "toolbar: Draws the game's toolbar and says where it is shown, hidden and where its buttons stand.\n"
                 "config: Runs a configuration page driven by an input script and prints its layout and events.\n"
                 "title: Runs the title screen driven by an input script and prints its layout and events.\n"
                 "saveload: Runs the save and load screen driven by an input script and prints what it does.\n"
                 "gallery: Opens the gallery screen in each mode, writes a picture of each and prints what its windows list.",
                 "game textwin demo textwin.png --name Aoi \"Good morning.\"\n"
                 "game number demo number.png 1234 --digits 6\n"
                 "game listframe demo frame.png pic/parts/common/cmn_select.pgx 200x40\n"
                 "game namecheck 山田 太郎\n"
                 "game nameq demo nameq.png \"Your name?\"\n"
                 "game fin demo fin --at 500,1000\n"
                 "game menu demo menu.png --at 100,100 Save Load\n"
                 "game dialog demo dialog.png --yesno \"Quit the game?\"\n"
                 "game toolbar demo toolbar.png --focus 2\n"
                 "game config demo --page volume --script keys.txt\n"
                 "game title demo --script keys.txt\n"
                 "game saveload demo --mode save --script keys.txt\n"
                 "game gallery demo gallery --all-seen",
                 RunGame);
