// Engine time: the counter on the headless virtual clock, and time counters over it.
#include <gtest/gtest.h>

#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

class CounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kp::headless::IsActive());
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        counter = ref_ptr<KestCounter>(new KestCounter());
        ASSERT_EQ(KestRegisterInstance(IID_KestCounterInstance, counter.get()), S_OK);
    }
    void TearDown() override {
        KestRegisterInstance(IID_KestCounterInstance, nullptr);
        counter.release();
        KestReleaseInterfaceMng();
    }
    // One frame: the clock moves by ms, then the counter takes its reading.
    void Frame(uint32_t ms) {
        kp::headless::Advance(ms);
        counter->Update();
    }
    ref_ptr<KestCounter> counter;
};

TEST_F(CounterTest, FirstUpdateAfterResetAddsNothing) {
    kp::headless::Advance(1234);
    counter->Reset(0);
    counter->Update();
    EXPECT_EQ(counter->GetTime(), 0);
    EXPECT_EQ(counter->GetDelta(), 0);
    Frame(16);
    EXPECT_EQ(counter->GetTime(), 16);
    EXPECT_EQ(counter->GetDelta(), 16);
    // Reset makes the next Update a first one again, however long ago the last one was.
    counter->Reset(500);
    kp::headless::Advance(10000);
    EXPECT_EQ(counter->Update(), kp::GetTime());
    EXPECT_EQ(counter->GetTime(), 500);
}

TEST_F(CounterTest, TimeWhilePausedIsLost) {
    counter->Update();
    Frame(20);
    ASSERT_EQ(counter->GetTime(), 20);
    counter->SetPaused(true);
    EXPECT_TRUE(counter->IsPaused());
    for (int i = 0; i < 3; ++i) {
        Frame(50 / 3 + 1);
        EXPECT_EQ(counter->GetDelta(), 0);
    }
    counter->SetPaused(false);
    Frame(10);
    EXPECT_EQ(counter->GetTime(), 30);
    EXPECT_EQ(counter->GetDelta(), 10);
}

TEST_F(CounterTest, ClockWrapKeepsTheStep) {
    kp::headless::SetClock(0xFFFFFFF0u);
    counter->Update();
    Frame(0x20);  // the clock reads 0x10 now
    EXPECT_EQ(kp::GetTime(), 0x10u);
    EXPECT_EQ(counter->GetDelta(), 0x20);
    EXPECT_EQ(counter->GetTime(), 0x20);
}

TEST_F(CounterTest, TimeCounterFollowsFramesOnly) {
    counter->Update();
    KestTimeCounter t;
    t.Reset(1000, 7);
    EXPECT_EQ(t.GetUserValue(), 7);
    Frame(30);
    EXPECT_EQ(t.GetTime(), 1030);
    // Within one frame time stands still, however much the clock moves.
    kp::headless::Advance(500);
    EXPECT_EQ(t.GetTime(), 1030);
    EXPECT_EQ(t.GetTime(), 1030);
    Frame(16);
    EXPECT_EQ(t.GetTime(), 1546);
    // A paused counter stops every time counter.
    counter->SetPaused(true);
    Frame(100);
    EXPECT_EQ(t.GetTime(), 1546);
    t.SetUserValue(-3);
    EXPECT_EQ(t.GetUserValue(), -3);
}

TEST_F(CounterTest, TimeCounterStartsAtTheCountersCurrentTime) {
    counter->Update();
    Frame(40);
    KestTimeCounter t;
    EXPECT_EQ(t.GetTime(), 0);
    Frame(5);
    EXPECT_EQ(t.GetTime(), 5);
    EXPECT_TRUE(kp::headless::MessageBoxes().empty());
}

// A counter that notes its destruction.
struct WatchedCounter : KestCounter {
    explicit WatchedCounter(bool* gone) : gone(gone) {}
    ~WatchedCounter() override { *gone = true; }
    bool* gone;
};

TEST(TimeCounterBase, TheBaseCounterLivesAsLongAsATimeCounterReadsIt) {
    // Shutdown order is not fixed: a job stepped once more while its tree goes may read its
    // time counter after the manager let go of the published counter.
    ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
    bool gone = false;
    auto* counter = new WatchedCounter(&gone);
    ASSERT_EQ(KestRegisterInstance(IID_KestCounterInstance, counter), S_OK);
    counter->Update();
    auto* t = new KestTimeCounter();
    kp::headless::Advance(25);
    counter->Update();
    KestReleaseInterfaceMng();  // the manager's reference to the counter goes
    EXPECT_FALSE(gone);
    EXPECT_EQ(t->GetTime(), 25);
    delete t;
    EXPECT_TRUE(gone);
}

TEST(TimeCounterWithoutBase, WarnsOnceAndKeepsItsValue) {
    kp::headless::ClearMessageBoxes();
    KestTimeCounter a;
    KestTimeCounter b;
    ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
    const auto& box = kp::headless::MessageBoxes()[0];
    EXPECT_EQ(box.caption, kp::Lit("エラー"));
    EXPECT_EQ(box.text, kp::Lit("KestTimeCounter:ベースとなるカウンターがセットされていません"));
    EXPECT_EQ(a.GetTime(), 0);
    a.Reset(250, 1);
    kp::headless::Advance(100);
    EXPECT_EQ(a.GetTime(), 250);
    EXPECT_EQ(a.GetUserValue(), 1);
    EXPECT_EQ(b.GetTime(), 0);
}

}  // namespace
