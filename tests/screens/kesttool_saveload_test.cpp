// `kesttool game saveload` end to end on a demo folder with save files: the event lines of a
// load and of a save, and the file the save wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/screens/save_fixture.h"
#include "tools/common/demo_save.h"

using namespace save_test;

namespace {

constexpr int64_t kMar5 = 1204708020;  // 2008-03-05 09:07:00 UTC

class KesttoolSaveLoadTest : public SaveTest {
protected:
    kest_test::ToolRun Run(const std::string& mode, const std::string& script) {
        kest_test::WriteFile(dir / "input.txt", script);
        return kest_test::Kesttool(dir,
                                   "game saveload '" + game_test::GameDir(dir).string() + "' --mode " + mode +
                                       " --script '" + (dir / "input.txt").string() + "' --keep-saves",
                                   "TZ=UTC");
    }
    // The line's text after its time.
    static bool Has(const std::string& out, const std::string& event) {
        return out.find(" " + event + "\n") != std::string::npos;
    }
};

TEST_F(KesttoolSaveLoadTest, PrintsTheScreensEventsForALoadAndASave) {
    Write({Slot(3, kMar5, "Chapter one")});
    // The tool starts its own game on the folder.
    director->Term();
    director.release();
    game.reset();
    // Slot 3 is the first slot of the second row.
    const int x = kDemoSaveList.left + 100, y = kDemoSaveList.top + kDemoSaveCellH + 45;
    const std::string click = "1500 move " + std::to_string(x) + " " + std::to_string(y) +
                              "\n+30 button left down\n+50 button left up\n";
    const std::string yes = "+500 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n";
    kest_test::ToolRun run = Run("load", click + yes);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "page 0 of 7")) << run.out;
    EXPECT_TRUE(Has(run.out, "entry 0 2 number 3 save/data003.sav exists date \"3 月05日09時07分\" title 11 bytes font F16"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "entry 0 0 number 1 save/data001.sav empty date \"\" title 0 bytes font F16")) << run.out;
    EXPECT_TRUE(Has(run.out, "yesno ロードしてもよろしいですか？ -> yes")) << run.out;
    EXPECT_TRUE(Has(run.out, "result false stream save/data003.sav")) << run.out;

    // Save mode: five pages; slot 1 saved with the history copy; Escape ends the visit.
    const std::string click1 = "1500 move " + std::to_string(kDemoSaveList.left + 100) + " " +
                               std::to_string(kDemoSaveList.top + 45) + "\n+30 button left down\n+50 button left up\n";
    run = Run("save", click1 + yes + "+1500 key escape down\n+40 key escape up\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "page 0 of 5")) << run.out;
    EXPECT_TRUE(Has(run.out, "yesno セーブしてもよろしいですか？ -> yes")) << run.out;
    EXPECT_TRUE(Has(run.out, "save save/data001.sav ok history yes")) << run.out;
    EXPECT_TRUE(Has(run.out, "result true")) << run.out;
    EXPECT_TRUE(std::filesystem::exists(Host("save/data001.sav")));
    const kest_test::ToolRun info = kest_test::Kesttool(dir, "save info '" + Host("save/data001.sav").string() + "'");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("SaveData"), std::string::npos) << info.out;
}

}  // namespace
