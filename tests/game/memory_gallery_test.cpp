// The gallery: grouping and percentages of the picture table, the scroll curve, the music
// button gaps, the thumbnail frames, and the windows and screen on the game set-up (the demo
// folder with its gallery pictures, on the virtual clock) with tables and marks seeded through
// the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "game/toolbar.h"
#include "audio/music_mng.h"
#include "sprite/sprite_pattern.h"
#include "platform/headless.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "screens/memory_gallery.h"
#include "screens/memory_screen.h"
#include "tests/game/gallery_fixture.h"
#include "tests/game/game_fixture.h"
#include "tools/common/demo_gallery.h"
#include "tools/common/recording_music.h"

namespace {

using namespace game_test;
using namespace gallery_test;

// The configuration nodes need an interface manager.
class MemoryGalleryTest : public ::testing::Test {
protected:
    // As a fixture member it is made before a test body runs and outlives the body's local nodes,
    // so nodes are both created and released while the manager exists.
    KestInterfaceMng mng;
};

// The rows sit directly under the returned node, as the grouping takes the picture table itself;
// Marks below puts its numbers under "/cg" instead. GetString creates the missing row and column,
// so listing a number is enough to add it.
ref_ptr<IKCDBNode> Table(const std::vector<int32_t>& numbers) {
    ref_ptr<IKCDBNode> t = KestCreateCDBNode();
    for (const int32_t n : numbers) t->GetString((std::to_string(n) + "/thumbnail").c_str())->Set("x.pgx");
    return t;
}

// Only seen pictures get an entry. An unseen number has no node at all, rather than a 0, and the
// check that reading creates no mark depends on that.
ref_ptr<IKCDBNode> Marks(const std::vector<int32_t>& seen) {
    ref_ptr<IKCDBNode> g = KestCreateCDBNode();
    for (const int32_t n : seen) g->GetLong(("/cg/" + std::to_string(n)).c_str())->Set(1);
    return g;
}

// Zero stands for an unused slot in a group's numbers, so zeros are dropped and a group can be
// compared with a plain short list. A group with nothing but zeros would still show up as an empty
// list.
std::vector<std::vector<int32_t>> Numbers(const MemoryCgTally& tally) {
    std::vector<std::vector<int32_t>> out;
    for (const MemoryCgGroup& g : tally.groups) {
        out.emplace_back();
        for (const int32_t n : g.numbers) {
            if (n != 0) out.back().push_back(n);
        }
    }
    return out;
}

TEST_F(MemoryGalleryTest, GroupsPicturesByDecade) {
    // Ten numbers of one decade are one more than the expected group holds, so 29 has to start a
    // second group although its decade is the same as that of 20 to 28.
    std::vector<int32_t> twenties;
    for (int32_t n = 20; n <= 29; ++n) twenties.push_back(n);
    struct Case {
        const char* name;
        std::vector<int32_t> table;
        std::vector<std::vector<int32_t>> groups;
    } cases[] = {
        {"one decade", {15, 10, 12}, {{10, 12, 15}}},
        {"a decade boundary", {10, 9}, {{9}, {10}}},
        {"ten pictures of one decade: nine and one", twenties, {{20, 21, 22, 23, 24, 25, 26, 27, 28}, {29}}},
        {"an empty table", {}, {}},
    };
    for (const Case& c : cases) {
        ref_ptr<IKCDBNode> table = Table(c.table);
        // With no marks at all the groups must still be full: grouping goes by the table, and the
        // marks only decide the seen bits.
        ref_ptr<IKCDBNode> global = Marks({});
        EXPECT_EQ(Numbers(MemoryGroupPictures(table.get(), global.get())), c.groups) << c.name;
    }
}

TEST_F(MemoryGalleryTest, SeenBitsPercentagesAndCompleteness) {
    // Seven pictures in three groups: 1 to 3, 10 and 11, 20 and 21. Percentages are cut, not
    // rounded: 3 of 7 is 42.8 and gives 42, 6 of 7 is 85.7 and gives 85. Bit i of a group's seen
    // word belongs to its i-th number, so 1, 2 and 3 seen make 0x7, while 20 without 21 makes 0x1.
    ref_ptr<IKCDBNode> table = Table({1, 2, 3, 10, 11, 20, 21});
    struct Case {
        std::vector<int32_t> seen;
        uint32_t percent;
        std::vector<uint32_t> bits;
    } cases[] = {
        {{1, 10, 20}, 42, {0x1, 0x1, 0x1}},
        {{1, 2, 3, 10, 11, 20}, 85, {0x7, 0x3, 0x1}},
        {{1, 2, 3, 10, 11, 20, 21}, 100, {0x7, 0x3, 0x3}},
        {{}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ref_ptr<IKCDBNode> global = Marks(c.seen);
        const MemoryCgTally tally = MemoryGroupPictures(table.get(), global.get());
        EXPECT_EQ(MemoryPercent(tally.seen, tally.pictures), c.percent) << c.seen.size();
        // The sizes are asserted first because the loop indexes both lists with the same i.
        ASSERT_EQ(tally.groups.size(), c.bits.size());
        for (size_t i = 0; i < c.bits.size(); ++i) EXPECT_EQ(tally.groups[i].seen, c.bits[i]) << i;
    }
    // An empty table has no pictures to divide by and counts as 0 percent.
    EXPECT_EQ(MemoryPercent(0, 0), 0u);
    // Reading the marks creates none.
    ref_ptr<IKCDBNode> global = Marks({1});
    MemoryGroupPictures(table.get(), global.get());
    // Picture 2 is in the table but unmarked, so the grouping had to ask for it. FindLong reports
    // a missing entry as null without adding one, where GetLong, as used in Marks, would create
    // it.
    EXPECT_EQ(global->FindNode("/cg")->FindLong("2"), nullptr);

    // 0x5 lacks the middle picture's bit, so that group is incomplete. The numbers end at the
    // first zero: {5, 0, 7} is complete with bit 0 alone, since the 7 behind the gap is not
    // counted. A group whose first slot is zero is never complete, although it has no picture left
    // to see.
    struct Complete {
        std::vector<int32_t> numbers;
        uint32_t seen;
        bool complete;
    } groups[] = {
        {{10, 11, 12}, 0x7, true},  {{10, 11, 12}, 0x5, false}, {{10, 11, 12}, 0x0, false},
        {{0, 1}, 0x0, false},       {{5}, 0x1, true},           {{5, 0, 7}, 0x1, true},
    };
    for (const Complete& c : groups) {
        MemoryCgGroup g;
        for (size_t i = 0; i < c.numbers.size(); ++i) g.numbers[i] = c.numbers[i];
        g.seen = c.seen;
        EXPECT_EQ(MemoryGroupComplete(g), c.complete) << c.numbers[0] << " " << c.seen;
    }
}

TEST_F(MemoryGalleryTest, InterpolationByCurveTruncatesTowardZero) {
    // The expected values fit 1 - (1 - t/300)^2 with a default curve. At t = 150 that is 0.75:
    // from -400 to -480 it moves -60 and gives -460, and from 0 to 3 it gives 2.25, cut to 2. At t
    // = 100 it is 5/9: 0 to -7 gives -3.89, which must become -3, where rounding down would give
    // -4. Times before 0 or past 300 hold the start or end value.
    mv_ip curve;
    struct Case {
        int32_t t, from, to, expected;
    } cases[] = {
        {150, -400, -480, -460}, {300, -400, -480, -480}, {0, -400, -480, -400}, {-1, -400, -480, -400},
        {400, -400, -480, -480}, {150, 5, 5, 5},          {150, 0, 3, 2},          {100, 0, -7, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AvgInterpolateByCurve(&curve, 300, c.t, c.from, c.to), c.expected) << c.t << " " << c.to;
    }
}

TEST_F(MemoryGalleryTest, MusicButtonGaps) {
    // The gap is the height left over, shared among the spaces between the buttons. For 100 to 400
    // with four buttons of 40 it is (300 - 160) / 3 = 46, cut. One button or none has no space
    // between and gives 0, with no division by zero. Buttons too tall for the area give a negative
    // gap, (300 - 600) / 2 = -150, so they overlap evenly.
    struct Case {
        int32_t count, height, gap;
    } cases[] = {{4, 30, 60}, {4, 40, 46}, {1, 40, 0}, {0, 40, 0}, {3, 200, -150}};
    for (const Case& c : cases) EXPECT_EQ(MemoryBgmGap(100, 400, c.count, c.height), c.gap) << c.count;
}

TEST_F(MemoryGalleryTest, FrameCellsFromStateWords) {
    // Focus alone gives cell 1. "select" or "confirm" gives cell 2 only when the picture is seen
    // or the part also has the focus; an unseen part without focus stays at cell 0 whichever of
    // the two words it carries.
    struct Case {
        const char* state;
        bool seen;
        int32_t cell;
    } cases[] = {
        {"", true, 0},          {"select", true, 2},       {"confirm", false, 0}, {"focus", false, 1},
        {"focus|select", false, 2}, {"focus|confirm", true, 2}, {"select", false, 0},
    };
    for (const Case& c : cases) {
        ref_ptr<KestSpriteParts> parts(new KestSpriteParts());
        // A state is a set of words joined by "|", so "focus|select" carries both at once.
        parts->SetState(c.state);
        EXPECT_EQ(MemoryThumbCell(parts.get(), c.seen), c.cell) << c.state << " " << c.seen;
    }
}

// --- On the game set-up ---

TEST_F(GalleryTest, PictureWindowListsSeenGroupsWithTheirFrames) {
    // One of 10 to 12 and both of 20 and 21 are marked, which gives one partly seen and one
    // complete group. The marks have to be set before Build, which reads them.
    Seen(10);
    Seen(20);
    Seen(21);
    ref_ptr<YornMemoryCgWin> win(new YornMemoryCgWin());
    win->Build(nullptr);
    // The demo: 1, 10-12, 20-21, 30, 40 and 10111; 3 of 9 seen. The items' ids
    // are the groups' indexes.
    ASSERT_EQ(win->GetGroups().size(), 6u);
    EXPECT_EQ(win->GetPercent(), 33u);
    YornMemoryCgList* list = win->GetList();
    EXPECT_EQ(list->GetItemCount(), 2);
    // HasItem takes the group's index, not a position in the list: the two items shown have ids 1
    // and 2, and the unseen groups 0 and 3 leave gaps in the numbering.
    EXPECT_FALSE(list->HasItem(0));
    EXPECT_TRUE(list->HasItem(1));
    EXPECT_TRUE(list->HasItem(2));
    EXPECT_FALSE(list->HasItem(3));
    // Opening created no mark of an unseen picture.
    EXPECT_EQ(player->GetGlobalNode()->FindLong("/cg/11"), nullptr);
    EXPECT_EQ(player->GetGlobalNode()->FindLong("/cg/30"), nullptr);

    // The cell from "%list" and the thumbnail's cell 0.
    const int32_t w = kDemoGalleryThumb[0], h = kDemoGalleryThumb[1];
    const int32_t lw = kDemoGalleryList[2] - kDemoGalleryList[0], lh = kDemoGalleryList[3] - kDemoGalleryList[1];
    ref_ptr<KestSpriteParts> view;
    ref_ptr<IKBg> picture = KestLoadBg("pic/cg/ev20_t.pgx", 5);
    // A cell is a thumbnail plus the gap to the next one. Four thumbnails in a row leave three
    // gaps, so the spare width is divided by 3, and the height is treated the same way.
    const int32_t cell[2] = {w + (lw - 4 * w) / 3, h + (lh - 4 * h) / 3};
    ASSERT_EQ(list->CreateItemView(&view, 2, picture.get(), cell), 0);
    // This pointer holds no reference of its own; it is used up before view is filled again for
    // the next item.
    auto* full = dynamic_cast<YornMemoryCgThumb*>(view.get());
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->IsComplete());
    EXPECT_EQ(full->GetSize()[0], cell[0]);
    EXPECT_EQ(full->GetSize()[1], cell[1]);
    // Group 1 has only picture 10 of its three seen, so its view gets the incomplete frame.
    ASSERT_EQ(list->CreateItemView(&view, 1, picture.get(), cell), 0);
    EXPECT_FALSE(dynamic_cast<YornMemoryCgThumb*>(view.get())->IsComplete());
}

TEST_F(GalleryTest, TheSmallestNumbersThumbnailEvenUnseenAndNoItemForAnEmptyOne) {
    // 12 seen: group 10-12 shows 10's thumbnail. 21 seen, but 20's thumbnail is empty: no item.
    Seen(12);
    Seen(21);
    // The column stays in place with an empty name, and it is changed before Build so that the
    // window sees it.
    player->GetTableNode()->GetString("/cg/20/thumbnail")->Set("");
    ref_ptr<YornMemoryCgWin> win(new YornMemoryCgWin());
    win->Build(nullptr);
    YornMemoryCgList* list = win->GetList();
    ASSERT_TRUE(list->HasItem(1));
    ref_ptr<IKBg> ten = KestLoadBg("pic/cg/ev10_t.pgx", 5);
    // This compares pointers: loading the same picture name again is expected to hand back the
    // very object the list holds.
    EXPECT_EQ(list->GetItem(1), ten.get());
    EXPECT_FALSE(list->HasItem(2));
    EXPECT_EQ(list->GetItemCount(), 1);
    // Both count: 2 of 9.
    EXPECT_EQ(win->GetPercent(), 22u);
}

TEST_F(GalleryTest, ThumbnailImagesAreCentredInTheirArea) {
    // The demo's "%thumb" area is 6..w-6 x 6..h-6.
    const int32_t aw = kDemoGalleryThumb[0] - 12, ah = kDemoGalleryThumb[1] - 12;
    // A smaller picture moves in by half the spare space, cut to whole pixels: 11 px narrower
    // gives 11 / 2 = 5, so x is 6 + 5. A picture larger than the area stays at the area's corner,
    // 6, instead of being shifted out by a negative half.
    struct Case {
        int32_t w, h, x, y;
    } cases[] = {{aw, ah, 6, 6}, {aw - 11, ah - 20, 6 + 5, 6 + 10}, {aw + 40, ah + 3, 6, 6}};
    for (const Case& c : cases) {
        ref_ptr<IKBg> picture = KestCreateBgSized(c.w, c.h, true, false);
        ASSERT_NE(picture.get(), nullptr);
        ref_ptr<KestSpriteBg> image = KestCreateSpriteBg();
        MemorySetThumbImage(image.get(), picture.get());
        EXPECT_EQ(static_cast<int32_t>(image->GetPosition()[0]), c.x) << c.w;
        EXPECT_EQ(static_cast<int32_t>(image->GetPosition()[1]), c.y) << c.h;
    }
}

TEST_F(GalleryTest, SceneWindowListsReadScenesInOrder) {
    IKCDBNode* events = player->GetTableNode()->CreateNode("/event");
    // The demo's own scenes go, so that the three rows added below are the whole table and the
    // percentage can be worked out from them.
    events->DeleteNode("1");
    events->DeleteNode("2");
    // The rows are added as 12, 3, 7, so the ascending order checked below has to come from the
    // window and not from the order of insertion.
    for (const auto& [n, label, cg] : {std::tuple{12, "l12", 10}, {3, "l3", 20}, {7, "l7", 99}}) {
        events->GetString((std::to_string(n) + "/label").c_str())->Set(label);
        events->GetLong((std::to_string(n) + "/cg").c_str())->Set(cg);
    }
    Read("l12");
    Read("l7");
    ref_ptr<YornMemoryEventWin> win(new YornMemoryEventWin());
    win->Build();
    ASSERT_EQ(win->GetEntries().size(), 3u);
    EXPECT_EQ(win->GetEntries()[0].number, 3);
    EXPECT_EQ(win->GetEntries()[1].number, 7);
    EXPECT_EQ(win->GetEntries()[2].number, 12);
    // Two of three scenes are read: 66.7, cut to 66. The unread scene counts in the total though
    // it is not listed.
    EXPECT_EQ(win->GetPercent(), 66u);
    // Only the read ones; 7's picture has no thumbnail and is listed all the same.
    EXPECT_EQ(win->GetList()->GetItemCount(), 2);
    // An item's id is its index in the entries, which include unread scenes: 7 is entry 1 and 12
    // is entry 2, while the unread 3 keeps index 0 to itself.
    EXPECT_EQ(win->GetList()->GetItemId(0), 1);
    EXPECT_EQ(win->GetList()->GetItemId(1), 2);
    EXPECT_EQ(player->GetGlobalNode()->FindLong("labels/l3"), nullptr);
    // 12's picture 10 was never seen: its thumbnail shows all the same.
    EXPECT_EQ(player->GetGlobalNode()->FindLong("/cg/10"), nullptr);
    // Here 2 is the id, not the position; the list holds only two items.
    IKBg* twelve = win->GetList()->GetItem(2);
    ASSERT_NE(twelve, nullptr);
    // The demo's thumbnail is as wide as the "%thumb" area, which is the frame less 6 px on either
    // side.
    EXPECT_EQ(twelve->GetSize()->cx, kDemoGalleryThumb[0] - 12);
    // The scroll thumb shows cells 0 and 1 only.
    auto* thumb = dynamic_cast<KestSpritePattern*>(win->GetControls().slider->GetThumb());
    ASSERT_NE(thumb, nullptr);
    const int32_t* cells = thumb->GetCells();
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(cells[i], i % 2) << i;
}

TEST_F(GalleryTest, MusicWindowButtonsAndTheGalleryTrack) {
    ref_ptr<YornMemoryBgmWin> win(new YornMemoryBgmWin());
    win->Build();
    // The demo: bgm01, m01, m02, m03.
    ASSERT_EQ(win->GetRecords().size(), 4u);
    // An index into the records, not a table number: m01 is the second of the four.
    EXPECT_EQ(win->GetCurrent(), 1);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(win->GetButtons()[i]->IsOn(), i == 1) << i;
    const int32_t h = win->GetButtons()[0]->GetSize()[1];
    // The window's layout is worked out again from the area's top and bottom and the real button
    // height, so the test holds for whatever size the button picture has.
    const int32_t gap = MemoryBgmGap(kDemoGalleryBgm[1], kDemoGalleryBgm[3], 4, h);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int32_t>(win->GetButtons()[i]->GetPosition()[1]), kDemoGalleryBgm[1] + i * (gap + h));
    }
    EXPECT_EQ(win->GetRecords()[2].start_pos, 22050);

    // An entry beyond 99 is never listed; without "m01.wav" no button is on.
    IKCDBNode* music = player->GetTableNode()->CreateNode("/music");
    music->GetString("100/filename")->Set("x.wav");
    // The capital M is enough to miss: the gallery track is found by its exact file name. The row
    // itself stays valid, so four records remain and only the current one is gone, shown as -1.
    music->GetString("2/filename")->Set("M01.wav");
    ref_ptr<YornMemoryBgmWin> other(new YornMemoryBgmWin());
    other->Build();
    EXPECT_EQ(other->GetRecords().size(), 4u);
    EXPECT_EQ(other->GetCurrent(), -1);
    for (const auto& b : other->GetButtons()) EXPECT_FALSE(b->IsOn());
}

