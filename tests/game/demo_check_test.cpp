// The demo game through its own script checker in both layouts: every file a table names exists
// (standing pictures included), no table entry goes unused, the stage label checks, and the
// check is clean (its only findings are about the game's own words). Its standing pictures read
// back with every cloth and face, the enlarged forms too.
#include <filesystem>
#include <sstream>
#include <string>

#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game_test::GameDir;

// The file sections (every file a table names exists, no table entry unused) are clean, and
// the stage label's script has no finding of its own. The script section lists the game's own
// commands, which the checker does not know: the closing line counts them apart, and the check
// ends with status 0.
TEST(DemoCheck, FileSectionsAndTheStageLabelAreCleanInBothLayouts) {
    for (const std::string layout : {"folders", "archives"}) {
        kest_test::TempDir dir;
        game_test::MakeLayoutFolder(dir, layout);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario check '" + GameDir(dir).string() + "'");
        EXPECT_EQ(run.status, 0) << layout << "\n" << run.out << run.err;
        ASSERT_NE(run.out.find("§ファイル存在チェック"), std::string::npos) << layout << "\n" << run.out << run.err;
        const std::string fileChecks = run.out.substr(run.out.find("§ファイル存在チェック"));
        const std::string clean = "§ファイル存在チェック\n\n\n§ファイル未使用チェック\n\n\n\n";
        ASSERT_EQ(fileChecks.substr(0, clean.size()), clean) << layout;
        // "<n> findings (<n> about words the game runs itself, 0 others)", with n > 0.
        const std::string closing = fileChecks.substr(clean.size());
        const size_t space = closing.find(' ');
        ASSERT_NE(space, std::string::npos) << closing;
        const std::string n = closing.substr(0, space);
        EXPECT_NE(n, "0");
        EXPECT_EQ(closing, n + " findings (" + n + " about words the game runs itself, 0 others)\n") << layout;
        // The stage label's only findings are the game's stand zoom commands, unknown to the checker.
        std::istringstream report(run.out);
        int zooms = 0;
        for (std::string line; std::getline(report, line);) {
            if (line.rfind("[q46(", 0) != 0) continue;
            ++zooms;
            EXPECT_NE(line.find("未定義のシーケンスコマンドかも知れません:$st_L_"), std::string::npos) << layout << ": " << line;
        }
        EXPECT_EQ(zooms, 2) << run.out;
        // Every section line of the summary's file checks ends in "OK!".
        const size_t files = run.err.find("ファイル存在チェック\n");
        ASSERT_NE(files, std::string::npos) << run.err;
        std::istringstream summary(run.err.substr(files));
        int sections = 0;
        for (std::string line; std::getline(summary, line);) {
            const size_t dots = line.find("・・・・");
            if (dots == std::string::npos) continue;
            ++sections;
            EXPECT_EQ(line.substr(dots), "・・・・OK!") << layout << ": " << line;
        }
        EXPECT_EQ(sections, 7) << run.err;
    }
}

TEST(DemoCheck, StandingPicturesComposeEveryClothAndFace) {
    kest_test::TempDir dir;
    game_test::MakeLayoutFolder(dir, "folders");
    for (const char* name : {"akari", "l_akari", "minato", "l_minato"}) {
        const std::string stx = (GameDir(dir) / "data/pic/stand" / (std::string(name) + ".stx")).string();
        for (const char* cloth : {"uniform", "casual"}) {
            for (const char* face : {"0", "1", "2"}) {
                const kest_test::ToolRun run =
                    kest_test::Kesttool(dir, "stx png '" + stx + "' '" + (dir / "stand.png").string() + "' --cloth " +
                                                 cloth + " --face " + face,
                                        "KEST_GAME_DIR=" + GameDir(dir).string());
                EXPECT_EQ(run.status, 0) << name << " " << cloth << " " << face << "\n" << run.err;
            }
        }
    }
    // The enlarged form is half as large again, higher on the stage.
    const kest_test::ToolRun info = kest_test::Kesttool(
        dir, "stx info '" + (GameDir(dir) / "data/pic/stand/l_akari.stx").string() + "'",
        "KEST_GAME_DIR=" + GameDir(dir).string());
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("layer body_uniform member body_uniform.png rect 250,60,550,735 size 300x675\n"), std::string::npos) << info.out;
}

}  // namespace
