// Stand-ins of AppClass's screens and runs that are not built yet: each records its call
// (game/stand_in_log.h) and does the least its caller relies on.
//
// - ShowLogo freezes the screen; RunTitle is the start without a title: it freezes and
//   answers a new game the first time, quit afterwards. (Title codes that a test gives the
//   stand-in are not to be used while the developer mode is set: GetDevModeCode() != 0.)
#include <string>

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

