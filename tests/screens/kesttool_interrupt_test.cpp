// `kesttool game saveload --mode save --keep-saves` interrupted while it writes a save into the
// game folder: a preloaded library (tests/platform/modules/cut_save.cpp) raises SIGTERM at the
// first flush of the save's temporary file, so the signal comes during the write every time.
// The tool ends by the signal, the folder holds no temporary file and every save is as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/screens/save_fixture.h"
#include "tools/common/demo_save.h"

using namespace save_test;

namespace {

constexpr int64_t kSavedAt = 1204708020;  // 2008-03-05 09:07:00 UTC

// Every file under `folder` by its relative name, with its bytes.
std::map<std::string, std::string> SaveFolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = kest_test::ReadFile(entry.path());
    }
    return files;
}

using KesttoolSaveInterruptTest = SaveTest;

TEST_F(KesttoolSaveInterruptTest, ASaveCutByAnInterruptLeavesNoTemporaryFile) {
    Write({Slot(1, kSavedAt, "Chapter one"), Slot(3, kSavedAt, "Chapter two")});
    // The tool starts its own game on the folder.
    director->Term();
    director.release();
    game.reset();
    const std::filesystem::path saves = Host("save");
    const std::map<std::string, std::string> before = SaveFolderFiles(saves);
    ASSERT_EQ(before.count("data001.sav"), 1u);

    // Slot 1 saved over, the question answered yes.
    const std::string script = "1500 move " + std::to_string(kDemoSaveList.left + 100) + " " +
                               std::to_string(kDemoSaveList.top + 45) + "\n+30 button left down\n+50 button left up\n" +
                               "+500 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n" +
                               "+1500 key escape down\n+40 key escape up\n";
    kest_test::WriteFile(dir / "input.txt", script);
    const std::string preload = std::string(KEST_BUILD_DIR) + "/test-modules/libkest_test_cut_save.so";
    ASSERT_TRUE(std::filesystem::exists(preload));
    // A sanitized tool accepts a preloaded library that is not its runtime.
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir,
                            "game saveload '" + game_test::GameDir(dir).string() + "' --mode save --script '" +
                                (dir / "input.txt").string() + "' --keep-saves",
                            "TZ=UTC LD_PRELOAD='" + preload + "' ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"");
    EXPECT_NE(run.status, 0) << run.out << run.err;
    // The write was cut: no line says the save went through.
    EXPECT_EQ(run.out.find(" ok history"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("yesno "), std::string::npos) << run.out;
    const std::map<std::string, std::string> after = SaveFolderFiles(saves);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : after) {
        names.push_back(name);
        EXPECT_TRUE(before.count(name) == 1 && before.at(name) == bytes) << name << " changed";
    }
    std::vector<std::string> namesBefore;
    for (const auto& [name, bytes] : before) namesBefore.push_back(name);
    EXPECT_EQ(names, namesBefore);
}

}  // namespace
