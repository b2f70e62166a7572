// The game's list widgets: frames built around a content size, the item view's frame choice,
// dim box and centred picture, and the list's cursor border.
#include <gtest/gtest.h>

#include <string>

#include "game/avg_list.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"
#include "tests/sprite/picture_fixture.h"
#include "tests/sprite/sprite_fixture.h"

namespace {

using picture_test::Description;
using picture_test::Text;

// The tests build small frame pictures in memory and read back what the widgets make of them. An
// AvgSelectBox turns a content size into a frame picture, an AvgListParts shows one of two such
// boxes according to its state, and an AvgList passes its boxes to its item views and keeps a
// cursor of its own. The box and the item view are driven directly, by SetSize or by SetState and
// OnFrame; the list tests put the list under the root and run frames before they look.
class AvgListTest : public sprite_test::SpriteFrameTest {
protected:
    // A 64 x 48 frame: zoom borders 8, content area inset by 4 (or no "%select" layer).
    static ref_ptr<IKBg> Frame64(bool withSelect) {
        Description d;
        // Rectangles are left, top, right, bottom: 64 - 56 and 48 - 40 leave 8 on the right and
        // bottom, as on the left and top.
        d.Longs("LayerInfo/%zoom/0/rect", {8, 8, 56, 40});
        if (withSelect) d.Longs("LayerInfo/%select/0/rect", {4, 4, 60, 44});
        return picture_test::Described(64, 48, d);
    }
    static std::string SizeOf(IKBg* bg) {
        return bg == nullptr ? "none" : std::to_string(bg->GetSize()->cx) + "x" + std::to_string(bg->GetSize()->cy);
    }
    // Positions are cut to whole numbers so that they compare as plain text.
    static std::string At(KestSprite* s) {
        return std::to_string(static_cast<int32_t>(s->GetPosition()[0])) + "," +
               std::to_string(static_cast<int32_t>(s->GetPosition()[1]));
    }
};

TEST_F(AvgListTest, SelectBoxBuildsOnlyOnANewSize) {
    ref_ptr<IKBg> frame = Frame64(true);
    ref_ptr<AvgSelectBox> box(new AvgSelectBox(frame.get()));
    EXPECT_EQ(Text(box->GetZoomMargins()), "8,8,8,8");
    EXPECT_EQ(Text(box->GetSelectMargins()), "4,4,4,4");
    EXPECT_FALSE(box->SetSize(SIZE{0, 0}));
    EXPECT_TRUE(box->SetSize(SIZE{100, 30}));
    EXPECT_FALSE(box->SetSize(SIZE{100, 30}));
    // One build after three calls: neither the zero size nor the repeated one made a picture.
    EXPECT_EQ(box->GetBuildCount(), 1);
    // The content area has the size asked for and the margins go around it: 100 + 4 + 4 by 30 + 4
    // + 4.
    EXPECT_EQ(SizeOf(box->GetPicture()), "108x38");

    ref_ptr<IKBg> plain = Frame64(false);  // no "%select": the outer edge on the content
    ref_ptr<AvgSelectBox> outer(new AvgSelectBox(plain.get()));
    EXPECT_EQ(Text(outer->GetSelectMargins()), "0,0,0,0");
    outer->SetSize(SIZE{100, 30});
    EXPECT_EQ(SizeOf(outer->GetPicture()), "100x30");
}

TEST_F(AvgListTest, ItemViewChoosesItsFrameAndDimsDisabledItems) {
    ref_ptr<IKBg> selectPicture = Frame64(true);
    ref_ptr<IKBg> confirmPicture = Frame64(false);
    ref_ptr<AvgSelectBox> select(new AvgSelectBox(selectPicture.get()));
    ref_ptr<AvgSelectBox> confirm(new AvgSelectBox(confirmPicture.get()));
    ref_ptr<AvgListParts> item(new AvgListParts(select.get(), confirm.get()));
    item->SetSize(100, 30);
    struct Case {
        const char* states;
        const char* frame;  // "select", "confirm" or "-"
        const char* offset;
        bool dim;
    };
    // Confirm wins over select when both are set, and focus alone brings no frame. The offset is
    // the negated content margin: -4 for the select picture, 0 for the confirm picture, which has
    // no "%select" layer.
    const Case cases[] = {
        {"", "-", "", false},
        {"select", "select", "-4,-4", false},
        {"select|confirm", "confirm", "0,0", false},
        {"disable|confirm", "confirm", "0,0", true},
        {"focus", "-", "", false},
    };
    for (const Case& c : cases) {
        item->SetState(c.states);
        item->OnFrame();
        KestSpriteBg* frame = item->GetFrameSprite();
        const std::string want = c.frame;
        EXPECT_EQ(frame->IsVisible(), want != "-") << c.states;
        if (want != "-") {
            IKBg* shown = nullptr;
            RECT r{};
            // GetBg hands out a reference, which is released once the pointer has been compared.
            frame->GetBg(&shown, &r);
            EXPECT_EQ(shown, (want == "select" ? select : confirm)->GetPicture()) << c.states;
            if (shown != nullptr) shown->Release();
            EXPECT_EQ(At(frame), c.offset) << c.states;
        }
        // An item that has not been dimmed may have no dim box at all; that counts as not visible.
        EXPECT_EQ(item->GetDimBox() != nullptr && item->GetDimBox()->IsVisible(), c.dim) << c.states;
    }
    // The last case left the item enabled, yet the box from the disabled case must still exist: it
    // is hidden, not dropped.
    ASSERT_NE(item->GetDimBox(), nullptr);
    EXPECT_EQ(item->GetDimBox()->GetOrder(), AvgListParts::kOrderDim);
    EXPECT_EQ(item->GetFrameSprite()->GetOrder(), AvgListParts::kOrderFrame);
    KestColor colour{};
    item->GetDimBox()->GetColor(&colour);
    EXPECT_EQ(colour.a, 127);
    EXPECT_EQ(std::to_string(item->GetDimBox()->GetSize()[0]) + "x" + std::to_string(item->GetDimBox()->GetSize()[1]),
              "100x30");

    // The picture is centred; a second picture is shown in its place; null drops it.
    ref_ptr<IKBg> a = picture_test::Coded(20, 10);
    ref_ptr<IKBg> b = picture_test::Coded(40, 16);
    item->SetImage(a.get());
    item->OnFrame();
    // (100 - 20) / 2 = 40 and (30 - 10) / 2 = 10; the 40 x 16 picture below gives 30 and 7 in the
    // same way.
    EXPECT_EQ(At(item->GetPictureSprite()), "40,10");
    item->SetImage(b.get());
    item->OnFrame();
    EXPECT_EQ(At(item->GetPictureSprite()), "30,7");
    EXPECT_EQ(item->GetImage(), b.get());
    item->SetImage(nullptr);
    EXPECT_EQ(item->GetPictureSprite(), nullptr);
    EXPECT_EQ(item->GetImage(), nullptr);
}

TEST_F(AvgListTest, CursorBorderFollowsTheFocusAndRebuildsOnResize) {
    const int32_t cell[2] = {100, 30};
    ref_ptr<AvgList> bare(new AvgList(cell, 1));
    // Without a cursor picture the cursor object exists but stays out of the tree, while the
    // select and confirm boxes are made even from null pictures.
    bare->SetBoxPictures(nullptr, nullptr, nullptr);
    EXPECT_FALSE(bare->GetCursor()->HasParent());  // no cursor is ever drawn
    EXPECT_NE(bare->GetSelectFrame(), nullptr);
    EXPECT_NE(bare->GetConfirmFrame(), nullptr);

    ref_ptr<IKBg> cursorPicture = Frame64(true);
    ref_ptr<AvgList> list(new AvgList(cell, 1));
    list->SetSize(100, 30);
    list->SetBoxPictures(nullptr, nullptr, cursorPicture.get());
    AvgSelectSprite* cursor = list->GetCursor();
    EXPECT_EQ(cursor->GetParent(), list.get());
    EXPECT_EQ(cursor->GetOrder(), AvgList::kOrderCursor);
    root->AddChild(list.get(), 1);
    Frame();
    EXPECT_FALSE(cursor->IsVisible());
    list->SetFocus();
    Frame();
    Frame();
    ASSERT_TRUE(cursor->IsVisible());
    // P is 108 x 38; each piece puts the content area on the cursor's rectangle.
    const char* want[4][2] = {
        {"0,0,108,8", "-4,-4"}, {"0,30,108,38", "-4,26"}, {"0,8,8,30", "-4,4"}, {"100,8,108,30", "96,4"}};
    // The pieces are the top, bottom, left and right borders, 8 thick. Each stands at its place in
    // P less the margin of 4: the bottom one at 30 - 4 = 26, the right one at 100 - 4 = 96.
    for (int32_t i = 0; i < 4; ++i) {
        RECT r{};
        IKBg* shown = nullptr;
        cursor->GetPiece(i)->GetBg(&shown, &r);
        if (shown != nullptr) shown->Release();
        EXPECT_EQ(Text(r), want[i][0]) << i;
        EXPECT_EQ(At(cursor->GetPiece(i)), want[i][1]) << i;
    }
    // Several frames have run at one size, so the border was built once; only the new width below
    // brings a second build.
    EXPECT_EQ(cursor->GetBox()->GetBuildCount(), 1);
    list->SetSize(120, 30);
    Frame();
    EXPECT_EQ(cursor->GetBox()->GetBuildCount(), 2);
    list->KillFocus();
    Frame();
    EXPECT_FALSE(cursor->IsVisible());
    root->RemoveAllChildren();
}

TEST_F(AvgListTest, ListMakesGameItemViews) {
    const int32_t cell[2] = {100, 30};
    ref_ptr<AvgList> list(new AvgList(cell, 1));
    list->SetSize(100, 90);
    ref_ptr<IKBg> frame = Frame64(true);
    // One picture serves both boxes; the null leaves out the cursor, so the frame seen below can
    // only come from the item view.
    list->SetBoxPictures(frame.get(), frame.get(), nullptr);
    ref_ptr<IKBg> a = picture_test::Coded(20, 10);
    list->AddItem(1, a.get());
    list->AddItem(2, a.get());
    list->SetItemEnabled(2, false);
    root->AddChild(list.get(), 1);
    list->SetSelectItem(1);
    Frame();
    Frame();
    auto* first = dynamic_cast<AvgListParts*>(list->GetItemView(1));
    auto* second = dynamic_cast<AvgListParts*>(list->GetItemView(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->GetFrameSprite()->IsVisible());
    // The box takes the size of a cell, 100 x 30, and not of the whole 100 x 90 list, hence 108 x
    // 38.
    EXPECT_EQ(SizeOf(list->GetSelectFrame()->GetPicture()), "108x38");
    ASSERT_NE(second->GetDimBox(), nullptr);
    EXPECT_TRUE(second->GetDimBox()->IsVisible());
    root->RemoveAllChildren();
}

}  // namespace
