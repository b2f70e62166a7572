// Stand-ins of AppClass's screens and runs that are not built yet: each records its call
// (game/stand_in_log.h) and does the least its caller relies on.
//
// - ShowLogo freezes the screen; RunTitle is the start without a title: it freezes and
//   answers a new game the first time, quit afterwards.
// - SetupFonts prepares no font sets yet (the engine's defaults stay).
// - PlayScenario prepares the player (start label or save stream) and runs it with the
//   engine's scene director, without a text window until the game's own is built.
// - The script check and the debug-receive run return at once.
#include <string>

#include "core/report.h"
#include "director/kest_sc_director.h"
#include "game/app_class.h"
#include "game/screen_fade.h"
#include "game/stand_in_log.h"

void AppClass::ShowLogo() {
    AvgRecordStandIn("ShowLogo");
    AvgFreezeScreen();
}

int32_t AppClass::RunTitle(int32_t previousChoice) {
    AvgRecordStandIn("RunTitle " + std::to_string(previousChoice));
    AvgFreezeScreen();
    return titleCalls_++ == 0 ? AVG_TITLE_NEW_GAME : AVG_TITLE_QUIT;
}

void AppClass::SetupFonts() { AvgRecordStandIn("SetupFonts"); }

void AppClass::PlayScenario(IKStream* saveStream) {
    AvgRecordStandIn(saveStream != nullptr ? "PlayScenario stream" : "PlayScenario");
    IKScPlayer* player = player_.get();
    if (player == nullptr) return;
    if (saveStream != nullptr) {
        if (FAILED(player->LoadFromStream(saveStream))) return;
    } else {
        player->Restart(AVG_START_LABEL);
    }
    ref_ptr<KestScDirector> director(new KestScDirector());
    if (FAILED(director->Start())) {
        KestSystemLog().Printf("PlayScenario: the scene director did not start");
        return;
    }
    player->Run(director.get());
    director->Stop();
}

void AppClass::RunScriptCheck() { AvgRecordStandIn("RunScriptCheck"); }

void AppClass::RunDebugReceiveLoop(bool alternate) {
    AvgRecordStandIn(std::string("RunDebugReceiveLoop ") + (alternate ? "1" : "0"));
}
