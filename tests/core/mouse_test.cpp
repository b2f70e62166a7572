// The mouse on the virtual clock: button flags per frame, wheel sums, position mapping, the
// gliding cursor and the cursor job's hide schedule.
#include <gtest/gtest.h>

#include <vector>

#include "core/root_job.h"
#include "tests/core/input_fixture.h"

namespace {

using MouseTest = InputFrameTest;

// A timeline: messages posted before a frame, and the left button's flags after it.
struct Step {
    std::vector<UINT> messages;
    uint32_t left;
    bool callReleaseCapture = false;  // another window takes the capture before the frame
};

struct Timeline {
    const char* name;
    std::vector<Step> steps;
};

TEST_F(MouseTest, ButtonFlagsFollowTheMessagesOfEachFrame) {
    using namespace kp;
    const Timeline timelines[] = {
        {"click in one frame", {{{WM_LBUTTONDOWN, WM_LBUTTONUP}, 0x1 | 0x2}, {{}, 0}}},
        {"held", {{{WM_LBUTTONDOWN}, 0x1 | 0x8}, {{}, 0x8}, {{}, 0x8}, {{WM_LBUTTONUP}, 0x2}, {{}, 0}}},
        {"capture lost", {{{WM_LBUTTONDOWN}, 0x1 | 0x8}, {{}, 0x10, true}, {{}, 0}, {{WM_LBUTTONUP}, 0}}},
        {"second press while held", {{{WM_LBUTTONDOWN}, 0x9}, {{WM_LBUTTONDOWN}, 0x10}, {{WM_LBUTTONUP}, 0}}},
        {"double click", {{{WM_LBUTTONDOWN, WM_LBUTTONUP}, 0x3}, {{WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 0x4 | 0x2}}},
        {"up without a press", {{{WM_LBUTTONUP}, 0}}},
    };
    for (const Timeline& timeline : timelines) {
        SCOPED_TRACE(timeline.name);
        Frame(16);
        for (size_t i = 0; i < timeline.steps.size(); ++i) {
            const Step& step = timeline.steps[i];
            for (UINT message : step.messages) Post(message);
            if (step.callReleaseCapture) {
                Pump();
                kp::ReleaseCapture();
            }
            Frame(16);
            EXPECT_EQ(mouse->GetButton(0), step.left) << "frame " << i;
            EXPECT_EQ(mouse->GetButton(1), 0u);
        }
    }
}

TEST_F(MouseTest, ButtonsAreIndependentAndCanBeConsumed) {
    Post(kp::WM_MBUTTONDOWN);
    Post(kp::WM_MBUTTONUP);
    Frame(16);
    EXPECT_EQ(mouse->GetButton(0), 0u);
    EXPECT_EQ(mouse->GetButton(1), 0u);
    EXPECT_EQ(mouse->GetButton(2), 0x3u);
    EXPECT_EQ(mouse->GetButton(3), 0u);
    EXPECT_EQ(mouse->GetButton(-1), 0u);
    Post(kp::WM_RBUTTONDOWN);
    Frame(16);
    EXPECT_EQ(mouse->GetButton(1), 0x9u);
    mouse->ConsumeButtons();
    EXPECT_EQ(mouse->GetButton(1), 0u);
    Frame(16);
    EXPECT_EQ(mouse->GetButton(1), 0x8u);
    // Every release gives up the capture, and a capture change cancels whatever is held:
    // a middle click while the right button is down ends the right press.
    Post(kp::WM_MBUTTONDOWN);
    Post(kp::WM_MBUTTONUP);
    Frame(16);
    EXPECT_EQ(mouse->GetButton(2), 0x3u);
    EXPECT_EQ(mouse->GetButton(1), 0x10u);
}

TEST_F(MouseTest, WheelDeltasAreSummedPerFrame) {
    Post(kp::WM_MOUSEWHEEL, kp::MAKEWPARAM(0, 120));
    Post(kp::WM_MOUSEWHEEL, kp::MAKEWPARAM(0, 120));
    Frame(16);
    EXPECT_EQ(mouse->GetWheel(), 240);
    Frame(16);
    EXPECT_EQ(mouse->GetWheel(), 0);
    Post(kp::WM_MOUSEWHEEL, kp::MAKEWPARAM(0, static_cast<uint16_t>(-120)));
    Frame(16);
    EXPECT_EQ(mouse->GetWheel(), -120);
}

TEST_F(MouseTest, PositionsMapBetweenViewAndScreen) {
    kp::headless::InjectMouseMove(512, 384);
    Frame(16);
    EXPECT_TRUE(mouse->HasMoved());
    EXPECT_EQ(mouse->GetPosition()->x, 512);
    const RECT view{0, 0, 1024, 768};
    const RECT screen{0, 0, 800, 600};
    mouse->SetMapping(&view, &screen);
    EXPECT_EQ(mouse->GetPosition()->x, 400);
    EXPECT_EQ(mouse->GetPosition()->y, 300);
    Frame(16);
    EXPECT_FALSE(mouse->HasMoved());
    mouse->ForceMoved();
    Frame(16);
    EXPECT_TRUE(mouse->HasMoved());
    Frame(16);
    EXPECT_FALSE(mouse->HasMoved());

    // Logical (100, 50) is client (128, 64).
    mouse->SetPosition(100, 50, false);
    POINT cursor{};
    kp::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 128);
    EXPECT_EQ(cursor.y, 64);
    EXPECT_EQ(mouse->GetPosition()->x, 100);
    EXPECT_EQ(mouse->GetPosition()->y, 50);

    // A screen rectangle without width leaves x unconverted instead of dividing by zero.
    const RECT flat{0, 0, 0, 600};
    mouse->SetMapping(&view, &flat);
    Frame(16);
    mouse->SetPosition(30, 300, false);
    kp::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 30);
    EXPECT_EQ(cursor.y, 384);

