// KestBasicSlider: snapping and stepping by table, then grabs by key and by mouse as frame
// tables through the real mouse, input and root job, the looks, and detaching while grabbed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sprite/slider.h"
#include "widget_fixture.h"

namespace sprite_test {
namespace {

// Hooks append one word each to the log, so a test can compare which ones ran and in what order.
// SetPageX writes the page size of the x axis directly into the base class's state.
class RecSlider : public KestBasicSlider {
public:
    RecSlider(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode) : KestBasicSlider(track, thumb, pageMode) {}
    void OnValueChanged() override { log.push_back("changed"); }
    void OnSliderFocused() override { log.push_back("focused"); }
    void OnSliderUnfocused() override { log.push_back("unfocused"); }
    void OnGrab() override { log.push_back("grab"); }
    void OnCommit() override { log.push_back("commit"); }
    void OnCancel() override { log.push_back("cancel"); }
    void SetPageX(float page) { axis_[0].page = page; }
};

// A value is rounded to the nearest step, with halves going up (14 gives 10, 15 gives 20), and
// kept within the range. A range given as 100..0 snaps the same way, and a step of 0 turns
// snapping off.
TEST(SliderValues, SnapToTheStepFromTheSmallerEnd) {
    const struct {
        float min, max, step, value, expected;
    } cases[] = {
        {0, 100, 10, 14, 10},   {0, 100, 10, 15, 20},  {0, 100, 10, -3, 0},   {0, 100, 10, 104, 100},
        {100, 0, 10, 14, 10},   {100, 0, 10, 15, 20},  {0, 100, 0, 14.3f, 14.3f},
        {0, 100, -10, 14, 10},  // the step's magnitude
        {5, 5, 1, 7, 5},        // min == max: ratio 0
        {0, 95, 10, 96, 95},    // half a step up past the end is clamped
    };
    for (const auto& c : cases) {
        // Neither track nor thumb is given: the value logic has to work without them.
        ref_ptr<RecSlider> s(new RecSlider(nullptr, nullptr, 0));
        // The range comes first, because the value is snapped and clamped against it.
        s->SetRangeX(c.min, c.max, c.step);
        s->SetValueX(c.value);
        EXPECT_NEAR(s->GetValueX(), c.expected, 1e-4) << c.min << ".." << c.max << " step " << c.step << " v " << c.value;
    }
    ref_ptr<RecSlider> s(new RecSlider(nullptr, nullptr, 0));
    s->SetRangeXInt(0, 10, 0);  // an int step of 0 becomes 1
    s->SetValueX(4.4f);
    EXPECT_EQ(s->GetValueXInt(), 4);
    // With a step of 0 the value stays -2.5, so the rounding seen below is that of GetValueXInt,
    // not of the snapping.
    s->SetRangeX(-10, 0, 0);
    s->SetValueX(-2.5f);
    EXPECT_EQ(s->GetValueXInt(), -3);  // half away from zero
}

// Direction 6 moves toward max and 4 toward min, whichever is larger: from 50, direction 6 gives
// 60 in 0..100 but 40 in 100..0. A page moves by the page size, so a size of 0 leaves 50 and a
// size of 20 gives 70.
TEST(SliderValues, StepValueByDirectionAndRangeSense) {
    const struct {
        float min, max;
        int32_t direction, steps, pages;
        float page, expected;
    } cases[] = {
        {0, 100, 4, 1, 0, 0, 40},  {0, 100, 6, 1, 0, 0, 60},  {100, 0, 4, 1, 0, 0, 60},
        {100, 0, 6, 1, 0, 0, 40},  {0, 100, 6, 5, 0, 0, 100}, {0, 100, 6, 0, 1, 0, 50},
        {0, 100, 6, 0, 1, 20, 70}, {0, 100, 8, 1, 0, 0, 50},  // up moves the other axis
    };
    for (const auto& c : cases) {
        ref_ptr<RecSlider> s(new RecSlider(nullptr, nullptr, 0));
        s->SetRangeX(c.min, c.max, 10);
        s->SetPageX(c.page);
        s->SetValueX(50);
        s->StepValue(c.direction, c.steps, c.pages);
        EXPECT_FLOAT_EQ(s->GetValueX(), c.expected) << c.min << ".." << c.max << " dir " << c.direction;
    }
}

// The track and thumb are kept as members so that a test can read what the slider did to them.
// Make replaces both on each call, so they belong to the slider made last.
class SliderTest : public WidgetTest {
public:
    // A 200 x 20 track at (100, 100) with a 20 x 20 thumb, 0..100.
    ref_ptr<RecSlider> Make(int32_t pageMode, float step) {
        track = ref_ptr<RecParts>(new RecParts(200, 20));
        thumb = ref_ptr<RecParts>(new RecParts(20, 20));
        ref_ptr<RecSlider> s = Add(new RecSlider(track.get(), thumb.get(), pageMode));
        s->SetPosition(100, 100, 0);
        s->SetRangeX(0, 100, step);
        KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
        s->SetKeyNavigation(&nav);
        Frame();
        return s;
    }
    // A row holds the input script, the state flags expected after it and the hook words expected,
    // joined by commas.
    void Run(KestBasicSlider* s, const std::vector<FrameRow>& rows) {
        RunRows(rows, [s] { return s->GetStateFlags(); });
    }
    ref_ptr<RecParts> track;
    ref_ptr<RecParts> thumb;
};

// The value goes 30, 40, 50 and, on escape, back to 30. The restoring itself counts as a change,
// which is why "changed" comes before "cancel" in the last row.
TEST_F(SliderTest, KeyGrabTwoStepsThenCancelRestoresTheGrabValue) {
    ref_ptr<RecSlider> s = Make(0, 10);
    s->SetValueX(30);
    ASSERT_EQ(s->SetFocus(), S_OK);
    // Bit 0x10000 is set in just those rows where the value changed.
    Run(s.get(), {
                     {"", 0x1100, "focused"},
                     {"+0 key return down\n", 0x110, "grab"},
                     {"+0 key return up\n", 0x120, ""},
                     {"+0 key right down\n", 0x10120, "changed"},
                     {"+0 key right up\n", 0x120, ""},
                     {"+0 key right down\n", 0x10120, "changed"},
                     {"+0 key right up\n+0 key escape down\n", 0x101E0, "changed,cancel"},
                 });
    EXPECT_FLOAT_EQ(s->GetValueX(), 30);
    EXPECT_EQ(root->GetCaptureSprite(), nullptr);
    // A commit keeps the value.
    Run(s.get(), {
                     {"+0 key escape up\n+0 key return down\n", 0x110, "grab"},
                     {"+0 key return up\n+0 key left down\n", 0x10120, "changed"},
                     {"+0 key left up\n+0 key return down\n", 0x160, "commit"},
                 });
    // The second grab starts from the restored 30, and one step left makes 20.
    EXPECT_FLOAT_EQ(s->GetValueX(), 20);
}

// Shift with page mode 0 makes five steps, 50 to 55. With page mode 1 it moves by a page, and as
// no page size is set here the value stays at 50.
TEST_F(SliderTest, ShiftMovesFiveStepsOrAPage) {
    const struct {
        int32_t pageMode;
        bool shift;
        float expected;
    } cases[] = {{0, false, 51}, {0, true, 55}, {1, true, 50}, {1, false, 51}};
    for (const auto& c : cases) {
        ref_ptr<RecSlider> s = Make(c.pageMode, 1);
        s->SetValueX(50);
        ASSERT_EQ(s->SetFocus(), S_OK);
        Frame();
        Script("+0 key return down\n+10 key return up\n");
        // The two frames see the return key go down and then up, so the slider is already grabbed
        // when the arrow key arrives.
        Frame(5);
        Frame(10);
        Script(std::string(c.shift ? "+0 key shift down\n" : "") + "+0 key right down\n+10 key right up\n+10 key shift up\n");
        log.clear();
        Frame(5);
        EXPECT_FLOAT_EQ(s->GetValueX(), c.expected) << c.pageMode << " " << c.shift;
        // The change flag must agree with the value: in the case that stays at 50 it has to be
        // clear.
        EXPECT_EQ((s->GetStateFlags() & 0x10000) != 0, c.expected != 50);
        Frame(10);
        // The slider is taken out before the next case adds its own at the same place.
        s->RemoveFromParent();
        Frame();
    }
}

// The press only grabs. The value changes in the following frame, which has no new input, and the
// release then commits it.
TEST_F(SliderTest, PressOnTheTrackGrabsThenTheThumbCentresOnThePointer) {
    ref_ptr<RecSlider> s = Make(0, 0);
    Run(s.get(), {
                     {"+0 move 250 110\n", 0x1100, "focused"},
                     {"+0 button left down\n", 0x111, "grab"},
                     {"", 0x10121, "changed"},
                     {"+0 button left up\n", 0x161, "commit"},
                 });
    // The thumb's centre sits on the pointer: left = 150 - 10.
    EXPECT_EQ(s->GetThumbRect().left, 140);
    // The thumb can travel 200 - 20 = 180 pixels, so a left edge of 140 means 140 / 180 of the
    // range, about 77.8. Make was given a step of 0, so nothing is snapped.
    EXPECT_NEAR(s->GetValueX(), 140.0f / 180.0f * 100.0f, 1e-3);
    EXPECT_EQ(root->GetCaptureSprite(), nullptr);
    // The thumb's position is relative to the slider: 140, not 240 on the screen.
    EXPECT_EQ(thumb->GetPosition()[0], 140.0f);
}

// A track no longer than the thumb has no usable length: ratio 0, no division by zero.
TEST_F(SliderTest, ZeroUsableLengthGivesRatioZero) {
    // Built by hand because Make supplies a longer track. With no track the slider's own width of
    // 20 counts, and 20 - 20 leaves nothing to travel.
    thumb = ref_ptr<RecParts>(new RecParts(20, 20));
    ref_ptr<RecSlider> s = Add(new RecSlider(nullptr, thumb.get(), 0));
    s->SetPosition(100, 100, 0);
    s->SetSize(20, 20);
    s->SetRangeX(0, 100, 0);
    s->SetValueX(60);
    Frame();
    Script("+0 move 115 110\n");
    Frame();
    Script("+0 button left down\n");
    Frame();
    // Moving while the button is down makes the slider turn a pointer position into a ratio, the
    // step where the zero length would be the divisor.
    Script("+0 move 118 110\n");
    Frame();
    EXPECT_EQ(s->GetRatioX(), 0.0f);
    EXPECT_EQ(s->GetThumbRect().left, 0);
    EXPECT_FALSE(std::isnan(s->GetValueX()));
}

// With min equal to max no ratio can be formed, so it is fixed at 0 and the thumb stays at the
// start with its full width of 20.
TEST_F(SliderTest, AxisWithoutRangeKeepsTheThumbAtZero) {
    ref_ptr<RecSlider> s = Make(0, 0);
    s->SetRangeX(5, 5, 0);
    s->SetValueX(9);
    EXPECT_EQ(s->GetRatioX(), 0.0f);
    EXPECT_EQ(s->GetThumbRect().left, 0);
    EXPECT_EQ(s->GetThumbRect().top, 0);  // y is not live either
    EXPECT_EQ(s->GetThumbRect().right, 20);
}

// The pointer at (110, 110) is over the thumb, which at value 0 covers x from 100 to 120. Focus
// changes the look of both parts, the button that of the thumb alone.
TEST_F(SliderTest, ThumbAndTrackStates) {
    ref_ptr<RecSlider> s = Make(0, 10);
    const struct {
        const char* script;
        const char* thumb;
        const char* track;
    } rows[] = {
        {"", "off", "off"},
        {"+0 move 110 110\n", "focus|off", "off|focus"},
        {"+0 button left down\n", "focus|on", "off|focus"},
        {"+0 button left up\n", "focus|off", "off|focus"},
    };
    // The frame pass steps the jobs before the input pass: the look of a frame shows on the
    // next one.
    for (const auto& r : rows) {
        if (r.script[0]) Script(r.script);
        Frame();
        Frame();
        EXPECT_EQ(thumb->last, r.thumb) << r.script;
        EXPECT_EQ(track->last, r.track) << r.script;
    }
    s->KillFocus();
    Frame();
    Frame();
    EXPECT_EQ(thumb->last, "off");
    EXPECT_EQ(track->last, "off");
}

TEST_F(SliderTest, DetachWhileGrabbedRestoresWithoutHooks) {
    ref_ptr<RecSlider> s = Make(0, 10);
    // The grab begins at 30 and the right key makes it 40, so a restored value can be told from a
    // kept one.
    s->SetValueX(30);
    ASSERT_EQ(s->SetFocus(), S_OK);
    Script("+0 key return down\n+10 key return up\n+10 key right down\n+10 key right up\n");
    Frame(5);
    Frame(10);
    Frame(10);
    EXPECT_FLOAT_EQ(s->GetValueX(), 40);
    EXPECT_EQ(root->GetCaptureSprite(), s.get());
    // Cleared here so that the last check covers the detaching alone.
    log.clear();
    s->RemoveFromParent();
    Frame();
    EXPECT_FLOAT_EQ(s->GetValueX(), 30);
    EXPECT_EQ(root->GetCaptureSprite(), nullptr);
    // Unlike escape, detaching restores the value silently, with neither "changed" nor "cancel".
    EXPECT_EQ(Joined(), "");
}

}  // namespace
}  // namespace sprite_test
