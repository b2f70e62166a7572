// KestBasicList's model, layout and scrolling: grid steps, scroll clamping and animation on
// the virtual clock, item changes, the views' state texts, the default view, the filter, and
// views out of view leaving the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_fixture.h"

namespace sprite_test {
namespace {

TEST_F(ListTest, SevenItemsInThreeColumns) {
    ref_ptr<RecList> list = MakeList(7, 3, 120, 200);
    EXPECT_EQ(list->GetContentSize()[0], 120);
    EXPECT_EQ(list->GetContentSize()[1], 120);  // 3 cells high
    const struct {
        uint32_t index;
        int32_t direction;
        bool wrap;
        uint32_t expected;
    } cases[] = {
        {4, 2, false, 4}, {4, 2, true, 1}, {1, 2, false, 4}, {6, 6, false, 6}, {6, 6, true, 6},
        {2, 6, false, 2}, {2, 6, true, 0}, {1, 6, false, 2}, {3, 4, false, 3}, {3, 4, true, 5},
        {6, 4, true, 6},  // the last row is incomplete: n - 1
        {4, 4, false, 3}, {4, 8, false, 1}, {0, 8, false, 0}, {0, 8, true, 6}, {1, 8, true, 4},
        {5, 5, true, 5},  // not a direction
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list->StepIndex(c.index, c.direction, c.wrap), c.expected)
            << c.index << " dir " << c.direction << " wrap " << c.wrap;
    }
    // Hit lookup: a point past the last item gives the count.
    EXPECT_EQ(list->IndexAtPoint(45, 45), 4u);
    EXPECT_EQ(list->IndexAtPoint(85, 85), 7u);
    // An empty grid steps nowhere.
    list->RemoveAllItems();
    EXPECT_EQ(list->StepIndex(3, 2, true), 3u);
}

TEST_F(ListTest, ScrollToClampsToTheContent) {
    const struct {
        int32_t count;
        POINT to;
        bool axisX;
        POINT expected;
    } cases[] = {
        {30, {50, 500}, true, {20, 300}},  // content 120 x 400, view 100 x 100
        {30, {-5, 10}, true, {0, 10}},
        {30, {20, 10}, false, {0, 10}},  // x axis off: x stays
        {2, {30, 30}, true, {20, 0}},    // content shorter than the view: 0
    };
    for (const auto& c : cases) {
        ref_ptr<RecList> list = MakeList(c.count, 3, 100, 100);
        list->Relayout(false);
        list->SetScrollAxes(c.axisX, true);
        list->ScrollTo(&c.to, false);
        EXPECT_EQ(list->GetScrollPosition().x, c.expected.x) << c.count;
        EXPECT_EQ(list->GetScrollPosition().y, c.expected.y) << c.count;
        list->RemoveFromParent();
    }
    // ScrollToItem centres the item's cell: row 5 of 40 in a 100-pixel view.
    ref_ptr<RecList> list = MakeList(30, 3, 120, 100);
    list->Relayout(false);
    list->ScrollToItem(25, false);
    EXPECT_EQ(list->GetScrollPosition().x, 0);
    EXPECT_EQ(list->GetScrollPosition().y, 5 * 40 + 20 - 50);
    list->ScrollToItem(99, false);  // unknown: nothing
    EXPECT_EQ(list->GetScrollPosition().y, 170);
}

TEST_F(ListTest, ScrollAnimationOnTheVirtualClock) {
    ref_ptr<RecList> list = MakeList(30, 3, 120, 100);
    Frame();  // the first item is selected and followed
    // A jump distance of 100 and a move of 300: no animation.
    list->SetScrollAnimation(230, 100);
    const POINT far{0, 300};
    list->ScrollTo(&far, true);
    EXPECT_EQ(list->GetScrollPosition().y, 300);
    // Within the jump distance it animates.
    const POINT near{0, 250};
    list->ScrollTo(&near, true);
    EXPECT_EQ(list->GetScrollPosition().y, 300);
    EXPECT_EQ(list->GetScrollTarget().y, 250);

    // 230 ms: after 115 ms the move has covered 75 % of its way.
    list->SetScrollAnimation(230, 0);
    const POINT top{0, 0};
    list->ScrollTo(&top, false);
    const POINT to{0, 200};
    list->ScrollTo(&to, true);
    Frame(115);
    EXPECT_EQ(list->GetScrollPosition().y, 150);
    Frame(115);
    EXPECT_EQ(list->GetScrollPosition().y, 200);
    // Scroll time 0 arrives at once.
    list->SetScrollAnimation(0, 0);
    list->ScrollTo(&top, true);
    Frame(1);
    EXPECT_EQ(list->GetScrollPosition().y, 0);
}

TEST_F(ListTest, ItemChanges) {
    ref_ptr<RecList> list = MakeList(3, 3, 120, 100);
    ref_ptr<IKBg> other = Picture(8, 8);
    // AddItem of an existing id moves it to the end and keeps its picture.
    list->AddItem(10, other.get());
    EXPECT_EQ(list->Order(), "11 12 10");
    EXPECT_EQ(list->GetItem(10), picture.get());
    // SetItem keeps the place and takes the picture; its view is made anew at the layout.
    list->Relayout(false);
    KestSpriteParts* before = list->GetItemView(11);
    ASSERT_NE(before, nullptr);
    list->SetItem(11, other.get());
    EXPECT_EQ(list->Order(), "11 12 10");
    EXPECT_EQ(list->GetItem(11), other.get());
    EXPECT_EQ(list->GetItemView(11), nullptr);
    list->Relayout(false);
    EXPECT_EQ(static_cast<RecItem*>(list->GetItemView(11))->GetImage(), other.get());
    // RemoveItem of the selected and confirmed id clears both.
    list->SetSelectItem(12);
    list->SetConfirmItem(12);
    list->RemoveItem(12);
    EXPECT_FALSE(list->GetSelectItem(nullptr));
    EXPECT_FALSE(list->GetConfirmItem(nullptr));
    EXPECT_EQ(list->Order(), "11 10");
    // Moves and swaps by index and id; indexes are clamped.
    list->AddItem(20, nullptr);
    list->MoveItem(20, 0);
    EXPECT_EQ(list->Order(), "20 11 10");
    list->MoveItem(20, 99);
    EXPECT_EQ(list->Order(), "11 10 20");
    list->SwapItemsAt(0, 99);
    EXPECT_EQ(list->Order(), "20 10 11");
    list->SwapItems(10, 11);
    EXPECT_EQ(list->Order(), "20 11 10");
    // Unknown ids.
    EXPECT_EQ(list->SetItemEnabled(99, false), E_FAIL);
    EXPECT_FALSE(list->IsItemEnabled(99));
    EXPECT_EQ(list->SetItemText(99, "x"), E_FAIL);
    EXPECT_EQ(list->GetItemText(99), nullptr);
    EXPECT_EQ(list->GetItemIndex(99), 3u);
    EXPECT_EQ(list->GetItemId(3), -1);
    list->SetSelectItem(99);
    EXPECT_FALSE(list->GetSelectItem(nullptr));
    // Tips: the selected item's text, else the list's.
    list->SetTipText("list");
    EXPECT_STREQ(list->GetTipText(0), "list");
    list->SetItemText(11, "eleven");
    list->SetSelectItem(11);
    EXPECT_STREQ(list->GetTipText(0), "eleven");
    list->SetItemText(11, nullptr);
    EXPECT_STREQ(list->GetItemText(11), "");
    EXPECT_STREQ(list->GetTipText(0), "list");
}

TEST_F(ListTest, ViewStateTexts) {
    ref_ptr<RecList> list = MakeList(4, 4, 160, 40);
    list->SetSelectItem(11);
    list->SetConfirmItem(12);
    list->SetItemEnabled(13, false);
    const struct {
        bool focus;
        bool disabledLook;
        const char* states[4];  // ids 10 to 13
    } cases[] = {
        {false, false, {"", "select", "confirm", "disable"}},
        {true, false, {"", "focus|select", "focus|confirm", "disable"}},
        {true, true, {"disable", "disable|select", "confirm|disable", "disable"}},
    };
    for (const auto& c : cases) {
        if (c.focus) {
            ASSERT_EQ(list->SetFocus(), S_OK);
        } else {
            list->KillFocus();
        }
        list->Relayout(c.disabledLook);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(list->View(10 + i)->last, c.states[i]) << "id " << 10 + i << " focus " << c.focus;
        }
    }
    // A disabled selected item shows "disable|select" whatever the focus.
    list->SetSelectItem(13);
    for (bool focus : {false, true}) {
        if (focus) list->SetFocus();
        list->Relayout(false);
        EXPECT_EQ(list->View(13)->last, "disable|select");
    }
}

