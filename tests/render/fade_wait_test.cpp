// The whole-screen transition helpers over a recording scene fader, on a fake application
// whose frames are written to the same log: the order of frames and fader calls, the frames
// of a fade, a null transition, no display, and a quit in the middle of a fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "tests/core/app_fakes.h"

namespace {

// Checks the order in which the screen transition helpers run application frames and call the
// scene fader. The fake application and the recording fader both append to this one journal, so a
// single comparison covers the interleaving. The fixture empties it and registers the application;
// a test then publishes a display, with or without a fader, and calls the helpers. Transitions
// count their live instances, which shows who still holds one.
std::vector<std::string> journal;

class LoggingApp : public KestAppBase {
public:
    HRESULT Step() override {
        ++frames;
        journal.push_back("frame");
        // Requested before the base step runs, so the quit is already pending in the frame that
        // asked for it.
        if (frames == quitAtFrame) RequestQuit(0);
        return KestAppBase::Step();
    }
    int32_t frames = 0;
    int32_t quitAtFrame = -1;
};

// Runs for `framesToRun` frames after SetFader (IsRunning answers true that many times).
class RecordingFader : public KestUnknown<IKSceneFader> {
public:
    HRESULT Start() override {
        journal.push_back("Start");
        return S_OK;
    }
    HRESULT SetFader(IKFaderPlugin* plugin, int32_t ms) override {
        journal.push_back("SetFader " + std::to_string(ms));
        // Replacing the held transition drops the previous one, so at most one stays alive through
        // the fader.
        held.reset(plugin);
        left = framesToRun;
        return S_OK;
    }
    HRESULT End() override {
        journal.push_back("End");
        held.release();
        return S_OK;
    }
    bool IsStarted() override { return false; }
    // Counts down on each call: with 3 left it answers true three times, then false, and stays
    // false as the count goes negative.
    bool IsRunning() override { return left-- > 0; }

    int32_t framesToRun = 0;
    int32_t left = 0;
    ref_ptr<IKFaderPlugin> held;
};

class FaderDisplay : public app_test::FakeDisplay {
public:
    IKSceneFader* GetSceneFader() override { return fader; }
    IKSceneFader* fader = nullptr;
};

// SetUp does not reset this, so each test has to end with it back at zero.
int32_t transitionsAlive = 0;

class CountedTransition : public KestUnknown<IKFaderPlugin> {
public:
    CountedTransition() { ++transitionsAlive; }
    ~CountedTransition() override { --transitionsAlive; }
    uint32_t GetFlags() override { return 0; }
    HRESULT BeginFrom(int32_t, IKBg*) override { return S_OK; }
    HRESULT BeginFromTo(int32_t, IKBg*, IKBg*) override { return S_OK; }
    HRESULT Step(int32_t, int32_t, IKBg*) override { return S_OK; }
    HRESULT End() override { return S_OK; }
    HRESULT Draw(IKBg*, const RECT*, IKBg*) override { return S_OK; }
};

class FadeWait : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        app = ref_ptr<LoggingApp>(new LoggingApp());
        KestRegisterCurrentApp(app.get());
    }
    // Unregisters the application while the fixture still holds it, before the members are
    // destroyed.
    void TearDown() override { KestRegisterCurrentApp(nullptr); }
    // Publishes a display whose scene fader is `fader` (null: a display without one).
    void Publish(RecordingFader* withFader) {
        display = ref_ptr<FaderDisplay>(new FaderDisplay());
        display->fader = withFader;
        KestRegisterInstance(IID_KestDisplayInstance, display.get());
    }

    KestInterfaceMng mng;
    ref_ptr<LoggingApp> app;
    ref_ptr<FaderDisplay> display;
};

using Log = std::vector<std::string>;

TEST_F(FadeWait, OrdersOfFramesAndFaderCalls) {
    ref_ptr<RecordingFader> fader(new RecordingFader());
    Publish(fader.get());
    EXPECT_EQ(KestFreezeScreen(), S_OK);
    EXPECT_EQ(journal, (Log{"frame", "Start", "frame"}));

    journal.clear();
    KestFadeAndWait(new CountedTransition(), 0);  // at least two frames, also at 0 ms
    EXPECT_EQ(journal, (Log{"frame", "SetFader 0", "frame"}));

    journal.clear();
    // Must be set before the fade starts, since SetFader copies it into the countdown.
    fader->framesToRun = 3;
    KestFadeAndWait(new CountedTransition(), 500);
    // Four frames follow SetFader: one after each of the three true answers, plus the one that
    // runs before the fader is first asked.
    EXPECT_EQ(journal, (Log{"frame", "SetFader 500", "frame", "frame", "frame", "frame"}));

    journal.clear();
    EXPECT_EQ(KestStartFade(new CountedTransition(), 300), S_OK);
    // The fader would still report three running frames, but starting a fade does not wait for
    // them: one frame follows.
    EXPECT_EQ(journal, (Log{"frame", "SetFader 300", "frame"}));
    EXPECT_EQ(transitionsAlive, 1) << "the fader holds the running one";

    journal.clear();
    EXPECT_EQ(KestSkipFade(), S_OK);
    EXPECT_EQ(journal, (Log{"frame", "End", "frame"}));
    EXPECT_EQ(transitionsAlive, 0);
}

TEST_F(FadeWait, ANullTransitionEndsTheFrozenPicture) {
    ref_ptr<RecordingFader> fader(new RecordingFader());
    Publish(fader.get());
    KestFreezeScreen();
    journal.clear();
    KestFadeAndWait(nullptr, 700);
    EXPECT_EQ(journal, (Log{"frame", "End", "frame"}));
    journal.clear();
    KestStartFade(nullptr, 700);
    EXPECT_EQ(journal, (Log{"frame", "End", "frame"}));
}

TEST_F(FadeWait, WithoutADisplayOrFaderTheFramesStillRun) {
    // The pass without a display must come first, because a published display stays registered for
    // the rest of the test.
    for (bool displayWithoutFader : {false, true}) {
        if (displayWithoutFader) Publish(nullptr);
        journal.clear();
        KestFadeAndWait(new CountedTransition(), 700);
        KestFreezeScreen();
        KestSkipFade();
        // Three helpers at two frames each make six entries.
        EXPECT_EQ(journal, Log(6, "frame"));
        EXPECT_EQ(transitionsAlive, 0) << "a transition nobody took is let go of";
    }
}

TEST_F(FadeWait, AQuitInTheSecondFrameReleasesTheTransition) {
    app->quitAtFrame = 2;
    // No display is published, so no fader takes the transition; it has to be freed while the
    // exception leaves the helper.
    EXPECT_THROW(KestFadeAndWait(new CountedTransition(), 700), KestAppQuitException);
    EXPECT_EQ(app->frames, 2);
    EXPECT_EQ(transitionsAlive, 0);
}

}  // namespace
