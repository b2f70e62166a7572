// Events, the frame wait, one-shot and window timers on the virtual clock.
#include <gtest/gtest.h>
#include <vector>
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

// A dispatched message with the virtual time at which the procedure saw it, which lets tests check
// when it arrived as well as what it was.
struct Stamp {
    UINT message;
    WPARAM wParam;
    uint32_t at;
};
std::vector<Stamp> log;

// Keeps only timer and user messages. The frame-wait test relies on this: it dispatches key input
// too, yet expects a single entry.
LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_TIMER || message >= kp::WM_USER) log.push_back({message, wParam, kp::GetTime()});
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

// The class name is left empty, so RegisterClass generates one and writes it into wc. Each call
// thus gets a class of its own and can be repeated within a test.
HWND MakeWindow() {
    kp::WNDCLASS wc;
    wc.proc = Proc;
    kp::RegisterClass(wc);
    return kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
}

void Drain() {
    kp::MSG m;
    while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&m);
}

TEST(Clock, SleepAdvancesTheVirtualClockAndWraps) {
    const uint32_t t0 = kp::GetTime();
    kp::Sleep(0);
    EXPECT_EQ(kp::GetTime(), t0);
    kp::Sleep(16);
    EXPECT_EQ(kp::GetTime(), t0 + 16);
    // The clock stands 16 ms before the 32-bit wrap and the timer runs 32 ms, so its deadline is
    // 0xFFFFFFF0 + 0x20, which wraps to 0x10. A plain comparison of deadline and clock would take
    // it as already past.
    kp::headless::SetClock(0xFFFFFFF0u);
    HANDLE e = kp::CreateEvent(false, false);
    ASSERT_NE(kp::timeSetEvent(0x20, 1, e, 0, kp::TIME_ONESHOT | kp::TIME_CALLBACK_EVENT_SET), 0u);
    EXPECT_EQ(kp::WaitForSingleObject(e, 1000), kp::WAIT_OBJECT_0);
    EXPECT_EQ(kp::GetTime(), 0x10u) << "a deadline across the wrap fires on time";
}

TEST(Events, AutoResetSetAndReset) {
    HANDLE e = kp::CreateEvent(false, true);
    EXPECT_EQ(kp::WaitForSingleObject(e, 0), kp::WAIT_OBJECT_0);
    EXPECT_EQ(kp::WaitForSingleObject(e, 0), kp::WAIT_TIMEOUT) << "the wait cleared the auto-reset event";
    kp::SetEvent(e);
    // The reset must undo the set before anything waits, so the wait below runs its full 20 ms.
    kp::ResetEvent(e);
    const uint32_t t0 = kp::GetTime();
    EXPECT_EQ(kp::WaitForSingleObject(e, 20), kp::WAIT_TIMEOUT);
    EXPECT_EQ(kp::GetTime() - t0, 20u);
    // A manual-reset event stays set after a wait, so both waits succeed at once.
    HANDLE manual = kp::CreateEvent(true, true);
    EXPECT_EQ(kp::WaitForSingleObject(manual, 0), kp::WAIT_OBJECT_0);
    EXPECT_EQ(kp::WaitForSingleObject(manual, 0), kp::WAIT_OBJECT_0);
    EXPECT_EQ(kp::timeBeginPeriod(1), kp::TIMERR_NOERROR);
    EXPECT_EQ(kp::timeSetEvent(5, 1, e, 0, kp::TIME_PERIODIC), 0u) << "only one-shot event timers exist";
    kp::CloseHandle(e);
    // A closed handle is refused with 0, with otherwise valid one-shot flags.
    EXPECT_EQ(kp::timeSetEvent(5, 1, e, 0, kp::TIME_ONESHOT | kp::TIME_CALLBACK_EVENT_SET), 0u);
}