TEST_F(ListTest, DefaultViewCentresAndFadesByState) {
    const int32_t cell[2] = {60, 40};
    ref_ptr<BasicListDefaultParts> view(new BasicListDefaultParts(cell));
    view->SetImage(picture.get());
    EXPECT_EQ(view->GetImage(), picture.get());
    const struct {
        const char* state;
        uint8_t alpha;
    } cases[] = {
        {"focus|confirm", 255}, {"focus|select", 240}, {"focus", 180},
        {"confirm", 215},       {"select", 200},       {"", 140},
    };
    for (const auto& c : cases) {
        view->SetState(c.state);
        view->OnFrame();
        EXPECT_EQ(view->GetPictureSprite()->GetAlpha(), c.alpha) << c.state;
    }
    EXPECT_EQ(view->GetPictureSprite()->GetPosition()[0], 20.0f);  // (60 - 20) / 2
    EXPECT_EQ(view->GetPictureSprite()->GetPosition()[1], 15.0f);  // (40 - 10) / 2
}

// Keeps odd ids out and puts higher ids first.
class OddOut : public KestUnknown<KestBasicListFilter> {
public:
    bool IsExcluded(int32_t id) override { return id % 2 != 0; }
    bool IsBefore(int32_t a, int32_t b) override { return sort && a > b; }
    bool sort = true;
};

