// Fakes for the application's tests: a sound-effect manager that records registrations, and
// an application whose title is a script of choice codes and whose frames are timed on the
// headless clock.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "audio/se_mng.h"
#include "game/app_class.h"
#include "game/stand_in_log.h"
#include "platform/headless.h"

namespace game_test {

class RecordingSeMng : public KestUnknown<IKSeMng> {
public:
    HRESULT Init(IKPcmDevice*) override { return S_OK; }
    HRESULT Term() override { return S_OK; }
    HRESULT GetDevice(IKPcmDevice**) override { return E_FAIL; }
    HRESULT Register(int32_t key, const char* fileName, int32_t voices) override {
        registered.push_back(std::to_string(key) + " " + fileName + " " + std::to_string(voices));
        return S_OK;
    }
    HRESULT Update() override { return S_OK; }
    HRESULT PlayFile(const char*, bool, int32_t*) override { return S_OK; }
    HRESULT Play(int32_t, bool, int32_t*) override { return S_OK; }
    HRESULT Stop(int32_t) override { return S_OK; }
    bool IsPlaying(int32_t) override { return false; }
    HRESULT StopKey(int32_t) override { return S_OK; }
    bool IsKeyPlaying(int32_t) override { return false; }
    HRESULT StopAll() override { return S_OK; }
    HRESULT SetEnabled(bool) override { return S_OK; }
    HRESULT SetVolume(int32_t) override { return S_OK; }
    HRESULT SetDefaultVolume(int32_t) override { return S_OK; }
    bool IsEnabled() override { return true; }
    int32_t GetVolume() override { return 0; }
    int32_t GetDefaultVolume() override { return 0; }
    HRESULT SetSoundVolume(int32_t, int32_t) override { return S_OK; }
    int32_t GetSoundVolume(int32_t) override { return 0; }

    std::vector<std::string> registered;
};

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