// The application frame's pacing: arm a 5 ms one-shot, then wait on the event while messages
// posted meanwhile are drained; the wait ends exactly 5 virtual ms after arming.
TEST(FrameWait, OneShotReleasesTheWaitAfterItsDelayWhileMessagesAreDrained) {
    HWND w = MakeWindow();
    Drain();
    log.clear();
    HANDLE frame = kp::CreateEvent(false, true);
    // The event starts set, and this wait consumes that state. Otherwise the wait in the loop
    // would end at once instead of waiting for the timer.
    ASSERT_EQ(kp::WaitForSingleObject(frame, 0), kp::WAIT_OBJECT_0);
    const uint32_t armed = kp::GetTime();
    ASSERT_NE(kp::timeSetEvent(5, 1, frame, 0, kp::TIME_ONESHOT | kp::TIME_CALLBACK_EVENT_SET), 0u);
    // Input arriving 2 ms into the wait.
    ASSERT_TRUE(kp::headless::LoadScriptText("2 key a down\n3 key a up\n"));
    kp::PostMessage(w, kp::WM_USER, 1, 0);
    int wakes = 0;
    uint32_t r;
    while ((r = kp::MsgWaitForMultipleObjects(1, &frame, 0, 20000, kp::QS_ALLEVENTS)) != kp::WAIT_OBJECT_0) {
        // One past the handle count means input is waiting, not that the event was set.
        ASSERT_EQ(r, kp::WAIT_OBJECT_0 + 1);
        ++wakes;
        kp::MSG m;
        // Peeking first keeps GetMessage off an empty queue, where it would wait for something
        // else or report quit. Emptying the queue here makes each wake stand for one arrival.
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_NOREMOVE)) {
            kp::GetMessage(&m, nullptr, 0, 0);
            kp::TranslateMessage(&m);
            kp::DispatchMessage(&m);
        }
    }
    EXPECT_EQ(kp::GetTime() - armed, 5u);
    EXPECT_EQ(wakes, 3) << "the posted message, the key down, the key up";
    ASSERT_EQ(log.size(), 1u);
    // The posted message is dispatched at the arming time, so handling queued messages costs no
    // virtual time.
    EXPECT_EQ(log[0].at, armed);
    // Killing a timer keeps the wait going to its time-out.
    uint32_t id = kp::timeSetEvent(5, 1, frame, 0, kp::TIME_ONESHOT | kp::TIME_CALLBACK_EVENT_SET);
    EXPECT_EQ(kp::timeKillEvent(id), kp::TIMERR_NOERROR);
    const uint32_t t1 = kp::GetTime();
    EXPECT_EQ(kp::MsgWaitForMultipleObjects(1, &frame, 0, 50, kp::QS_ALLEVENTS), kp::WAIT_TIMEOUT);
    EXPECT_EQ(kp::GetTime() - t1, 50u);
}

TEST(WindowTimer, PostsWmTimerOnItsPeriod) {
    // Identifier 0 is a timer like any other (the sound device's refill timer uses it).
    for (uint32_t id : {7u, 0u}) {
        SCOPED_TRACE(id);
        HWND w = MakeWindow();
        Drain();
        log.clear();
        const uint32_t start = kp::GetTime();
        // The return value must be non-zero to mean success, so identifier 0 yields 1. The
        // messages and KillTimer still use 0.
        ASSERT_EQ(kp::SetTimer(w, id, 50), id ? id : 1u);
        HANDLE never = kp::CreateEvent(false, false);
        // Pump for 175 ms the way the frame loop does.
        while (kp::GetTime() - start < 175) {
            // Nothing sets this event, so the wait ends on a message or at the remaining time. The
            // loop therefore stops at exactly 175 ms, after the ticks at 50, 100 and 150.
            kp::MsgWaitForMultipleObjects(1, &never, 0, 175 - (kp::GetTime() - start), kp::QS_ALLEVENTS);
            Drain();
        }
        ASSERT_EQ(log.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(log[i].message, kp::WM_TIMER);
            EXPECT_EQ(log[i].wParam, id);
            EXPECT_EQ(log[i].at - start, 50u * (i + 1));
        }
        // A timer that is not served does not pile up messages.
        kp::Sleep(500);
        kp::MSG m;
        int timers = 0;
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) timers += m.message == kp::WM_TIMER;
        EXPECT_EQ(timers, 1);
        EXPECT_TRUE(kp::KillTimer(w, id));
        kp::Sleep(200);
        EXPECT_FALSE(kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE));
        kp::DestroyWindow(w);
    }
}

TEST(GetMessage, ReturnsQuitWhenNothingCanArriveAnyMore) {
    kp::MSG m;
    // With no message, timer or input to come, a blocking call could never return, so it reports
    // quit instead.
    EXPECT_EQ(kp::GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, kp::WM_QUIT);
}

}  // namespace
