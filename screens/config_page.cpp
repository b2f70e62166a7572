// Stand-in of the configuration pages until they are built: records the call, returns at once.
#include "screens/config_page.h"

#include <string>

#include "game/stand_in_log.h"

void AvgOpenConfigPage(const char* page) {
    AvgRecordStandIn(std::string("AvgOpenConfigPage ") + (page != nullptr ? page : ""));
}
