// kesttool game title <game folder> [--true-endings N] [--script <input script>] [--keep-saves]
//
// Runs the title screen (AvgRunTitleScreen, which AppClass::RunTitle shows) headless on the game's set-up, driven by the input
// script (capture lines write frames). "--true-endings" sets the count of true endings the
// extras button looks at. When the buttons start to rise it prints the layout:
//
//   logo <x>,<y>
//   button <i> <x>,<y> <w>x<h> enabled|disabled        the button's place once it has risen
//   picture "<name>": the description lacks ...        what the title reads of a picture's
//                                                      description and it lacks (one per layer,
//                                                      as the game's log names it; none for the demo)
//
// then its events, "<ms> <keyword> <args...>" (times from the start of the script):
//
//   <ms> menu <button> <id>:<label>... at <x>,<y> -> <id>|cancel   a sub-menu ended
//   <ms> start <program> -> started|refused                         the settings program
//   <ms> code <n>                                                   the title's result
//
// Without input the title waits: once nothing has happened for 60 s (preview.h: no script line
// left, no sub-menu or box opening, no event, the title's song through its first play) the
// window is closed (answered OK), and the run ends with "stopped waiting: nothing happened for
// 60000 ms" and "closed". A close from the script ends it with "closed" alone. Memory that
// cannot be had ends it as a failure (kesttool's out-of-memory line). --keep-saves keeps what
// the run wrote to the folder's saves and global data (otherwise it works on a copy of them).
#include <cstdio>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/layer_needs.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "screens/avg_title.h"
#include "screens/title_screen.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/game_screens.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

uint32_t g_base = 0;

void PrintLine(const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    FlushPrinted();
}

std::string Ms() { return std::to_string(kp::headless::Now() - g_base); }

}  // namespace

int RunGameTitle(const Args& a) {
    if (a.size() < 2) return UsageError("game");
    int32_t trueEndings = -1;
    std::string script, scriptPath;
    for (size_t i = 2; i < a.size(); ++i) {
        if (a[i] == "--true-endings" && i + 1 < a.size()) {
            if (!ParseI32(a[++i], trueEndings) || trueEndings < 0) return Misuse("--true-endings takes a count");
        } else if (a[i] == "--script" && i + 1 < a.size()) {
            scriptPath = a[++i];
            if (!ReadScriptFile(scriptPath, script)) return Fail(CannotRead(scriptPath));
        } else {
            return UsageError("game");
        }
    }
    if (!UseHeadless()) return Fail("game title runs on the headless platform only");

    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder, MakePreviewApp);
    if (const auto ended = StartGameRun(game)) return *ended;
    IKScPlayer* player = AvgGetScPlayer();
    if (player == nullptr) return Fail("the game's scenario player did not start in " + a[1]);
    if (trueEndings >= 0) player->GetGlobalNode()->GetLong("exitflags/true")->Set(trueEndings);
    KestSkipFade();
    IdleEnd idle;
    g_base = kp::headless::Now();
    if (!kp::headless::LoadScriptText(script)) kesttool::Warn("lines of " + scriptPath + " were skipped");
    idle.Start();

    AvgTitleEvents events;
    events.waiting = [&idle](int32_t lx, int32_t ly, const std::vector<AvgTitleButton*>& buttons) {
        idle.Touch();
        PrintLine("logo " + std::to_string(lx) + "," + std::to_string(ly));
        for (AvgTitleButton* b : buttons) {
            PrintLine("button " + std::to_string(b->GetIndex()) + " " + std::to_string(b->x) + "," + std::to_string(b->y) + " " +
                      std::to_string(b->GetSize()[0]) + "x" + std::to_string(b->GetSize()[1]) + " " +
                      (b->IsEnabled() ? "enabled" : "disabled"));
        }
        // What the title reads of its pictures' descriptions and they lack, as its log names it.
        for (const std::string& gap : AvgDescriptionGaps("AvgTitle")) PrintLine(KestTextForPerson(gap));
    };
    events.menu = [&idle](int32_t button, const std::vector<std::pair<int32_t, std::string>>& items, int32_t x, int32_t y, int32_t chosen) {
        idle.Touch();
        std::string line = Ms() + " menu " + std::to_string(button);
        for (const auto& [id, label] : items) line += " " + std::to_string(id) + ":" + KestTextForPerson(label);
        line += " at " + std::to_string(x) + "," + std::to_string(y) + " -> " + (chosen < 0 ? std::string("cancel") : std::to_string(chosen));
        PrintLine(line);
    };
    events.start = [&idle](const std::string& program, bool started) {
        idle.Touch();
        PrintLine(Ms() + " start " + program + " -> " + (started ? "started" : "refused"));
    };
    AvgSetTitleEvents(&events);
    int32_t code = 0;
    try {
        code = AvgRunTitleScreen();
    } catch (KestAppQuitException&) {
        // Only the window's quit is a close: any other failure (memory that cannot be had)
        // goes on to the tool's handler.
        AvgSetTitleEvents(nullptr);
        return idle.EndOnQuit(PrintLine, "closed");
    }
    AvgSetTitleEvents(nullptr);
    PrintLine(Ms() + " code " + std::to_string(code));
    return 0;
}

}  // namespace kesttool
