// KestBasicList's input by scripted mouse and keys through the real mouse, input and root
// job: click confirmation and drag reordering, refusals, key moves and the focus handed to a
// neighbour, page keys, the wheel, the attached scroll button and slider, and keys turned
// off and on again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_fixture.h"
#include "sprite/slider.h"
#include "sprite/ui_button.h"

namespace sprite_test {
namespace {

class ListInputTest : public ListTest {
public:
    // Hovers the list at display index i: the list takes the focus and selects the item.
    void Hover(int32_t i) {
        Script("+0 move " + At(i, 1, 1) + "\n");
        Frame();
        Script("+0 move " + At(i) + "\n");
        Frame();
    }
    void Step(const std::string& lines) {
        Script(lines);
        Frame();
    }
    void Press(const char* key) {
        Script(std::string("+0 key ") + key + " down\n+8 key " + key + " up\n");
        Frame(5);
        Frame(5);
    }
};

TEST_F(ListInputTest, PressAndReleaseConfirmsWithinTenPixels) {
    const struct {
        const char* name;
        bool reorderable;
        int32_t dx, dy;
        int32_t stateAfterMove;
        const char* hooksAtRelease;
        int32_t confirm;
    } cases[] = {
        {"d = 100", false, 8, 6, 1, "confirmed:10", 10},
        // Still over its own cell: a valid drop, reported though the order stayed.
        {"11 px, reorderable: a drag", true, 11, 0, 2, "moved:10", -1},
        {"11 px, fixed: the press is dropped", false, 11, 0, 0, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<RecList> list = MakeList(6, 3, 120, 80);
        list->SetReorderable(c.reorderable);
        Hover(0);
        EXPECT_TRUE(list->HasFocus());
        Step("+0 button left down\n");
        EXPECT_EQ(list->InputState(), 1);
        EXPECT_EQ(root->GetCaptureSprite(), list.get());
        Step("+0 move " + list->PressedAt(c.dx, c.dy) + "\n");
        EXPECT_EQ(list->InputState(), c.stateAfterMove);
        log.clear();
        Step("+0 button left up\n");
        EXPECT_EQ(Joined(), c.hooksAtRelease);
        int32_t id = 0;
        EXPECT_EQ(list->GetConfirmItem(&id), c.confirm != -1);
        EXPECT_EQ(id, c.confirm);
        EXPECT_EQ(list->InputState(), 0);
        EXPECT_EQ(root->GetCaptureSprite(), nullptr);
        list->RemoveFromParent();
        Step("+0 move 790 590\n");
    }
}

TEST_F(ListInputTest, DisabledItemIsRefused) {
    ref_ptr<RecList> list = MakeList(6, 3, 120, 80);
    list->SetItemEnabled(11, false);
    Hover(1);
    Step("+0 button left down\n");
    log.clear();
    Step("+0 button left up\n");
    EXPECT_EQ(Joined(), "refused:11");
    EXPECT_FALSE(list->GetConfirmItem(nullptr));
}

TEST_F(ListInputTest, DragPastTheLastItemKeepsTheOldOrder) {
    ref_ptr<RecList> list = MakeList(7, 3, 120, 200);
    list->SetReorderable(true);
    Hover(0);
    Step("+0 button left down\n");
    Step("+0 move " + At(0, 11, 0) + "\n");
    ASSERT_EQ(list->InputState(), 2);
    ASSERT_NE(list->GetDragSprite(), nullptr);
    EXPECT_EQ(list->GetDragSprite()->GetAlpha(), 150);
    EXPECT_EQ(list->GetDragSprite()->GetParent(), list.get());
    Step("+0 move " + At(4) + "\n");
    EXPECT_EQ(list->Order(), "11 12 13 14 10 15 16");
    Step("+0 move " + At(8) + "\n");  // empty cell: index 7 is the count
    EXPECT_EQ(list->GetDragSprite()->GetAlpha(), 90);
    EXPECT_EQ(list->Order(), "10 11 12 13 14 15 16");
    log.clear();
    KestSprite* drag = list->GetDragSprite();
    Step("+0 button left up\n");
    EXPECT_EQ(list->Order(), "10 11 12 13 14 15 16");
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(list->GetDragSprite(), nullptr);
    (void)drag;
}

TEST_F(ListInputTest, DropOnAnotherItemMovesItOnce) {
    ref_ptr<RecList> list = MakeList(7, 3, 120, 200);
    list->SetReorderable(true);
    Hover(0);
    Step("+0 button left down\n");
    Step("+0 move " + At(0, 11, 0) + "\n");
    Step("+0 move " + At(4) + "\n");
    log.clear();
    Step("+0 button left up\n");
    EXPECT_EQ(Joined(), "moved:10");
    EXPECT_EQ(list->Order(), "11 12 13 14 10 15 16");
    Frame();
    EXPECT_EQ(list->Order(), "11 12 13 14 10 15 16");
}

TEST_F(ListInputTest, ArrowsMoveInsideTheGridAndHandTheFocusAtItsEdge) {
    ref_ptr<RecList> list = MakeList(6, 3, 120, 80);
    ref_ptr<KestUISprite> neighbour = Add(new KestUISprite(), 2);
    neighbour->SetPosition(300, 100, 0);
    neighbour->SetSize(50, 50);
    KestUISprite::KeyNavigation outside{-1, -1, -1, -1, 0};
    neighbour->SetKeyNavigation(&outside);
    ASSERT_EQ(list->SetFocus(), S_OK);
    Frame();
    Frame();
    ASSERT_TRUE(list->GetSelectItem(nullptr));
    log.clear();
    Press("right");
    EXPECT_EQ(Joined(), "selected:11");
    Press("right");
    EXPECT_EQ(Joined(), "selected:11,selected:12");
    Frame();
    // In the last column without wrap the record keeps the outside right entry.
    EXPECT_EQ(list->GetHandedOutRecord().right, -1);
    EXPECT_EQ(list->GetHandedOutRecord().left, 0);
    EXPECT_EQ(list->GetHandedOutRecord().down, 0);
    EXPECT_EQ(list->GetHandedOutRecord().up, -1);
    Press("right");
    EXPECT_EQ(root->GetFocusSprite(), neighbour.get());
    int32_t id = 0;
    list->GetSelectItem(&id);
    EXPECT_EQ(id, 12);
}

TEST_F(ListInputTest, PageKeysMoveByWholeRowsOfTheView) {
    ref_ptr<RecList> list = MakeList(30, 3, 120, 140);  // 3.5 cells high
    ASSERT_EQ(list->SetFocus(), S_OK);
    Frame();
    list->SetSelectItem(11);
    Frame();
    Press("next");
    int32_t id = 0;
    list->GetSelectItem(&id);
    EXPECT_EQ(id, 20);  // index 1 + 3 rows
    Press("prior");
    list->GetSelectItem(&id);
    EXPECT_EQ(id, 11);
    // The confirm key's release confirms.
    log.clear();
    Press("return");
    EXPECT_EQ(Joined(), "confirmed:11");
}

TEST_F(ListInputTest, WheelScrollsByRowsClamped) {
    ref_ptr<RecList> list = MakeList(30, 3, 120, 140);  // content 400 high
    const struct {
        const char* wheel;
        int32_t target;
    } rows[] = {{"-1", 120}, {"-1", 240}, {"-1", 260}, {"1", 140}};
    for (const auto& r : rows) {
        Step(std::string("+0 wheel ") + r.wheel + "\n");
        EXPECT_EQ(list->GetScrollTarget().y, r.target) << r.wheel;
        for (int i = 0; i < 20; ++i) Frame();
    }
}

TEST_F(ListInputTest, AttachedSliderAndScrollButton) {
    ref_ptr<RecList> list = MakeList(30, 3, 120, 200);  // 10 rows of 40 in 200
    ref_ptr<KestBasicSlider> slider = Add(new KestBasicSlider(nullptr, nullptr, 0), 2);
    slider->SetPosition(300, 100, 0);
    slider->SetSize(20, 200);
    list->AttachSlider(slider.get(), true);
    EXPECT_EQ(slider->GetKeyNavigation(), nullptr);
    ref_ptr<RecParts> parts(new RecParts(40, 20));
    ref_ptr<KestBasicButton> button = Add(new KestBasicButton(parts.get(), KestUIButton::kMomentary, false), 3);
    button->SetPosition(400, 100, 0);
    list->AttachScrollButton(button.get(), 1, 0, 0);
    Frame();
    slider->SetValueY(500);
    EXPECT_FLOAT_EQ(slider->GetValueY(), 200);  // range 0..200
    Frame();
    EXPECT_FLOAT_EQ(slider->GetValueY(), 0);  // follows the scroll target

    Step("+0 move 410 110\n");
    Step("+0 button left down\n");
    Step("+0 button left up\n");
    EXPECT_EQ(list->GetScrollTarget().y, 40);

    // Attached controls lock while an item is confirmed.
    list->SetConfirmItem(12);
    Frame();
    EXPECT_NE(button->IsInputLocked(), 0);
    EXPECT_NE(slider->IsInputLocked(), 0);
    list->SetConfirmItem(-1);
    Frame();
    EXPECT_EQ(button->IsInputLocked(), 0);
    EXPECT_EQ(slider->IsInputLocked(), 0);
}

TEST_F(ListInputTest, CtrlArrowReorders) {
    ref_ptr<RecList> list = MakeList(6, 3, 120, 80);
    list->SetReorderable(true);
    ASSERT_EQ(list->SetFocus(), S_OK);
    Frame();
    Frame();
    log.clear();
    Script("+0 key ctrl down\n+0 key right down\n+8 key right up\n+0 key down down\n+8 key down up\n");
    Frame(5);
    EXPECT_EQ(list->Order(), "11 10 12 13 14 15");
    Frame(8);
    EXPECT_EQ(list->Order(), "11 12 13 14 10 15");
    EXPECT_EQ(Joined(), "moved:10,moved:10");
    Step("+0 key ctrl up\n");
}

// Keys off clears the key record; a record turns them on again and hands it to the root.
TEST_F(ListInputTest, KeysReturnAfterARecord) {
    ref_ptr<RecList> list = MakeList(6, 3, 120, 80);
    ASSERT_EQ(list->SetFocus(), S_OK);
    Frame();
    Frame();
    list->SetKeyNavigation(nullptr);
    Frame();
    EXPECT_EQ(list->GetKeyNavigation(), nullptr);
    log.clear();
    Press("right");
    EXPECT_EQ(Joined(), "");
    KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
    list->SetKeyNavigation(&nav);
    EXPECT_NE(list->GetKeyNavigation(), nullptr);
    // Without a record the root let the focus go (the mouse is over nothing); it comes back.
    ASSERT_EQ(list->SetFocus(), S_OK);
    Frame();
    Press("right");
    EXPECT_EQ(Joined(), "selected:11");
}

}  // namespace
}  // namespace sprite_test
