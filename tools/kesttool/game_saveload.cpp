// kesttool game saveload <game folder> [--mode save|load] --script <input script> [--keep-saves]
//
// Runs the save and load screen (AVGSaveLoadScreen::Run) headless on the game's set-up of the
// folder, driven by the input script (its capture lines write frames), and prints what the
// screen does, one event a line in the tools' event grammar (UTF-8):
//
//   <ms> page <p> of <n>                       the page shown at opening and at each change
//   <ms> entry <page> <id> number <n> <path> exists|empty date "<text>" title <bytes> bytes font F16|F12|F10
//                                              an entry became an item (or was redrawn)
//   <ms> newest <page> <id>                    the newest entry was selected
//   <ms> yesno <question> -> yes|no            a confirmation was answered
//   <ms> save <path> ok history yes|no         a save was written (and the visit's history copy)
//   <ms> save <path> failed
//   <ms> result true|false [stream <path>]     the screen ended (false: the save parked to load)
//
// or "<ms> closed" when the script closed the window instead. A screen still open once nothing
// has happened for 60 s (preview.h: no script line left, no event above, no box opening) is
// closed so, after the line "<ms> stopped waiting: nothing happened for 60000 ms". The script is needed: without --script the command says so and fails.
// In save mode the player plays no page: its saves hold the start state. Load mode is the
// default. The run works on a copy of the folder's saves and global data; --keep-saves writes
// them to the folder's own.
#include "tools/kesttool/game_saveload.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "screens/save_data_list.h"
#include "screens/save_data_sprite.h"
#include "screens/save_load_screen.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

IdleEnd* g_idle = nullptr;

void Line(const std::string& text) {
    // Every event is something that happened.
    if (g_idle != nullptr) g_idle->Touch();
    const std::string line = std::to_string(kp::headless::Now()) + " " + kp::SjisToUtf8Lossy(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    FlushPrinted();
}

class PrintingObserver : public AvgSaveScreenObserver {
public:
    void OnPage(int32_t page, int32_t count) override {
        Line("page " + std::to_string(page) + " of " + std::to_string(count));
    }
    void OnEntry(int32_t page, const AVGSaveDataInfo& e) override {
        const std::string title = AvgSaveChapterTitle(e.info.get());
        Line("entry " + std::to_string(page) + " " + std::to_string(e.id) + " number " + std::to_string(e.number) +
             " " + e.path + (e.exists ? " exists" : " empty") + " date \"" +
             (e.exists ? AvgSaveDateText(e.writeTime) : std::string()) + "\" title " + std::to_string(title.size()) +
             " bytes font " + AvgSaveTitleStyleFor(title.size()).font);
    }
    void OnNewest(int32_t page, int32_t id) override {
        Line("newest " + std::to_string(page) + " " + std::to_string(id));
    }
    void OnAsk(const char* question, bool yes) override {
        Line(std::string("yesno ") + question + (yes ? " -> yes" : " -> no"));
    }
    void OnSave(const char* path, bool ok, bool history) override {
        Line(std::string("save ") + path + (ok ? (history ? " ok history yes" : " ok history no") : " failed"));
    }
    void OnResult(bool result, const char* streamPath) override {
        Line(std::string("result ") + (result ? "true" : "false") +
             (streamPath != nullptr ? std::string(" stream ") + streamPath : std::string()));
    }
};

}  // namespace

int RunGameSaveLoad(const Args& a) {
    if (a.size() < 2) return UsageError("game");
    int32_t mode = 1;
    std::string script;
    std::string scriptPath;
    for (size_t i = 2; i < a.size(); ++i) {
        if (a[i] == "--mode" && i + 1 < a.size()) {
            const std::string& m = a[++i];
            if (m != "save" && m != "load") return Misuse("--mode takes save or load");
            mode = m == "save" ? 0 : 1;
        } else if (a[i] == "--script" && i + 1 < a.size()) {
            scriptPath = a[++i];
            if (!ReadScriptFile(scriptPath, script)) return Fail(CannotRead(scriptPath));
        } else {
            return UsageError("game");
        }
    }
    // Headless, and no input but the script: without one the screen could only wait.
    if (scriptPath.empty()) return Misuse("game saveload needs --script <input script>: the screen waits for input");
    if (!UseHeadless()) return Fail("game saveload runs on the headless platform only");
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    IdleEnd idle;
    if (!kp::headless::LoadScriptText(script)) kesttool::Warn("lines of " + scriptPath + " were skipped");

    KestGameSetup game(folder, MakePreviewApp);
    if (const auto ended = StartGameRun(game)) return *ended;
    IKScPlayer* player = AvgGetScPlayer();
    if (game.InitResult() < 0 || player == nullptr) return Fail("the game's scenario player did not start in " + a[1]);
    KestSkipFade();  // the logo left the screen frozen
    idle.Start();
    player->Restart(nullptr);
    player->UpdateSavePoint();  // what a save holds: the start state
    PrintingObserver observer;
    g_idle = &idle;
    AvgSetSaveScreenObserver(&observer);
    int status = 0;
    try {
        AVGSaveLoadScreen().Run(mode);
    } catch (KestAppQuitException&) {
        status = idle.EndOnQuit(Line, "closed");
    }
    AvgSetSaveScreenObserver(nullptr);
    g_idle = nullptr;
    return status;
}

}  // namespace kesttool
