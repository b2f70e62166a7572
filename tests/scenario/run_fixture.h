// Fixtures of the execution tests: a player initialised in a game folder with a current
// application whose Step does nothing until a quit is requested, scripts appended from UTF-8
// CSV, and a recording director whose pages and commands can run test code.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/app.h"
#include "scenario_fixture.h"
#include "tools/common/recording_director.h"

namespace kest_scenario_test {

// A recording director with hooks: `onCommand` runs for every command word before it is
// recorded (a result other than 0 replaces the director's answer), `onPage` for every page,
// `onInit` when a run starts (the player then holds the director), `onMenu` with every menu
// node after the recorded choice was written into it.
class HookDirector : public KestRecordingDirector {
public:
    HRESULT Init(IKScPlayer* player) override {
        const HRESULT result = KestRecordingDirector::Init(player);
        if (onInit) onInit();
        return result;
    }
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* page) override {
        const KEST_SC_SEQ_RESULT recorded = KestRecordingDirector::ExecCommand(page);
        if (!onCommand) return recorded;
        IKCDBData* word = page->GetData("sequence/command");
        const std::string text = word != nullptr && word->GetType() == KEST_CDB_STRING
                                     ? static_cast<IKCDBDataString*>(word)->Get()
                                     : std::string();
        const int32_t result = onCommand(text);
        return result != 0 ? static_cast<KEST_SC_SEQ_RESULT>(result) : recorded;
    }
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override {
        const KEST_SC_SEQ_RESULT result = KestRecordingDirector::RunChoiceMenu(menu);
        if (onMenu) onMenu(menu);
        return result;
    }
    KEST_SC_SEQ_RESULT PlayPage() override {
        const KEST_SC_SEQ_RESULT result = KestRecordingDirector::PlayPage();
        if (onPage) onPage();
        return result;
    }

    std::function<int32_t(const std::string& word)> onCommand;
    std::function<void()> onPage;
    std::function<void()> onInit;
    std::function<void(IKCDBNode* menu)> onMenu;
};

class RunTest : public PlayerTest {
protected:
    RunTest() {
        app = new KestAppBase();
        KestRegisterCurrentApp(app.get());
        director = new HookDirector();
    }
    ~RunTest() override { KestRegisterCurrentApp(nullptr); }

    void SetUp() override {
        ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
        log = new KestMemStream();
        player->SetLogStream(log.get(), false);
    }

    // The log stream's lines since the last call (UTF-8, without their "\r\n").
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        const std::string text = Utf8(Contents(log.get()));
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            out.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        log = new KestMemStream();
        player->SetLogStream(log.get(), false);
        return out;
    }

    // Restarts at the label, runs with the director and answers its lines.
    std::vector<std::string> RunFrom(const char* label) {
        director->ClearLines();
        EXPECT_EQ(player->Restart(label), S_OK) << label;
        EXPECT_EQ(player->Run(director.get()), S_OK);
        return director->Lines();
    }

    std::string FrameKey() {
        KestScCallFrame* frame = player->GetCurrentFrame();
        return frame != nullptr ? Utf8(frame->label.key) : "<none>";
    }

    ref_ptr<KestAppBase> app;
    ref_ptr<HookDirector> director;
    ref_ptr<KestMemStream> log;
};

}  // namespace kest_scenario_test
