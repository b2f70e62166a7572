// A choice menu of many entries end to end: `kesttool scenario play --game` from a script of
// one menu added to the demo, the entry under a click taking its branch. Entries past the
// badge picture's numbers show no badge and are chosen like any other. A menu past the bound
// of a menu's entries offers the first ones, in the trace as in the game.
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "scenario/sc_word_list.h"
#include "support/support.h"
#include "tools/common/demo_menu.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// A script "many" of one menu of `count` entries: entry `right` (from 1) goes on at a page
// "正解の頁", every other at a page "違う頁".
std::string ManyChoices(int32_t count, int32_t right) {
    std::string script = "%line%,%seq%,%text%\n1,@many,\n2,$menu_begin,\n";
    for (int32_t i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        script += "↓,\"$menu_item " + n + ",選択肢" + n + "," + (i == right ? "right" : "wrong") + "\",\n";
    }
    return script + "↓,$menu_end,\n3,@right,\n4,,正解の頁\n5,$exit,\n6,@wrong,\n7,,違う頁\n8,$exit,\n";
}

// True when some frame in `out` shows the entry whose frame has its top-left corner at (x, y)
// without a badge: the badge's place shows the entry's own frame colour (that of its left
// border), which differs from the stage left of the entry.
bool SomeFrameShowsTheEntryWithoutBadge(const fs::path& out, int32_t x, int32_t y) {
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    auto at = [&](int32_t px, int32_t py) { return frame[static_cast<size_t>(py) * 800 + px] & 0xFFFFFFu; };
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().filename().string().rfind("frame-", 0) != 0) continue;
        if (!kp::ReadPng(entry.path().string(), frame, w, h) || w != 800 || h != 600) continue;
        const uint32_t border = at(x + 6, y + kDemoMenuCellHeight / 2);
        const uint32_t badge = at(x + kDemoMenuNum.left + 4, y + kDemoMenuNum.top + 4);
        if (border == badge && border != at(x - 20, y + kDemoMenuCellHeight / 2)) return true;
    }
    return false;
}

TEST(MenuCountRun, AnEntryOfALongMenuIsChosen) {
    // Entry i (from 0) of n has its top edge at 240 + 60 i - 30 n; the click lands 20 px in.
    const struct {
        int32_t count;
        int32_t right;  // the entry clicked, from 1
    } cases[] = {
        {1000, 501},  // the entry at y 240 of a column reaching far past the screen
        {12, 11},     // past the ten badges of the demo's badge picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        kest_test::TempDir dir;
        MakeToolDemoFolder(dir);
        const fs::path scenario = GameDir(dir) / "data/scenario";
        ASSERT_TRUE(kest_test::WriteTable(scenario / "many.csv", ManyChoices(c.count, c.right)));
        kest_test::WriteFile(scenario / "_project.csv", kest_test::ReadFile(scenario / "_project.csv") + "many,FALSE\r\n");
        const int32_t y = 240 + 60 * (c.right - 1) - 30 * c.count + 20;
        kest_test::WriteFile(dir / "script.txt", NudgedClicks(400, y, 1000, 8000));
        fs::create_directories(dir / "out");
        const kest_test::ToolRun run =
            kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() +
                                         "' --game --label many --frames-every 5 --script '" + (dir / "script.txt").string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("正解の頁"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("違う頁"), std::string::npos) << run.out;
        EXPECT_TRUE(SomeFrameShowsTheEntryWithoutBadge(dir / "out", 400 - kDemoMenuCellWidth / 2, y - 20));
    }
}

// A menu of one entry more than the bound: the trace and the game both offer the first 1,000
// entries, the last of them chosen by its id, and report the bound once.
TEST(MenuCountRun, TheTraceAndTheGameOfferTheBoundsEntries) {
    const int32_t bound = KEST_SC_MENU_ENTRY_LIMIT;
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path scenario = GameDir(dir) / "data/scenario";
    ASSERT_TRUE(kest_test::WriteTable(scenario / "many.csv", ManyChoices(bound + 1, bound)));
    kest_test::WriteFile(scenario / "_project.csv", kest_test::ReadFile(scenario / "_project.csv") + "many,FALSE\r\n");
    const std::string game = "'" + GameDir(dir).string() + "'";
    const std::string answers = " --label many --answers " + std::to_string(bound);
    const kest_test::ToolRun trace = kest_test::Kesttool(dir, "scenario trace " + game + answers);
    fs::create_directories(dir / "out");
    const kest_test::ToolRun play =
        kest_test::Kesttool(dir, "scenario play " + game + " '" + (dir / "out").string() + "' --game --auto --events" + answers);

    std::string offered;
    for (int32_t id = 1; id <= bound; ++id) {
        offered += " [" + std::to_string(id) + ":1:選択肢" + std::to_string(id) + "]";
    }
    const std::string menu = "menu" + offered + " -> " + std::to_string(bound) + "\n";
    const std::string report = "a menu holds at most 1000 entries: the rows past them are left out";
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // The refused rows make one error box: the runs fail.
    EXPECT_EQ(trace.status, 1) << trace.err;
    EXPECT_EQ(play.status, 1) << play.err;
    EXPECT_NE(trace.out.find("\n" + menu), std::string::npos);
    const std::string events = kest_test::ReadFile(dir / "out/events.txt");
    EXPECT_NE(events.find(" " + menu), std::string::npos);
    EXPECT_NE(trace.out.find("正解の頁"), std::string::npos) << trace.out.substr(0, 2000);
    EXPECT_NE(play.out.find("正解の頁"), std::string::npos) << play.out;
    EXPECT_EQ(count(trace.err, report), 1u) << trace.err;
    EXPECT_EQ(count(play.err, report), 1u) << play.err;
    // Its own line and the box's, which every box has in the log.
    EXPECT_EQ(count(kest_test::ReadFile(GameDir(dir) / "log_system.txt"), report), 2u);
}

}  // namespace
