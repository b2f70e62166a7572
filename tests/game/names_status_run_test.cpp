// What a player's report can name when the game cannot use a file of its folder: a module
// file (one cut short included) or folder, an alias of "config.cfg" or an add-on that nothing
// can be read through, each named once in "log_system.txt" with its cause, beside the message
// boxes that stay as they are; and the exit status of a run that ends because the scripts could not be loaded. Each
// case breaks one thing in a copy of the demo folder and runs the real program headless.
#include <sys/stat.h>

#include <functional>

#include "game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace names_status_run_test {
namespace {

// The times `part` occurs in `text`.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void MakeFifo(const fs::path& path) {
    fs::remove_all(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

TEST(NamesAndStatusRun, EachUnusableFileIsNamedOnceAndAFailedStartFailsTheStatus) {
    constexpr int kFatal = 255;   // the fatal box ends the process with -1
    constexpr int kNonZero = -2;  // any failing status
    const struct {
        const char* name;
        std::function<void(const fs::path& game, const fs::path& outside)> make;
        const char* line;  // in the system log, exactly once
        int status;
        const char* box;  // a message box the run shows (nullptr: not checked)
    } cases[] = {
        {"an empty loader module",
         [](const fs::path& game, const fs::path&) { kest_test::WriteFile(game / "module/loader.dll", ""); },
         "module \"./module/loader.dll\" cannot be loaded: it is not a loadable shared object", kFatal,
         "必要モジュールの呼び出しに失敗しました(3)"},
        {"a pipe in place of the cipher module",
         [](const fs::path& game, const fs::path&) { MakeFifo(game / "module/secure.dll"); },
         "module \"./module/secure.dll\" cannot be loaded: it is not a regular file (a pipe or device)", kFatal,
         "必要モジュールの呼び出しに失敗しました(7)"},
        {"a cipher module cut to half its size",
         [](const fs::path& game, const fs::path&) {
             const std::string whole = kest_test::ReadFile(game / "module/secure.dll");
             kest_test::WriteFile(game / "module/secure.dll", whole.substr(0, whole.size() / 2));
         },
         // Refused by its headers (whichever part the half leaves out first), not by the loader.
         "module \"./module/secure.dll\" cannot be loaded: it is not a loadable shared object (its ", kFatal,
         "必要モジュールの呼び出しに失敗しました(7)"},
        {"a module folder that is a link out of the game folder",
         [](const fs::path& game, const fs::path& outside) {
             fs::rename(game / "module", outside / "module");
             fs::create_directory_symlink(outside / "module", game / "module");
         },
         "module \"./module/loader.dll\" cannot be loaded: it lies outside the game folder", kFatal,
         "必要モジュールの呼び出しに失敗しました(3)"},
        {"a module folder named outside the game folder",
         [](const fs::path& game, const fs::path&) { SetIniValue(game / "config.cfg", "module", "../module/"); },
         "module \"../module/loader.dll\" cannot be loaded: its folder leaves the game folder", kFatal, nullptr},
        {"the picture alias naming a pipe",
         [](const fs::path& game, const fs::path&) {
             MakeFifo(game / "data/pic.arc");
             SetIniValue(game / "config.cfg", "pic", "data/pic.arc");
         },
         "alias \"pic\" to \"data/pic.arc\" is refused: \"data/pic.arc\" is a pipe or device, neither an archive nor "
         "a folder",
         0, nullptr},
        {"the sound alias naming a device",
         [](const fs::path& game, const fs::path&) {
             fs::create_symlink("/dev/null", game / "data/se.arc");
             SetIniValue(game / "config.cfg", "se", "data/se.arc");
         },
         "alias \"se\" to \"data/se.arc/\" is refused: \"data/se.arc\" is a pipe or device", 0, nullptr},
        {"the picture alias leaving the game folder",
         [](const fs::path& game, const fs::path&) { SetIniValue(game / "config.cfg", "pic", "../data/pic"); },
         "alias \"pic\" to \"../data/pic\" is refused: its path leaves the game folder", 0, nullptr},
        {"an add-on whose alias member is a folder",
         [](const fs::path& game, const fs::path&) {
             fs::remove_all(game / "data/add/alias");
             fs::create_directories(game / "data/add/alias");
         },
         "add-on \"data/add\" is left out: it has no readable \"alias\" member", 0, nullptr},
        {"an add-on that is a pipe",
         [](const fs::path& game, const fs::path&) {
             MakeFifo(game / "data/add.arc");
             SetIniValue(game / "config.cfg", "add", "data/add.arc");
         },
         "add-on \"data/add.arc\" is left out: it is a pipe or device", 0, nullptr},
        {"an add-on leaving the game folder",
         [](const fs::path& game, const fs::path&) { SetIniValue(game / "config.cfg", "add", "../data/add"); },
         "add-on \"../data/add\" is left out: its name leaves the game folder", 0, nullptr},
        {"an add-on alias leaving the game folder",
         [](const fs::path& game, const fs::path&) { kest_test::WriteFile(game / "data/add/alias", "../pic\r\n"); },
         "alias \"../pic\" to \"data/add\" is refused: its name leaves the game folder or is malformed; nothing is "
         "read through it",
         0, nullptr},
        {"an absolute add-on alias",
         [](const fs::path& game, const fs::path&) { kest_test::WriteFile(game / "data/add/alias", "\\pic"); },
         "alias \"/pic\" to \"data/add\" is refused: its name is absolute", 0, nullptr},
        {"an empty project table",
         [](const fs::path& game, const fs::path&) { kest_test::WriteFile(game / "data/scenario/_project.csv", ""); },
         "scenario/_project.csv: a required column is missing", kNonZero, "列定義が異常です（pj table)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        fs::create_directories(dir / "outside");
        c.make(GameDir(dir), dir / "outside");
        if (::testing::Test::HasFatalFailure()) return;
        // A run that reaches the title is closed there.
        kest_test::WriteFile(dir / "script.txt", "8000 answer ok\n8000 close\n");
        const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        if (c.status == kNonZero) {
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.status, -1) << "the program did not exit";
        } else {
            EXPECT_EQ(run.status, c.status);
        }
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(Count(log, c.line), 1u) << log;
        // Message boxes go to standard error in UTF-8.
        if (c.box != nullptr) {
            EXPECT_NE(run.err.find(c.box), std::string::npos) << run.err;
        }
    }
}

}  // namespace
}  // namespace names_status_run_test
