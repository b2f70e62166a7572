// The record of the game's stand-ins: screens and runs that are not built yet answer at once
// under their final names and write one line here per call, so that tests and the headless
// tools can see what the shell asked of them ("AvgOpenConfigPage volume", "RunTitle 0").
#pragma once
#include <string>
#include <vector>

// The calls recorded since the last clear, oldest first.
std::vector<std::string>& AvgStandInCalls();
void AvgRecordStandIn(const std::string& call);
