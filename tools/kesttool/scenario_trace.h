// kesttool scenario trace: runs a game folder's scenario headless with the recording director
// (see scenario_trace.cpp), and the set-up of the project that scenario play shares with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app.h"
#include "platform/dialog.h"
#include "tools/common/tool_modules.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"

class KestScenario;

namespace kesttool {

// `args` are the words after "scenario" ("trace", the folder, the options).
int RunScenarioTrace(const Args& args);

// The most pages a run of the scenario tools plays (trace, play plain or --game): a story that
// loops back to an earlier page, with no input to leave it (a trace, a play on --auto), would
// otherwise never end. The page past it is not played; the run ends with
// "stopped after <n> pages" and status 1.
inline constexpr int32_t kRunPageLimit = 10000;
// The bound in force: kRunPageLimit, or a lower one from KEST_TOOL_PAGE_LIMIT (a whole number
// from 1; a play writes a picture per page, so that tests reach the bound in seconds). The
// variable never raises the bound; a value that is not such a number is ignored.
int32_t RunPageLimit();

// Makes the folder (a host path) the game folder and reads its config.cfg data keys; its
// canonical host path goes to hostFolder. Its logs are held from here until the run begins
// (HoldFolderLogs, error_boxes.h). A folder whose config.cfg gives none of the game's start
// keys (missing, not a regular file, empty, past its reader's bound) is refused with the line
// the game's start names it with, unless the command plays it on its own defaults
// (`needsSettings` false: the trace and the plain play, which name it first when the project
// then does not load, and the check, which names it before its start). 0, or the status of the failure line.
int EnterScenarioFolder(const std::string& folderArg, std::string& hostFolder, bool needsSettings = true);
// The line EnterScenarioFolder would have refused the folder with (its config.cfg gives no start
// key), in UTF-8; empty when its settings give one.
const std::string& SettingsFault();
// The value of --label (UTF-8) in code page 932. 0, or the status of the failure line.
int ReadScenarioLabel(const std::string& arg, std::string& label);
// The value of --answers: menu item ids separated by commas, appended to answers. 0, or the
// status of the failure line.
int ReadMenuAnswers(const std::string& arg, std::vector<int32_t>& answers);
// One failure line per fault of a file the player could not read whole (a table or script that
// did not open, a damaged one, one in the wrong encoding or line ends); their count.
size_t PrintLoadFaults(const KestScenario* player);
// Initialises an uninitialised player on the current game folder as the game's start-up
// does, without save data (the settings node holds the game's application name and the
// resource folders of config.cfg), with the script files; the folder's logs are written from
// then on (KeepFolderLogs). 0, or the status of the failure lines: those of RefuseWhatTheGameEnds (error_boxes.h), else one per table or listed script that did not
// load, then the project's.
int LoadScenarioProject(KestScenario* player);
// LoadScenarioProject, then a restart at the label: the given one, else the first big label
// (lowest file index, then lowest row; a file's implicit label only when no big label is
// written anywhere). 0, or the status of the failure line.
int StartScenarioPlayer(KestScenario* player, std::string label, bool labelGiven);

// Runs a tool's application under the title with the folder's "config.cfg" (the game folder is
// entered first; a folder whose settings name no module folder keeps its modules in module/; a
// folder without them uses the modules built beside kesttool, see tool_modules.h). A start-up
// failure has shown its box: it ends the tool with status 1.
// App: a KestApp with Status().
template <class App>
int RunToolApp(App* app, const char* title) {
    KestAppConfig config;
    config.title = title;
    app->SetAppConfig(&config, nullptr);
    app->LoadSettings("config.cfg");
    // The tools play folders that need not have the game's settings (a project being written,
    // a test's folder): without a module key their modules stay in module/, the start-up
    // record's folder, where the game would look them up by bare name in the folder itself.
    if (app->GetAppConfig().moduleFolder.empty()) {
        KestAppConfig withModules = app->GetAppConfig();
        withModules.moduleFolder = KestAppConfig().moduleFolder;
        app->SetAppConfig(&withModules, nullptr);
    }
    // A folder without them uses the modules built beside kesttool, or the run is refused.
    if (std::string error; !KestFindToolModules(app, error)) return Fail(error);
    const kp::FatalExitHook previous = kp::SetFatalExitHook([](int32_t) {
        KeepFolderLogs();
        std::fflush(nullptr);
        std::_Exit(1);
    });
    app->Run();
    kp::SetFatalExitHook(previous);
    return app->Status();
}

}  // namespace kesttool