TEST_F(GalleryTest, MusicEntriesOneTwoFiveWithoutATitleColumn) {
    IKCDBNode* music = player->GetTableNode()->CreateNode("/music");
    // Removing 3 and 4 and adding 5 leaves a hole in the numbering, which must not end the list
    // early.
    for (const char* n : {"3", "4", "101", "120"}) music->DeleteNode(n);
    music->GetString("5/filename")->Set("m03.wav");
    // CreateNode hands back the existing row here; only its title is removed, and a missing title
    // has to read as an empty string.
    for (const char* n : {"1", "2", "5"}) music->CreateNode(n)->DeleteData("title");
    ref_ptr<YornMemoryBgmWin> win(new YornMemoryBgmWin());
    win->Build();
    ASSERT_EQ(win->GetRecords().size(), 3u);
    ASSERT_EQ(win->GetButtons().size(), 3u);
    const int32_t numbers[3] = {1, 2, 5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(win->GetRecords()[i].number, numbers[i]);
        EXPECT_EQ(win->GetRecords()[i].GetTitle(), "");
    }
    // Index 1 is the record with number 2. Index and number stay different things here, as record
    // 2 has number 5.
    EXPECT_EQ(win->GetCurrent(), 1);
}

TEST_F(GalleryTest, OpenShowsOneWindowPerModeAndCloseLeavesNothing) {
    const int32_t before = RootChildren();
    // Mode 3 is one past the last mode: the screen still opens with all its parts, but no window
    // shows and no mode button is on.
    for (uint32_t mode = 0; mode <= 3; ++mode) {
        ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
        screen->Open(mode);
        KestScWindow* windows[3] = {screen->GetCgWin(), screen->GetEventWin(), screen->GetBgmWin()};
        int32_t visible = 0, on = 0;
        for (int32_t i = 0; i < 3; ++i) {
            visible += windows[i]->IsVisible() ? 1 : 0;
            on += screen->GetModeButton(i)->IsOn() ? 1 : 0;
            if (mode <= 2) {
                EXPECT_EQ(windows[i]->IsVisible(), static_cast<uint32_t>(i) == mode) << mode;
            }
        }
        EXPECT_EQ(visible, mode <= 2 ? 1 : 0) << mode;
        EXPECT_EQ(on, mode <= 2 ? 1 : 0) << mode;
        // Background, layout, three windows, three mode buttons and the return button make nine.
        // The count is the same for each mode because all three windows are built and the mode
        // only picks the visible one.
        EXPECT_EQ(RootChildren(), before + 9) << mode;
        screen->Close();
        // The root's children are counted after one more frame, not straight after Close.
        KestRunFrame();
        EXPECT_EQ(RootChildren(), before) << mode;
    }
}

