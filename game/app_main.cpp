// AppClass::Main: the init step, the logo wait and the title loop with its choice table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/stream.h"
#include "game/app_class.h"
#include "game/screen_fade.h"
#include "platform/echo_text.h"
#include "minigame/free_play.h"
#include "scenario/sc_scenario.h"
#include "screens/config_page.h"
#include "screens/memory_screen.h"
#include "screens/save_load_screen.h"

namespace {

// The logo stays at least this long after the start of Main (the init step's time and the
// logo's own fade count), unless a key or button is pressed.
constexpr int32_t kLogoMs = 1600;

// Lines of the log that whoever started the game must see without opening it: a launcher or a
// shell shows standard error.
void TellOnStandardError(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) KestErrorLine(line);
}

}  // namespace

void AppClass::Main() { mainResult_ = MainProcedure(); }

int32_t AppClass::StartEnds(IKScPlayer* player, int32_t initialized) {
    if (initialized < 0) return initialized;
    const auto* scenario = dynamic_cast<const KestScenario*>(player);
    return scenario != nullptr && !scenario->HasLoadedScript() ? E_FAIL : 0;
}

std::vector<std::string> AppClass::StartEndLines(IKScPlayer* player, int32_t result) {
    const auto* scenario = dynamic_cast<const KestScenario*>(player);
    std::vector<std::string> why = scenario != nullptr ? scenario->GetLoadFaults() : std::vector<std::string>();
    if (scenario != nullptr) {
        for (const std::string& line : scenario->GetStartFaults()) {
            if (std::find(why.begin(), why.end(), line) == why.end()) why.push_back(line);
        }
    }
    why.push_back(KestFormatMessage("the game ends before its title: the scripts and tables could not be loaded (%08x)",
                                    static_cast<uint32_t>(result)));
    return why;
}

int32_t AppClass::MainProcedure() {
    KestTimeCounter since;
    since.Reset(0, 0);
    // A project of which no script loaded ends the init step as tables that do not load do: its
    // title would lead nowhere. (The developer tools set the game up all the same, and report.)
    const int32_t init = InitGame(true);
    auto* scenario = dynamic_cast<KestScenario*>(player_.get());
    if (init < 0) {
        // The boxes shown so far name no file; the lines before the last one do.
        const std::vector<std::string> why = StartEndLines(player_.get(), init);
        KestSystemLog().Print(why.back());
        TellOnStandardError(why);
        return init;
    }
    // A start that goes on names what it could not find all the same (an alias other than the
    // scripts', the new game's label).
    if (scenario != nullptr) TellOnStandardError(scenario->GetStartFaults());

    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    while (since.GetTime() < kLogoMs) {
        if (input != nullptr && input->AnyPressed()) break;
        KestRunFrame();
    }

    // The developer mode takes the place of the first title choice (the title follows a
    // script check; the receive runs never return).
    const int32_t devMode = ReadDevMode();
    int32_t choice = 0;
    for (bool first = true;; first = false) {
        choice = first && devMode != 0 ? devMode : RunTitle(choice);
        bool quit = false;
        DispatchChoice(choice, quit);
        if (quit) return 0;
    }
}

int32_t AppClass::ReadDevMode() {
    devModeCode_ = 0;
    const char* value = std::getenv("KEST_DEVMODE");
    if (value == nullptr || value[0] == '\0') return 0;
    const std::string mode = value;
    if (mode == "check") devModeCode_ = AVG_TITLE_SCRIPT_CHECK;
    if (mode == "receive") devModeCode_ = AVG_TITLE_DEBUG_RECEIVE;
    if (mode == "receive-name") devModeCode_ = AVG_TITLE_DEBUG_RECEIVE_ALT;
    if (devModeCode_ == 0) {
        KestHostErrorLine("KEST_DEVMODE: \"" + mode + "\" is not check, receive or receive-name; ignored");
        return 0;
    }
    KestSystemLog().Printf("developer mode %s: code %d in place of the first title", value, devModeCode_);
    return devModeCode_;
}

void AppClass::DispatchChoice(int32_t choice, bool& quit) {
    IKScPlayer* player = player_.get();
    switch (choice) {
    case AVG_TITLE_NEW_GAME:
        AvgCrossFade(1200);
        PlayScenario(nullptr);
        break;
    case AVG_TITLE_LOAD: {
        AvgCrossFade(1200);
        AVGSaveLoadScreen().Run(1);
        // Leaving the load screen without a choice starts nothing.
        if (player != nullptr && player->HasReturnStream()) {
            IKStream* raw = nullptr;
            if (SUCCEEDED(player->GetReturnStream(&raw)) && raw != nullptr) {
                ref_ptr<IKStream> stream;
                stream.attach(raw);  // the reference GetReturnStream added
                player->ClearReturnStream();
                PlayScenario(stream.get());
            }
        }
        break;
    }
    case AVG_TITLE_CONFIG:
        AvgCrossFade(600);
        AvgOpenConfigPage("");
        break;
    case AVG_TITLE_VOLUME:
        AvgCrossFade(600);
        AvgOpenConfigPage("volume");
        break;
    case AVG_TITLE_GALLERY: {
        AvgCrossFade(700);
        if (player != nullptr) player->Restart(nullptr);
        ref_ptr<AVGMemoryScreen> gallery(new AVGMemoryScreen());
        gallery->Open(0);
        gallery->Run();
        break;
    }
    case AVG_TITLE_FREE_PLAY:
        AvgCrossFade(700);
        AvgRunFreePlay();
        break;
    case AVG_TITLE_QUIT:
        AvgCrossFade(1200);
        StopPlayer();
        quit = true;
        break;
    case AVG_TITLE_SCRIPT_CHECK:
        AvgCrossFade(700);
        RunScriptCheck();
        break;
    case AVG_TITLE_DEBUG_RECEIVE:
    case AVG_TITLE_DEBUG_RECEIVE_ALT:
        AvgCrossFade(700);
        RunDebugReceiveLoop(choice == AVG_TITLE_DEBUG_RECEIVE_ALT);
        break;
    default:
        AvgFreezeScreen();
        AvgCrossFade(700);
        break;
    }
}
