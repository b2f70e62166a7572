// The record of the shell's runs: each run of a session, of the script check and of the
// developer channel's loop writes one line here as it starts ("PlayScenario stream",
// "RunScriptCheck", "RunDebugReceiveLoop 1"), and the tests' stand-in titles add theirs
// ("RunTitle 0"), so that tests and the headless tools can see which runs the shell started
// and in what order. Screens and requests write nothing here: their tests watch their effects.
#pragma once
#include <string>
#include <vector>

// The calls recorded since the last clear, oldest first.
std::vector<std::string>& AvgStandInCalls();
void AvgRecordStandIn(const std::string& call);
