// Stand-in of the gallery screen until it is built: records the calls, returns at once.
#include "screens/memory_screen.h"

#include <string>

#include "game/stand_in_log.h"

int32_t AVGMemoryScreen::Open(int32_t page) {
    AvgRecordStandIn("AVGMemoryScreen::Open " + std::to_string(page));
    return 0;
}

int32_t AVGMemoryScreen::Run() {
    AvgRecordStandIn("AVGMemoryScreen::Run");
    return 0;
}
