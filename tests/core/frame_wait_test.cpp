// KestRunFrame and KestWaitTime on a fake application whose frames each advance the engine's
// counter by 16 ms of the headless clock.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/headless.h"

namespace {

class FrameCountingApp : public KestAppBase {
public:
    explicit FrameCountingApp(IKCounter* counter) : counter_(counter) {}
    HRESULT Step() override {
        ++frames;
        kp::headless::Advance(16);
        counter_->Update();
        return KestAppBase::Step();
    }
    int32_t frames = 0;

private:
    IKCounter* counter_;
};

class FrameWait : public ::testing::Test {
protected:
    void SetUp() override {
        KestCreateInstance<IKCounter>(CLSID_KestCounter, counter);
        ASSERT_NE(counter.get(), nullptr);
        KestRegisterInstance(IID_KestCounterInstance, counter.get());
        counter->Update();  // the first reading only starts the clock
        app = ref_ptr<FrameCountingApp>(new FrameCountingApp(counter.get()));
        KestRegisterCurrentApp(app.get());
    }
    void TearDown() override { KestRegisterCurrentApp(nullptr); }

    KestInterfaceMng mng;
    ref_ptr<IKCounter> counter;
    ref_ptr<FrameCountingApp> app;
};

TEST_F(FrameWait, WaitRunsFramesUntilTheTimeHasPassed) {
    const struct {
        int32_t ms;
        int32_t frames;
    } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {16, 1}, {17, 2}, {100, 7}};
    for (const auto& c : cases) {
        app->frames = 0;
        KestWaitTime(c.ms);
        EXPECT_EQ(app->frames, c.frames) << c.ms;
    }
}

TEST_F(FrameWait, RunFrameStepsTheCurrentApplicationAndPassesTheQuitOn) {
    EXPECT_EQ(KestRunFrame(), S_OK);
    EXPECT_EQ(app->frames, 1);
    app->RequestQuit(0);
    EXPECT_THROW(KestWaitTime(100), KestAppQuitException);
    EXPECT_EQ(app->frames, 2);
    KestRegisterCurrentApp(nullptr);
    EXPECT_EQ(KestRunFrame(), E_FAIL);
    KestWaitTime(100);  // without an application nothing runs, and the wait ends
}

}  // namespace
