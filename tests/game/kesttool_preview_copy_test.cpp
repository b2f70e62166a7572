// kesttool's previews run on a copy of the game folder's saves that holds what the game reads of
// them: the saves and the global data ("*.sav" in the save folders) and "game.ini", copied with
// their holes kept; a file the game would refuse by its size is linked, not copied, and a file
// the game never reads is left out. A 3 GiB slot file made of holes (grown by truncation, as a
// disk tool or a broken copy leaves one) then costs the copy nothing, and the load screen's
// preview lists it as the empty slot the game shows.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_fixture.h"
#include "kesttool_preview_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace preview_copy_test {

constexpr uintmax_t kHoles = uintmax_t{3} << 30;
constexpr uintmax_t kSparse = uintmax_t{8} << 20;

// The bytes the files under `folder` take on the disk (a link counted as itself).
uintmax_t Allocated(const fs::path& folder) {
    uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) == 0) bytes += static_cast<uintmax_t>(st.st_blocks) * 512u;
    }
    return bytes;
}

// The game folder's saves: slot 6 a 3 GiB file of holes, slot 1 an 8 MiB file with data at
// both ends only, a note the game never reads, and a "history" save.
void SpoilSaves(const fs::path& game) {
    fs::create_directories(game / "save");
    fs::create_directories(game / "savestream");
    kest_test::WriteFile(game / "save/data006.sav", "");
    fs::resize_file(game / "save/data006.sav", kHoles);
    {
        std::ofstream sparse(game / "save/data001.sav", std::ios::binary);
        sparse << "head";
        sparse.seekp(static_cast<std::streamoff>(kSparse - 4));
        sparse << "tail";
    }
    kest_test::WriteFile(game / "save/readme.txt", "notes");
    kest_test::WriteFile(game / "savestream/ss200805061530420.SAV", "history");
}

TEST(KesttoolPreviewCopy, TakesWhatTheGameReadsWithItsHoles) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    SpoilSaves(game);
    fs::create_directories(dir / "tmp");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string kept = oldTmp != nullptr ? oldTmp : "";
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    {
        KestGameSetup setup(game.string());
        setup.SetSaves(KestGameSetup::Saves::kCopy);
        std::string error;
        ASSERT_TRUE(setup.Prepare(error)) << error;
        fs::path copy;
        for (const auto& e : fs::directory_iterator(dir / "tmp")) copy = e.path();
        ASSERT_FALSE(copy.empty());
        EXPECT_LT(Allocated(copy), uintmax_t{1} << 20) << "holes stay holes; the 3 GiB file is not copied";
        EXPECT_TRUE(fs::is_symlink(copy / "save/data006.sav"));
        EXPECT_EQ(fs::file_size(copy / "save/data006.sav"), kHoles) << "read through the link, as the original";
        EXPECT_FALSE(fs::is_symlink(copy / "save/data001.sav"));
        EXPECT_TRUE(kest_test::ReadFile(copy / "save/data001.sav") == kest_test::ReadFile(game / "save/data001.sav"));
        EXPECT_FALSE(fs::exists(copy / "save/readme.txt")) << "the game never reads it";
        EXPECT_EQ(kest_test::ReadFile(copy / "savestream/ss200805061530420.SAV"), "history");
        EXPECT_EQ(kest_test::ReadFile(copy / "game.ini"), kest_test::ReadFile(game / "game.ini"));
    }
    if (oldTmp != nullptr) {
        setenv("TMPDIR", kept.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_EQ(fs::file_size(game / "save/data006.sav"), kHoles);
}

// The load screen's preview on that folder: the 3 GiB slot is listed empty, as the game lists
// it, and the run ends by itself leaving the folder's saves and no copy behind.
TEST(KesttoolPreviewCopy, TheLoadPreviewListsTheHugeSlotEmpty) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    SpoilSaves(game);
    kest_test::WriteFile(dir / "idle.txt", "100 move 400 300\n");
    const kest_test::ToolRun run =
        preview_fixture::RunTool(dir, preview_fixture::Fill("game saveload {g} --mode load --script {d}/idle.txt", dir));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" number 6 save/data006.sav empty "), std::string::npos) << run.out;
    EXPECT_EQ(fs::file_size(game / "save/data006.sav"), kHoles);
    EXPECT_EQ(kest_test::ReadFile(game / "save/readme.txt"), "notes");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

}  // namespace preview_copy_test