TEST_F(ListTest, FilterExcludesAndOrders) {
    ref_ptr<RecList> list = MakeList(6, 3, 120, 80);
    list->MoveItem(15, 0);
    list->Relayout(false);
    ref_ptr<OddOut> filter(new OddOut());
    list->SetFilter(filter.get());
    list->Relayout(false);
    EXPECT_EQ(list->Order(), "14 12 10");
    EXPECT_FALSE(list->GetItemView(11)->IsVisible());
    EXPECT_EQ(list->GetContentSize()[1], 40);
    // A filter that never says "before" keeps the id order (a stable sort).
    filter->sort = false;
    list->AddItem(30, nullptr);
    list->Relayout(false);
    EXPECT_EQ(list->Order(), "10 12 14 30");
    // Clearing the filter puts every entry back, in id order.
    list->SetFilter(nullptr);
    EXPECT_EQ(list->Order(), "10 11 12 13 14 15 30");
}

TEST_F(ListTest, ViewsOutOfViewLeaveTheTreeButAreKept) {
    ref_ptr<RecList> list = MakeList(30, 3, 120, 80);
    list->Relayout(false);
    KestSpriteParts* top = list->GetItemView(10);
    KestSpriteParts* low = list->GetItemView(25);  // row 5
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(top->GetParent(), list.get());
    EXPECT_FALSE(low->HasParent());
    EXPECT_FALSE(low->IsVisible());
    const POINT to{0, 200};
    list->ScrollTo(&to, false);
    list->Relayout(false);
    EXPECT_EQ(list->GetItemView(10), top);  // kept
    EXPECT_FALSE(top->HasParent());
    EXPECT_EQ(low->GetParent(), list.get());
    EXPECT_EQ(low->GetPosition()[1], 0.0f);  // row 5 at 200, scrolled by 200
    // Cells of size 0 count as 1.
    const int32_t zero[2] = {0, -3};
    list->SetCellLayout(zero, 0);
    EXPECT_EQ(list->IndexAtPoint(2, 0), 2u);
}

TEST_F(ListTest, LayoutFollowsTheSelection) {
    ref_ptr<RecList> list = MakeList(30, 3, 120, 100);
    list->SetScrollAnimation(0, 0);
    list->SetSelectItem(10 + 15);  // row 5: cell y 200..240
    list->Relayout(false);
    // Below the view: the cell's bottom plus the margin comes to the view's bottom.
    EXPECT_EQ(list->GetScrollTarget().y, 240 - (100 - 20));
    Frame();
    list->SetSelectItem(10 + 3);  // row 1: 40..80, above the margin
    list->Relayout(false);
    EXPECT_EQ(list->GetScrollTarget().y, 40 - 20);
}

}  // namespace
}  // namespace sprite_test