    mouse->ClearMapping();
    EXPECT_EQ(mouse->GetPosition()->x, 30);
}

TEST_F(MouseTest, SetPositionIgnoresMovedFramesAndPointsOutside) {
    kp::headless::InjectMouseMove(10, 10);
    Frame(16);
    ASSERT_TRUE(mouse->HasMoved());
    mouse->SetPosition(200, 200, false);  // the user moved in this frame
    POINT cursor{};
    kp::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 10);
    Frame(16);
    for (POINT p : {POINT{-1, 5}, POINT{5, -1}, POINT{800, 5}, POINT{5, 600}}) {
        mouse->SetPosition(p.x, p.y, false);
        kp::GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, 10);
        EXPECT_EQ(cursor.y, 10);
    }
    mouse->SetPosition(799, 599, false);
    kp::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 799);
    EXPECT_EQ(cursor.y, 599);
    EXPECT_FALSE(mouse->HasMoved());
}

TEST_F(MouseTest, GlideFollowsItsCurveAndEndsOnUserMovement) {
    kp::headless::InjectMouseMove(100, 100);
    Frame(50);
    Frame(50);
    mouse->SetPosition(300, 500, true);
    // (t ms after the start, cursor x, y): fast at first, at the target from 200 ms on.
    struct Point {
        int32_t t, x, y;
    };
    for (const Point& p : {Point{50, 187, 275}, Point{100, 250, 400}, Point{150, 287, 475}, Point{200, 300, 500}}) {
        Frame(50);
        POINT cursor{};
        kp::GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, p.x) << "t=" << p.t;
        EXPECT_EQ(cursor.y, p.y) << "t=" << p.t;
        EXPECT_EQ(mouse->GetPosition()->x, 300);  // during a glide: the target
        EXPECT_FALSE(mouse->HasMoved());
    }
    Frame(50);
    EXPECT_FALSE(mouse->HasMoved());

    // A glide that the user interrupts stops where the user put the cursor.
    mouse->SetPosition(700, 100, true);
    Frame(50);
    kp::headless::InjectMouseMove(20, 30);
    Frame(50);  // the glide ends; nothing else changes in this frame
    Frame(50);
    POINT cursor{};
    kp::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 20);
    EXPECT_EQ(cursor.y, 30);
    EXPECT_TRUE(mouse->HasMoved());
    EXPECT_EQ(mouse->GetPosition()->x, 20);
}

