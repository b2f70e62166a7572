// Stand-in of the staff roll (see ending.h).
#include "screens/ending.h"

#include <string>

#include "game/stand_in_log.h"

void AvgRunStaffRoll(bool skipAllowed) { AvgRecordStandIn(std::string("AvgRunStaffRoll ") + (skipAllowed ? "1" : "0")); }
