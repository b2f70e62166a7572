// kesttool on a game folder without module/: the modules built beside the tool are used and
// named in one line, or, with none beside it, the tool refuses naming the missing file and where
// to copy it from. A module cut short is named, never a crash. `kesttool demo` without modules beside it says in its last line what the
// folder still needs.
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game_test::GameDir;

// A kesttool with no modules beside it: the build's program, linked (or copied) into the
// test's folder.
fs::path LoneKesttool(const kest_test::TempDir& dir) {
    const fs::path tool = dir / "lone" / "bin" / "kesttool";
    fs::create_directories(tool.parent_path());
    std::error_code ec;
    fs::create_hard_link(fs::path(KEST_BIN_DIR) / "kesttool", tool, ec);
    if (ec) fs::copy_file(fs::path(KEST_BIN_DIR) / "kesttool", tool);
    return tool;
}

kest_test::ToolRun RunTool(const kest_test::TempDir& dir, const fs::path& tool, const std::string& args,
                           const std::string& env = "") {
    const std::string out = (dir / "tool-out.txt").string();
    const std::string err = (dir / "tool-err.txt").string();
    const std::string command = env + " '" + tool.string() + "' " + args + " > '" + out + "' 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kest_test::ReadFile(out), kest_test::ReadFile(err)};
}

TEST(KesttoolModules, AFolderWithoutModulesUsesTheBuiltOnesOrIsRefused) {
    kest_test::TempDir dir;
    game_test::MakeLayoutFolder(dir, "folders");
    fs::remove_all(GameDir(dir) / "module");
    const std::string game = GameDir(dir).string();
    const std::string built = fs::canonical(fs::path(KEST_GAME_BUILD_DIR) / "module").string();

    const kest_test::ToolRun used = kest_test::Kesttool(dir, "scenario check '" + game + "'");
    EXPECT_EQ(used.status, 0) << used.err;
    EXPECT_NE(used.err.find("kesttool: " + game + ": no module/loader.dll; using the modules built beside kesttool in " +
                            built + "\n"),
              std::string::npos)
        << used.err;
    EXPECT_FALSE(fs::exists(GameDir(dir) / "module")) << "the game folder is left as it was";

    const kest_test::ToolRun refused = RunTool(dir, LoneKesttool(dir), "scenario check '" + game + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "kesttool: the check did not run: " + game +
                  ": no module/loader.dll (copy the build's game/module/ into the game folder as module/)\n");
}

// Runs each command that loads the modules on the game folder, as a damaged or wrong module
// should stop it: its fatal box and status 1. Returns the system log each command left.
std::vector<std::string> RunModuleLoadersExpectingTheirFatalBox(const kest_test::TempDir& dir) {
    std::vector<std::string> logs;
    const std::string game = "'" + GameDir(dir).string() + "'";
    const std::string out = " '" + (dir / "out").string() + "'";
    // The trace and both plays decide by the game's own start too: they load the modules the
    // folder holds and ask of them what the game asks.
    for (const std::string command : {"scenario check " + game, "game title " + game, "scenario trace " + game,
                                      "scenario play " + game + out + " --auto",
                                      "scenario play " + game + out + " --game --auto"}) {
        SCOPED_TRACE(command);
        fs::remove(GameDir(dir) / "log_system.txt");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, command);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("必要モジュールの呼び出しに失敗しました(3)"), std::string::npos) << run.err;
        logs.push_back(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    }
    return logs;
}

// A module cut short is named by every command that loads the modules, as the game names it: the
// fatal box, status 1 and the line in the system log, never a crash by a signal.
TEST(KesttoolModules, AModuleCutShortIsNamedNotACrash) {
    kest_test::TempDir dir;
    game_test::MakeLayoutFolder(dir, "folders");
    const fs::path loader = GameDir(dir) / "module/loader.dll";
    const std::string whole = kest_test::ReadFile(loader);
    kest_test::WriteFile(loader, whole.substr(0, whole.size() / 2));
    for (const std::string& log : RunModuleLoadersExpectingTheirFatalBox(dir)) {
        // Whichever part of the file the half leaves out first.
        const std::string line = "module \"./module/loader.dll\" cannot be loaded: it is not a loadable shared object (its ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.find("reaches past the file's end at " + std::to_string(whole.size() / 2) + " bytes)\n", at),
                  std::string::npos)
            << log;
    }
}

// A module that loads but is another module (the cipher module copied over the loader) is
// refused by every command that loads the modules as the game refuses it: its fatal box, the
// line naming what it lacks, status 1.
TEST(KesttoolModules, AModuleThatIsAnotherModuleIsRefused) {
    kest_test::TempDir dir;
    game_test::MakeLayoutFolder(dir, "folders");
    fs::copy_file(GameDir(dir) / "module/secure.dll", GameDir(dir) / "module/loader.dll",
                  fs::copy_options::overwrite_existing);
    for (const std::string& log : RunModuleLoadersExpectingTheirFatalBox(dir)) {
        EXPECT_NE(log.find("module \"./module/loader.dll\" cannot be loaded: it loads, but it is not the picture "
                           "loader module: it gives no .pgx loader, .bmp loader, .jpg loader, .png loader\n"),
                  std::string::npos)
            << log;
    }
}

// (A demo written by the build's kesttool gets the modules: tests/game/kesttool_demo_test.cpp.)
TEST(KesttoolModules, ADemoWithoutModulesBesideTheToolSaysWhatTheFolderNeeds) {
    kest_test::TempDir dir;
    // The cipher module for the demo's sealed files comes from the build's game folder, named by
    // KEST_GAME_DIR.
    const fs::path other = dir / "other";
    const kest_test::ToolRun lone = RunTool(dir, LoneKesttool(dir), "demo '" + other.string() + "'",
                                            "KEST_GAME_DIR='" + std::string(KEST_GAME_BUILD_DIR) + "'");
    ASSERT_EQ(lone.status, 0) << lone.err;
    EXPECT_FALSE(fs::exists(other / "module"));
    EXPECT_EQ(lone.out.substr(lone.out.rfind('\n', lone.out.size() - 2) + 1),
              other.string() + ": to run it, copy module/loader.dll and module/secure.dll from the build's game/module/\n");
}

}  // namespace
