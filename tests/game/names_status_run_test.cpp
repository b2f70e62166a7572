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

// Replaces every `from` in the file with `to` (bytes: the scripts are code page 932).
void ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = kest_test::ReadFile(file);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    kest_test::WriteFile(file, text);
}

// A start that cannot work says why, in the log and on standard error, each line once: a
// module that loads but is another module ends at its fatal box (255), as a damaged one does;
// a project of which no script loads ends before its title with status 1, whatever the cause
// (the scripts' alias naming nothing, a project table with only its header, the only or the
// first chapter empty or damaged). The new game's first label missing is named at the start,
// and so is a later chapter that does not load, with the chapters after it that the loading
// then leaves out; those runs reach the title (the closing box) and end 0. `kesttool scenario
// check` names the same (the missing label as its own finding).
TEST(NamesAndStatusRun, AStartThatCannotWorkSaysWhy) {
    constexpr int kFatal = 255;
    const std::string scenario = "data/scenario/";
    const struct {
        const char* name;
        std::function<void(const fs::path& game)> make;
        std::vector<std::string> lines;  // in the system log once each, and on standard error
        int status;
        const char* box;  // a message box the run shows (nullptr: not checked)
        std::vector<std::string> checked;  // lines `kesttool scenario check` names on it (none: not run)
        bool toldOnStandardError = true;
    } cases[] = {
        {"the cipher module copied over the loader module",
         [](const fs::path& game) { fs::copy_file(game / "module/secure.dll", game / "module/loader.dll",
                                                  fs::copy_options::overwrite_existing); },
         {"module \"./module/loader.dll\" cannot be loaded: it loads, but it is not the picture loader module: it "
          "gives no .pgx loader, .bmp loader, .jpg loader, .png loader"},
         kFatal, "必要モジュールの呼び出しに失敗しました(3)", {}, false},
        {"the loader module copied over the cipher module",
         [](const fs::path& game) { fs::copy_file(game / "module/loader.dll", game / "module/secure.dll",
                                                  fs::copy_options::overwrite_existing); },
         {"module \"./module/secure.dll\" cannot be loaded: it loads, but it is not the cipher module: it gives no "
          "cipher manager"},
         kFatal, "必要モジュールの呼び出しに失敗しました(7)", {}, false},
        {"the scripts' alias naming a folder that is not there",
         [](const fs::path& game) { SetIniValue(game / "config.cfg", "scenario", "data/scenery"); },
         {"config.cfg: the alias \"scenario\" names \"data/scenery\", which is not there: \"data/scenery\" does not "
          "exist (neither a folder nor an archive); no table or script of the project can be read",
          "the game ends before its title: the scripts and tables could not be loaded (80004005)"},
         1, nullptr,
         {"config.cfg: the alias \"scenario\" names \"data/scenery\", which is not there"}},
        {"another alias naming an archive that is not there",
         [](const fs::path& game) { SetIniValue(game / "config.cfg", "voice", "data/voices.arc"); },
         {"config.cfg: the alias \"voice\" names \"data/voices.arc\", which is not there: \"data/voices.arc\" does not "
          "exist (neither a folder nor an archive); nothing is read through it"},
         0, "終了してもよろしいですか", {}},
        {"a project table with only its header",
         [=](const fs::path& game) { kest_test::WriteFile(game / scenario / "_project.csv", "%filename%,%macro%\r\n"); },
         {"scenario/_project: the project lists no script file"}, 1, nullptr, {}},
        {"the only chapter empty",
         [=](const fs::path& game) {
             kest_test::WriteFile(game / scenario / "_project.csv", "%filename%,%macro%\r\nq47,FALSE\r\n");
             kest_test::WriteFile(game / scenario / "q47.csv", "");
         },
         {"scenario/q47.csv: the header row has no %seq% column",
          "scenario/_project: no listed script file loaded whole (1 listed): there is no script to start"},
         1, "seqは必須です",
         {"scenario/q47.csv: the header row has no %seq% column",
          "scenario/_project: no listed script file loaded whole (1 listed): there is no script to start"}},
        {"the first chapter damaged",
         [=](const fs::path& game) { kest_test::WriteFile(game / scenario / "q47.csv", "%line%,%seq%\r\n\"open\r\n"); },
         {"scenario/q47.csv: the text does not read as a table",
          "scenario/_project: 3 listed script files after \"q47\" are not loaded, since the loading ends at the first "
          "file that fails: q48, q46, q49",
          "scenario/_project: no listed script file loaded whole (4 listed): there is no script to start"},
         1, nullptr, {}},
        {"the new game's first label in no script",
         [=](const fs::path& game) { ReplaceInFile(game / scenario / "q47.csv", "@q47_start", "@q47_begin"); },
         {"scenario/_project: the label \"q47_start\" where a new game starts is defined in no loaded script file"}, 0,
         "終了してもよろしいですか", {"every new game starts at the label \"q47_start\", which no script file has"}},
        {"a later chapter empty",
         [=](const fs::path& game) { kest_test::WriteFile(game / scenario / "q48.csv", ""); },
         {"scenario/q48.csv: the header row has no %seq% column",
          "scenario/_project: 2 listed script files after \"q48\" are not loaded, since the loading ends at the first "
          "file that fails: q46, q49"},
         0, "終了してもよろしいですか", {}, false},
        {"a label defined twice",
         [=](const fs::path& game) { fs::copy_file(game / scenario / "q47.csv", game / scenario / "q46.csv",
                                                   fs::copy_options::overwrite_existing); },
         {"scenario/q46.csv(1): a label of this name is loaded already (line 2), first at scenario/q47.csv(1) (line 2)",
          "scenario/_project: 1 listed script file after \"q46\" is not loaded, since the loading ends at the first "
          "file that fails: q49"},
         0, "終了してもよろしいですか", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        c.make(GameDir(dir));
        kest_test::WriteFile(dir / "script.txt", "8000 answer ok\n8000 close\n");
        const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        for (const std::string& line : c.lines) {
            EXPECT_EQ(Count(log, line), 1u) << line << "\n" << log;
            // Also on standard error: what ends the start, and the start's own faults (a start
            // that goes on leaves a later chapter's to the log; a bad module's run ends at its box).
            if (c.toldOnStandardError) {
                EXPECT_EQ(Count(run.err, "halvenne: " + line), 1u) << line << "\n" << run.err;
            }
        }
        if (c.box != nullptr) {
            EXPECT_NE(run.err.find(c.box), std::string::npos) << run.err;
        }
        // A start that fails shows no title, so nothing asks to close it; one without a script
        // ends before the reads of variables no table declares, whose boxes would not say why.
        if (c.status != 0) {
            EXPECT_EQ(run.err.find("終了してもよろしいですか"), std::string::npos) << run.err;
        }
        if (c.status == 1) {
            EXPECT_EQ(run.err.find("定義されていない変数"), std::string::npos) << run.err;
        }
        if (c.checked.empty()) continue;
        const kest_test::ToolRun check = kest_test::Kesttool(dir, "scenario check '" + GameDir(dir).string() + "'");
        EXPECT_EQ(check.status, 1) << check.err;
        for (const std::string& line : c.checked) {
            EXPECT_NE((check.out + check.err).find(line), std::string::npos) << line << "\n" << check.out << check.err;
        }
    }
}

}  // namespace
}  // namespace names_status_run_test
