// The record of the game's stand-ins (see stand_in_log.h).
#include "game/stand_in_log.h"

std::vector<std::string>& AvgStandInCalls() {
    static std::vector<std::string> calls;
    return calls;
}

void AvgRecordStandIn(const std::string& call) { AvgStandInCalls().push_back(call); }
