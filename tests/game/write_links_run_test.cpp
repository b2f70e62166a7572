// The game's own files written as the saves are, end to end on the real program: a symbolic or
// a hard link in place of "log_system.txt", "log_device.txt" or the check's "debug.txt" is
// replaced by the game's new file and its target keeps every byte; a quick save cut by the
// file-size limit fails like one on a full disk (the program goes on, the failure is logged, the
// older save stays whole and no temporary file is left).
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(WriteLinksRun, LinksInPlaceOfTheLogsAndTheReportAreReplaced) {
    enum class Link { Symbolic, Hard };
    // The developer mode's check takes the place of the first title choice: it writes
    // "debug.txt" and logs its code; clicks move the check's summary on, then the title closes.
    std::string script = "3000 move 400 300\n";
    for (int32_t t = 3500; t < 30000; t += 2500) script += std::to_string(t) + " button left down\n" + std::to_string(t + 50) + " button left up\n";
    script += "31000 answer ok\n31000 close\n";
    for (const Link kind : {Link::Symbolic, Link::Hard}) {
        SCOPED_TRACE(kind == Link::Symbolic ? "symbolic links" : "hard links");
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        kest_test::WriteFile(dir / "script.txt", script);
        const fs::path game = GameDir(dir);
        // The accelerated renderer writes its start-up to the device log.
        SetIniValue(game / "config.cfg", "use_d3d", "true");
        const char* names[] = {"log_system.txt", "log_device.txt", "debug.txt"};
        for (const char* name : names) {
            const fs::path target = dir / "outside" / name;
            kest_test::WriteFile(target, std::string("someone else's ") + name);
            if (kind == Link::Symbolic) {
                fs::create_symlink(target, game / name);
            } else {
                fs::create_hard_link(target, game / name);
            }
        }
        const GameRun run = RunGame(dir, "KEST_DEVMODE=check KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        EXPECT_EQ(run.status, 0) << run.err.substr(0, 4000);
        for (const char* name : names) {
            EXPECT_EQ(kest_test::ReadFile(dir / "outside" / name), std::string("someone else's ") + name) << name << " was written through";
            struct stat st;
            ASSERT_EQ(lstat((game / name).c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            EXPECT_EQ(st.st_nlink, 1u) << name;
            EXPECT_EQ(TemporariesBeside(game / name), std::vector<std::string>{}) << name;
        }
        EXPECT_NE(kest_test::ReadFile(game / "log_system.txt").find("developer mode check: code 12"), std::string::npos);
        EXPECT_FALSE(kest_test::ReadFile(game / "debug.txt").empty());
    }
}

// The toolbar's quick save, once without a limit and once more under a file-size limit below the
// save's size: the second run goes on to its end, logs the failure (the notice's line), and the
// first save stays as it was, with no temporary file beside it.
TEST(WriteLinksRun, AQuickSaveCutByTheFileSizeLimitKeepsTheOlderSave) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    const std::string body = "3000 move 400 300\n" + ClickBarButton(4000, 6) + "4950 move 400 300\n8000 answer ok\n8000 close\n";
    kest_test::WriteFile(dir / "script.txt", FromNewGame(body));
    const std::string env = "KEST_SCRIPT='" + (dir / "script.txt").string() + "'";
    const GameRun first = RunGame(dir, env);
    ASSERT_EQ(first.status, 0) << first.err.substr(0, 4000);
    const std::string saved = kest_test::ReadFile(game / "save/quick.sav");
    ASSERT_GT(saved.size(), 1024u);

    GameRun cut{};
    {
        kest_test::FileSizeLimit limit(saved.size() / 2);
        cut = RunGame(dir, env);
    }
    EXPECT_EQ(cut.status, 0) << cut.err.substr(0, 4000);
    EXPECT_EQ(kest_test::ReadFile(game / "save/quick.sav"), saved);
    EXPECT_EQ(TemporariesBeside(game / "save/quick.sav"), std::vector<std::string>{});
    EXPECT_NE(kest_test::ReadFile(game / "log_system.txt").find("quick save: cannot write save/quick.sav"), std::string::npos)
        << kest_test::ReadFile(game / "log_system.txt");
}

}  // namespace