TEST_F(GalleryTest, RunSwitchesModesOnAPressAndLeavesOnEscape) {
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(0);
    std::vector<int32_t> locked;
    const uint32_t start = kp::headless::Now();
    std::vector<int32_t> modes;
    bool pressed = false, escaped = false;
    // Run does not return until the screen is left, so input and sampling have to happen in this
    // callback. It captures locals by reference and therefore has to be cleared before they go out
    // of scope.
    app->onFrame = [&]() {
        const uint32_t ms = kp::headless::Now() - start;
        // Once the screen closes its parts are gone, and a frame may still run after that; there
        // is nothing left to press or sample then.
        if (screen->GetModeButton(1) == nullptr) return;
        if (!pressed && ms >= 500) {
            pressed = true;
            const float* at = screen->GetModeButton(1)->GetPosition();
            // A button's position is its top left corner, so 5 px further in puts the pointer on
            // it.
            kp::headless::InjectMouseMove(static_cast<int32_t>(at[0]) + 5, static_cast<int32_t>(at[1]) + 5);
            kp::headless::InjectButton(0, true);
        }
        modes.push_back(screen->GetMode());
        locked.push_back(screen->GetModeButton(0)->IsInputLocked());
        if (!escaped && ms >= 3000) {
            escaped = true;
            // The button was held since 500 ms, and is let go only now, long after the mode
            // changed. That shows the press alone makes the switch.
            kp::headless::InjectButton(0, false);
            kp::headless::InjectKey(0x1B, true);
        }
    };
    screen->Run();
    app->onFrame = nullptr;
    // The platform's key state outlives the game: let go of Escape.
    kp::headless::InjectKey(0x1B, false);
    KestRunFrame();
    ASSERT_FALSE(modes.empty());
    // The press (without a release) switched to the scene mode; Escape left.
    EXPECT_EQ(modes.back(), 1);
    EXPECT_TRUE(escaped);
    // Run closes the screen itself before it returns, so its windows are gone without a call to
    // Close.
    EXPECT_EQ(screen->GetCgWin(), nullptr);
    // The buttons were locked during the switch's fade only.
    EXPECT_NE(std::count(locked.begin(), locked.end(), 1), 0);
    EXPECT_EQ(locked.back(), 0);
}

}  // namespace

