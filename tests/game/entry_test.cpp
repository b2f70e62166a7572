// The program's entry, as runs of the real program on generated game folders: the single
// instance, the settings program, the settings file after a run.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "game_fixture.h"
#include "platform/process.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Every file below the folder with its size.
std::map<std::string, uintmax_t> Listing(const fs::path& folder) {
    std::map<std::string, uintmax_t> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        out[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? e.file_size() : 0;
    }
    return out;
}

// A second copy leaves before it reads or writes anything, saying so on standard error: with
// status 1 where nothing else would show it (headless, or a backend that would be refused),
// with 0 when it was started for a window (the lock is checked before any backend starts).
TEST(Entry, AHeldLockEndsTheSecondCopyWithOneLine) {
    const struct {
        const char* name;
        std::string env;
        int status;
    } cases[] = {
        {"headless with a script", "KEST_SCRIPT=/nonexistent/script.txt", 1},
        {"an unknown backend", "KEST_PLATFORM=bogus", 1},
        {"a window", "KEST_PLATFORM=sdl", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        OwnRuntimeDir(dir);
        kp::NamedLock* lock = kp::AcquireNamedLock("DRAVIN_APP");
        ASSERT_NE(lock, nullptr);
        const auto before = Listing(GameDir(dir));
        const GameRun run = RunGame(dir, c.env);
        kp::ReleaseNamedLock(lock);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "halvenne: another copy of the game is running (it holds the lock \"DRAVIN_APP\"); this one leaves\n");
        EXPECT_EQ(Listing(GameDir(dir)), before);
    }
}

TEST(Entry, TheSettingsProgramRunsOnlyWithoutGameIni) {
    const struct {
        bool gameIni;
        bool stub;
        bool stubRuns;
    } cases[] = {{true, true, false}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        const fs::path game = GameDir(dir);
        if (!c.gameIni) fs::remove(game / "game.ini");
        if (c.stub) {
            // Writes "game.ini" as the settings program would, and leaves a mark.
            kest_test::WriteFile(game / "config.exe", "#!/bin/sh\nprintf '[GAME]\\nrank=1\\n' > game.ini\necho ran > stub-ran\n");
            fs::permissions(game / "config.exe", fs::perms::owner_all);
        }
        const GameRun run = RunGame(dir, ClosingAt(dir));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fs::exists(game / "stub-ran"), c.stubRuns) << c.gameIni << c.stub;
        EXPECT_EQ(fs::exists(game / "game.ini"), c.gameIni || c.stub);
        EXPECT_NE(run.err.find("messagebox: "), std::string::npos) << "the game went on to its window and close box";
    }
}

TEST(Entry, ARunRewritesOnlyThePositionAndScreenOfTheSettingsFile) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    const fs::path cfg = GameDir(dir) / "config.cfg";
    // Without the two keys the frame writes: they come back, every other line stays.
    std::string before = kest_test::ReadFile(cfg);
    for (const char* key : {"pos=0,0\n", "screen=window\n"}) before.erase(before.find(key), std::string(key).size());
    kest_test::WriteFile(cfg, before);
    ASSERT_EQ(RunGame(dir, ClosingAt(dir)).status, 0);
    const std::string after = kest_test::ReadFile(cfg);
    std::istringstream lines(before);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(after.find(line + "\n"), std::string::npos) << line;
    EXPECT_NE(after.find("\npos="), std::string::npos);
    EXPECT_NE(after.find("\nscreen=window\n"), std::string::npos);
}

}  // namespace
