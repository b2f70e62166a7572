// Stand-in of the save and load screen until it is built: records the call and returns at
// once without parking a stream (closed without a load).
#include "screens/save_load_screen.h"

#include <string>

#include "game/stand_in_log.h"

int32_t AVGSaveLoadScreen::Run(int32_t mode) {
    AvgRecordStandIn("AVGSaveLoadScreen::Run " + std::to_string(mode));
    return 1;
}