namespace {

TEST_F(GalleryTest, RunPlaysTheGalleryTrackAndEscapeOrTheRightButtonLeavesEachModeWithItPlaying) {
    // Held by a counted reference, because the singleton slot is about to point at the recorder
    // and the real manager has to be there to be put back.
    ref_ptr<IKMusicMng> real(KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance));
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    KestIfSingleton<IKMusicMng>::Set(IID_KestMusicMngInstance, music.get());
    for (const bool right : {false, true}) {
        for (uint32_t mode = 0; mode < 3; ++mode) {
            const std::string how = std::string(right ? "right button" : "escape") + " mode " + std::to_string(mode);
            // One recorder serves all six runs, so each starts with an empty log and can be
            // compared with the exact list of calls.
            music->calls.clear();
            ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
            screen->Open(mode);
            // The pointer over the mode's window, away from every button and thumbnail.
            kp::headless::InjectMouseMove(600, 560);
            const uint32_t start = kp::headless::Now();
            int32_t frames = 0;
            uint32_t last = 0;
            app->onFrame = [&]() {
                ++frames;
                last = kp::headless::Now() - start;
                // From 300 ms on the input is sent as pressed on each frame until Run returns. It
                // is let go after the loop, so that the next run starts with nothing held.
                if (last >= 300) {
                    if (right) {
                        kp::headless::InjectButton(1, true);
                    } else {
                        kp::headless::InjectKey(0x1B, true);
                    }
                }
                // A run that does not leave ends here, so that the test fails instead of hanging.
                if (last >= 5000 && screen->GetReturnButton() != nullptr) screen->GetReturnButton()->SetOn(true);
            };
            screen->Run();
            app->onFrame = nullptr;
            kp::headless::InjectKey(0x1B, false);
            kp::headless::InjectButton(1, false);
            KestRunFrame();
            EXPECT_EQ(screen->GetMode(), static_cast<int32_t>(mode)) << how;
            EXPECT_GT(frames, 1) << how;
            // Leaving before 1500 ms proves that the key or button did it and not the fallback at
            // 5000 ms.
            EXPECT_LT(last, 1500u) << how;
            // A single PlayFile and no Stop: the track starts once on opening, with 300 ms fades,
            // and leaving the screen does not end it.
            EXPECT_EQ(music->calls, std::vector<std::string>{"PlayFile music/m01.wav 1 300 300 0"}) << how;
        }
    }
    // The checks above are all EXPECTs, which do not end the test body, so a failed one still gets
    // here and restores the manager.
    KestIfSingleton<IKMusicMng>::Set(IID_KestMusicMngInstance, real.get());
}