TEST_F(MouseTest, CursorHidesAfterTheDelayWithABlink) {
    KestMouse::MouseMng* job = mouse->GetCursorJob();
    ASSERT_NE(job, nullptr);
    mouse->SetCursorHideDelay(5000);
    Frame(0);
    job->OnAttachedToRoot();
    // (engine ms since the idle clock started, shown)
    struct Mark {
        int32_t t;
        bool shown;
    };
    const Mark marks[] = {{0, true},     {5000, true},  {5149, true},  {5150, false}, {5299, false},
                          {5300, true},  {5449, true},  {5450, false}, {5599, false}, {5600, false},
                          {9000, false}};
    int32_t now = 0;
    for (const Mark& mark : marks) {
        Frame(static_cast<uint32_t>(mark.t - now));
        now = mark.t;
        job->OnFrame();
        EXPECT_EQ(job->IsCursorShown(), mark.shown) << "t=" << mark.t;
    }
    EXPECT_LT(kp::ShowCursor(1), 1);  // the display count is negative while hidden
    kp::ShowCursor(0);
    kp::headless::InjectMouseMove(5, 5);
    Frame(16);
    job->OnFrame();
    EXPECT_TRUE(job->IsCursorShown());

    // A delay of 0 never hides.
    mouse->SetCursorHideDelay(0);
    Frame(60000);
    job->OnFrame();
    EXPECT_TRUE(job->IsCursorShown());
}

// A mouse made while a root job is published puts its cursor job under it: the job joins at
// the root's next pass and is then stepped by every pass. When the mouse goes first, the job
// leaves at the next pass and never reaches the destroyed mouse meanwhile.
TEST_F(MouseTest, CursorJobLivesUnderThePublishedRootJob) {
    ref_ptr<KestRootJob> root(new KestRootJob());
    KestRegisterInstance(IID_KestRootJobInstance, root.get());
    ref_ptr<KestMouse> other(new KestMouse());
    other->SetWindow(window.get());
    ref_ptr<KestJob> job(other->GetCursorJob());
    ASSERT_NE(job.get(), nullptr);
    EXPECT_EQ(job->GetParent(), root.get());
    EXPECT_EQ(job->GetRoot(), nullptr);  // queued until the root's pass
    root->FramePass();
    EXPECT_EQ(job->GetRoot(), root.get());

    // Stepped by the root's passes: hidden 200 ms after a delay of 100 ms, shown on a move.
    Frame(0);  // the counter's first update
    other->SetCursorHideDelay(100);
    for (int i = 0; i < 3; ++i) {
        Frame(100);
        other->Update(1);
        root->FramePass();
    }
    EXPECT_FALSE(other->GetCursorJob()->IsCursorShown());
    kp::headless::InjectMouseMove(300, 200);
    Frame(16);
    other->Update(1);
    root->FramePass();
    EXPECT_TRUE(other->GetCursorJob()->IsCursorShown());

    other.release();  // the mouse goes while its job is still in the tree
    EXPECT_EQ(job->GetParent(), root.get());
    job->OnFrame();  // must not reach the destroyed mouse
    root->FramePass();
    EXPECT_EQ(job->GetParent(), nullptr);
    EXPECT_EQ(job->GetRoot(), nullptr);
    KestJobEnumHandle handle = root->BeginEnum();
    EXPECT_EQ(root->NextEnum(handle), nullptr);
    root->EndEnum(handle);
    KestRegisterInstance(IID_KestRootJobInstance, nullptr);
}

TEST_F(MouseTest, WindowlessMouseReportsTheOrigin) {
    mouse->SetWindow(nullptr);
    kp::headless::InjectMouseMove(50, 60);
    Frame(16);
    EXPECT_EQ(mouse->GetPosition()->x, 0);
    EXPECT_EQ(mouse->GetPosition()->y, 0);
    // The former window no longer calls the mouse.
    Post(kp::WM_LBUTTONDOWN);
    Frame(16);
    EXPECT_EQ(mouse->GetButton(0), 0u);
}

}  // namespace
