// The application of the main procedure's tests: its title is a script of choice codes and
// its calls are timed on the headless clock.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "game/app_class.h"
#include "game/stand_in_log.h"
#include "platform/headless.h"

namespace game_test {

// RunTitle answers the queued codes (quit when the queue is empty) and records the clock at
// each call and return; Main records the clock at its start and loads the input script there.
class ScriptedApp : public AppClass {
public:
    void Main() override {
        mainStart = kp::headless::Now();
        // Input times count from here, before the init step.
        if (!script.empty()) kp::headless::LoadScriptText(script);
        AppClass::Main();
        mainEnd = kp::headless::Now();
    }
    int32_t RunTitle(int32_t previous) override {
        titleCalls.push_back(kp::headless::Now());
        AvgRecordStandIn("RunTitle " + std::to_string(previous));
        int32_t code = AVG_TITLE_QUIT;
        if (!codes.empty()) {
            code = codes.front();
            codes.pop_front();
        }
        titleReturns.push_back(kp::headless::Now());
        return code;
    }

    std::deque<int32_t> codes;
    std::string script;  // input script loaded when Main starts
    uint32_t mainStart = 0;
    uint32_t mainEnd = 0;
    std::vector<uint32_t> titleCalls;
    std::vector<uint32_t> titleReturns;
};

}  // namespace game_test