TEST_F(GalleryTest, ViewerScrollsAWidePictureBetweenItsEnds) {
    Seen(40);
    ref_ptr<YornMemoryCgWin> win(new YornMemoryCgWin());
    win->Build(nullptr);
    Root()->AddChild(win.get(), 100);
    const MemoryCgGroup* wide = nullptr;
    for (const MemoryCgGroup& g : win->GetGroups()) {
        // Points into the window's own groups, so the window must stay alive for as long as this
        // is used.
        if (g.numbers[0] == 40) wide = &g;
    }
    ASSERT_NE(wide, nullptr);
    // Five presses to the right end (80 px each from -400), then seven to the left end, then
    // a click; the x of the picture is logged each frame.
    std::vector<std::pair<uint32_t, int32_t>> xs;
    std::vector<uint32_t> keys;
    const uint32_t start = kp::headless::Now();
    // Presses 400 ms apart leave time for a step to finish before the next one begins. Five steps
    // of 80 px take the picture from -400 to -800.
    for (int32_t i = 0; i < 5; ++i) keys.push_back(2000 + 400 * i);
    // The way back from -800 to 0 takes ten steps of 80 px; the last two of the twelve presses
    // find the picture at its end and must not move it further.
    for (int32_t i = 0; i < 12; ++i) keys.push_back(4500 + 400 * i);
    size_t next = 0;
    bool down = false;
    app->onFrame = [&]() {
        const uint32_t ms = kp::headless::Now() - start;
        for (KestSpriteBg* s : UnderRoot<KestSpriteBg>()) {
            // The viewer's sprite is not handed out, so it is recognised under the root by the
            // wide picture's width.
            if (s->GetSize()[0] == kDemoGalleryWide) xs.push_back({ms, static_cast<int32_t>(s->GetPosition()[0])});
        }
        if (down) {
            // Each key is let go on the frame after its press. next has already moved on by then,
            // so the fifth right press is released with next at 5, which is why this test is <=
            // and the one for pressing is <.
            kp::headless::InjectKey(next <= 5 ? 39 : 37, false);
            down = false;
        } else if (next < keys.size() && ms >= keys[next]) {
            kp::headless::InjectKey(next < 5 ? 39 : 37, true);
            ++next;
            down = true;
        } else if (next == keys.size() && ms >= 10500) {
            // next goes on counting past the keys as a step number: one more step presses the
            // mouse button, which ends the viewer, and the one after lets it go.
            kp::headless::InjectMouseMove(400, 300);
            kp::headless::InjectButton(0, true);
            ++next;
        } else if (next == keys.size() + 1 && ms >= 10550) {
            kp::headless::InjectButton(0, false);
            ++next;
        }
    };
    MemoryRunPictureViewer(win.get(), *wide);
    app->onFrame = nullptr;
    ASSERT_FALSE(xs.empty());
    auto at = [&](uint32_t ms) {
        // The last x logged up to that time. The start value 1 lies outside the picture's range of
        // -800 to 0, so a moment without any sample cannot pass for a real position.
        int32_t x = 1;
        for (const auto& [t, v] : xs) {
            if (t <= ms) x = v;
        }
        return x;
    };
    EXPECT_EQ(at(1900), -400);
    // Halfway through a step the curve has done three quarters of it, about -460. The bounds leave
    // room for the frame not falling exactly on 150 ms.
    const int32_t mid = at(2000 + 150);
    EXPECT_LT(mid, -440);
    EXPECT_GT(mid, -480);
    EXPECT_EQ(at(2000 + 390), -480);
    EXPECT_EQ(at(4400), -800);
    EXPECT_EQ(at(10400), 0);
    // Starting each extreme at the opposite end means it only reaches its value through a logged
    // position. Equality then also shows that no frame went beyond either end.
    int32_t least = 0, most = -800;
    for (const auto& [t, v] : xs) {
        least = std::min(least, v);
        most = std::max(most, v);
    }
    EXPECT_EQ(least, -800);
    EXPECT_EQ(most, 0);
    // The window fades back in after the viewer.
    EXPECT_EQ(win->GetAlpha(), 255);
    win->RemoveFromParent();
}

