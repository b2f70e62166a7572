// Stand-ins of AppClass's screens and runs that are not built yet: each records its call
// (game/stand_in_log.h) and does the least its caller relies on.
//
// - ShowLogo freezes the screen; RunTitle is the start without a title: it freezes and
//   answers a new game the first time, quit afterwards.
// - PlayScenario prepares the player (start label or save stream) and runs it with the
//   engine's scene director and the game's text window (hidden until the first text).
// - The script check and the debug-receive run return at once.
#include <string>

#include "core/report.h"
#include "director/kest_sc_director.h"
#include "game/app_class.h"
#include "game/screen_fade.h"
#include "game/stand_in_log.h"
#include "game/text_window.h"

void AppClass::ShowLogo() {
    AvgRecordStandIn("ShowLogo");
    AvgFreezeScreen();
}

int32_t AppClass::RunTitle(int32_t previousChoice) {
    AvgRecordStandIn("RunTitle " + std::to_string(previousChoice));
    AvgFreezeScreen();
    return titleCalls_++ == 0 ? AVG_TITLE_NEW_GAME : AVG_TITLE_QUIT;
}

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
    ref_ptr<AVG_TextWindow> window(new AVG_TextWindow(director.get()));
    window->SetVisible(false);
    director->SetTextWindow(window.get());
    player->Run(director.get());
    director->SetTextWindow(nullptr);
    director->Stop();
}

void AppClass::RunScriptCheck() { AvgRecordStandIn("RunScriptCheck"); }

void AppClass::RunDebugReceiveLoop(bool alternate) {
    AvgRecordStandIn(std::string("RunDebugReceiveLoop ") + (alternate ? "1" : "0"));
}
