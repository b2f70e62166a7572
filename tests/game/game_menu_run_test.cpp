// The demo's choice menu end to end: the real program headless through the game's director
// and its menu window, the branch chosen by a click, the exit counters in the global save
// data afterwards (read back with kesttool unseal and cdb dump), and `kesttool scenario play
// --game` with its page lines and frames.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "run_checks.h"
#include "platform/present.h"
#include "tools/common/demo_game.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

void Generate(const kest_test::TempDir& dir, const std::string& layout) {
    MakeLayoutFolder(dir, layout);
}

std::string Clicks(int32_t x, int32_t y) { return NudgedClicks(x, y, 3200, 24000); }

std::string Counter(const kest_test::TempDir& dir, const std::string& key) { return GlobalSaveLine(dir, key); }

TEST(GameMenuRun, TheChosenBranchEndsTheGameAndIsCounted) {
    const struct {
        const char* layout;
        int32_t y;             // the entry clicked: the third (true ending) or the first
        bool counted;
    } cases[] = {{"folders", 300, true}, {"archives", 300, true}, {"folders", 170, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.y));
        kest_test::TempDir dir;
        Generate(dir, c.layout);
        // The game ends on the title: its end button ends the run.
        kest_test::WriteFile(dir / "script.txt", FromNewGame(Clicks(400, c.y)) + QuitAtTitle(24000));
        const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        ExpectCleanRun(run, c.layout);
        const std::string flag = Counter(dir, "true");
        const std::string count = Counter(dir, "exitcount");
        if (c.counted) {
            EXPECT_NE(flag.find("1"), std::string::npos) << flag;
            EXPECT_NE(count.find("1"), std::string::npos) << count;
        } else {
            EXPECT_EQ(count, "");
        }
    }
}

TEST(GameMenuRun, ScenarioPlayGameShowsTheMenuAndTakesTheBranch) {
    kest_test::TempDir dir;
    Generate(dir, "folders");
    kest_test::WriteFile(dir / "script.txt", PlayFromNewGame(Clicks(400, 300)));
    fs::create_directories(dir / "out");
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() +
                                     "' --game --frames-every 10 --script '" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // Twenty story pages, then the chosen branch's page, then the end.
    EXPECT_NE(run.out.find("page 1 q47_start:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[灯里] [「……やっぱり、ここにいたんだね」]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ended after 21 pages"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
    // The branch's page shows its background (1) and its text window.
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng((dir / "out/page-0021.png").string(), frame, w, h));
    const std::vector<uint32_t> bg = KestDemoBackground(1);
    EXPECT_EQ(frame[100 * 800 + 400] & 0xFFFFFFu, bg[100 * 800 + 400] & 0xFFFFFFu);
    EXPECT_NE(frame[500 * 800 + 400] & 0xFFFFFFu, bg[500 * 800 + 400] & 0xFFFFFFu);
    // Some frame shows the three entries over background 2 at their rows (150, 210, 270).
    const std::vector<uint32_t> bg2 = KestDemoBackground(2);
    bool menuShown = false;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        if (entry.path().filename().string().rfind("frame-", 0) != 0) continue;
        if (!kp::ReadPng(entry.path().string(), frame, w, h)) continue;
        bool all = true;
        for (const int32_t y : {174, 234, 294}) {
            const size_t at = static_cast<size_t>(y) * 800 + 600;
            all = all && (frame[at] & 0xFFFFFFu) != (bg2[at] & 0xFFFFFFu);
        }
        // Between the entries (a 12 px gap) the background shows.
        const size_t gap = static_cast<size_t>(204) * 800 + 600;
        menuShown = menuShown || (all && (frame[gap] & 0xFFFFFFu) == (bg2[gap] & 0xFFFFFFu));
    }
    EXPECT_TRUE(menuShown);
}

}  // namespace