TEST_F(GalleryTest, ChoosingAnotherTrackPlaysItAndMovesTheOnState) {
    // The game's music manager is put back at the end.
    ref_ptr<IKMusicMng> real(KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance));
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    KestIfSingleton<IKMusicMng>::Set(IID_KestMusicMngInstance, music.get());
    ref_ptr<YornMemoryBgmWin> win(new YornMemoryBgmWin());
    win->Build();
    Root()->AddChild(win.get(), 100);
    KestRunFrame();
    // Choosing the current entry again calls nothing.
    win->GetButtons()[1]->SetOn(false);
    KestRunFrame();
    EXPECT_EQ(win->GetCurrent(), 1);
    EXPECT_TRUE(win->GetButtons()[1]->IsOn());
    EXPECT_FALSE(win->IsPlaying());
    EXPECT_TRUE(music->calls.empty());
    // Another entry starts at once from its start frame, looping or not as its row says.
    win->GetButtons()[3]->SetOn(true);
    KestRunFrame();
    win->GetButtons()[2]->SetOn(true);
    KestRunFrame();
    // The first number after the name is the loop flag, 0 for m03 and 1 for m02, and the last is
    // the start frame, 22050 for m02. There is no Stop between them: the new track simply replaces
    // the old one.
    EXPECT_EQ(music->calls, (std::vector<std::string>{"PlayFile music/m03.wav 0 0 0 0", "PlayFile music/m02.wav 1 0 0 22050"}));
    EXPECT_EQ(win->GetCurrent(), 2);
    EXPECT_TRUE(win->IsPlaying());
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(win->GetButtons()[i]->IsOn(), i == 2) << i;
    music->calls.clear();
    // Closing takes several frames, so the loop runs them until the window is no longer busy; only
    // then are the 600 ms stop and the alpha of 0 checked.
    win->SetState("close");
    while (win->IsBusy()) KestRunFrame();
    EXPECT_EQ(music->calls, std::vector<std::string>{"Stop 600"});
    EXPECT_FALSE(win->IsPlaying());
    EXPECT_EQ(win->GetAlpha(), 0);
    win->RemoveFromParent();
    KestIfSingleton<IKMusicMng>::Set(IID_KestMusicMngInstance, real.get());
}

}  // namespace

namespace {

TEST_F(GalleryReplayTest, AReplayRunsTheSceneAndReopensInSceneMode) {
    Read("ev");
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(1);
    ASSERT_EQ(screen->GetEventWin()->GetList()->GetItemCount(), 1);
    const uint32_t start = kp::headless::Now();
    // Filled in while the replay runs and checked after Run, when the setting and the variable
    // have gone back to 0 and the toolbar is gone.
    struct Seen {
        int32_t ismemory = 0, memory = 0, bar = 0;
    } during;
    bool clicked = false, left = false, reopened = false;
    uint32_t nextClick = 0, replayEnd = 0;
    IKCDBNode* settings = player->GetSettingsNode();
    // The setting marks the replay from outside. It may not exist before the first replay, so a
    // missing entry counts as no replay.
    auto inReplay = [&]() {
        IKCDBDataLong* v = settings->FindLong("avg/memory/ismemory");
        return v != nullptr && v->Get() == 1;
    };
    app->onFrame = [&]() {
        const uint32_t ms = kp::headless::Now() - start;
        // Letting go at the start of each frame makes every press below last one frame, so the
        // next one is a fresh press.
        kp::headless::InjectButton(0, false);
        if (!clicked && ms >= 500) {
            clicked = true;
            kp::headless::InjectMouseMove(kDemoGalleryList[0] + 70, kDemoGalleryList[1] + 50);
            kp::headless::InjectButton(0, true);
            return;
        }
        if (inReplay()) {
            during.ismemory = 1;
            // The largest value is kept, since the variable need not be set on the first frame of
            // the replay.
            during.memory = std::max(during.memory, player->GetVariable("%memory%"));
            if (!UnderRoot<AvgToolBar>().empty()) during.bar = 1;
            // A click every 300 ms pages through the scene; nextClick starts at 0, so the first
            // one comes at once.
            if (ms >= nextClick) {
                kp::headless::InjectMouseMove(400, 300);
                kp::headless::InjectButton(0, true);
                nextClick = ms + 300;
            }
        } else if (during.ismemory != 0 && screen->GetEventWin() != nullptr && !reopened) {
            // Reached only after a replay was seen, its setting went back and the scene window
            // exists again, which together mean that the gallery has reopened.
            reopened = true;
            replayEnd = ms;
        }
        // Escape comes 3 seconds after the reopening, when its fades are over. The limit of 40
        // seconds makes a replay that never returns fail the checks below instead of hanging the
        // test.
        if ((reopened && ms >= replayEnd + 3000 && !left) || ms >= 40000) {
            left = true;
            kp::headless::InjectKey(0x1B, true);
        }
    };
    screen->Run();
    app->onFrame = nullptr;
    EXPECT_EQ(during.ismemory, 1);
    EXPECT_EQ(during.memory, 1);
    EXPECT_EQ(during.bar, 1);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(screen->GetMode(), 1);
    EXPECT_EQ(settings->FindLong("avg/memory/ismemory")->Get(), 0);
    EXPECT_EQ(player->GetVariable("%memory%"), 0);
    // Nothing of the screen, the toolbar or the white picture is left.
    KestRunFrame();
    EXPECT_EQ(UnderRoot<AvgToolBar>().size(), 0u);
    // The gallery's music goes on after it is left.
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(GalleryTest, AViewerPictureNamedOutsideTheGameFolderShowsNothing) {
    // A picture that exists beside the game folder, named with "..".
    std::filesystem::copy_file(GameDir(dir) / "data/pic/cg/ev10.pgx", dir / "outside.pgx");
    player->GetTableNode()->GetString("/cg/10/filename")->Set("../../../outside.pgx");
    Seen(10);
    ref_ptr<YornMemoryCgWin> win(new YornMemoryCgWin());
    win->Build(nullptr);
    Root()->AddChild(win.get(), 100);
    // Any picture found raises this to its width, so -1 at the end means that none was ever shown.
    int32_t widest = -1;
    const uint32_t start = kp::headless::Now();
    app->onFrame = [&]() {
        const uint32_t ms = kp::headless::Now() - start;
        for (KestSpriteBg* s : UnderRoot<KestSpriteBg>()) {
            IKBg* shown = nullptr;
            RECT r{};
            // The window is a sprite too and has its own picture, so it is left out by comparing
            // both as jobs.
            if (static_cast<KestJob*>(s) != win.get() && SUCCEEDED(s->GetBg(&shown, &r)) && shown != nullptr) {
                widest = std::max(widest, static_cast<int32_t>(r.right - r.left));
                // GetBg hands out a reference, which has to be given back for each sprite on each
                // frame.
                shown->Release();
            }
        }
        if (ms >= 1500) {
            kp::headless::InjectMouseMove(400, 300);
            // Held for 50 ms and then let go: the click that closes the viewer, after it had 1.5
            // seconds to show something.
            kp::headless::InjectButton(0, ms < 1550);
        }
    };
    MemoryRunPictureViewer(win.get(), win->GetGroups()[0]);
    app->onFrame = nullptr;
    EXPECT_EQ(widest, -1) << "no picture sprite under the root shows a picture";
    win->RemoveFromParent();
}

}  // namespace
