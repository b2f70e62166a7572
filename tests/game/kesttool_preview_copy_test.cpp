// kesttool's previews run on a copy of the game folder's saves that holds what the game reads of
// them: the saves and the global data ("*.sav" in the save folders) and "game.ini", copied with
// their holes and their times kept (the load screen shows a save's date); a file the game would
// refuse by its size is linked, not copied, and a file the game never reads is left out. A 3 GiB
// slot file made of holes (grown by truncation, as a disk tool or a broken copy leaves one) then
// costs the copy nothing, and the load screen's preview lists it as the empty slot the game
// shows. The game folder's log, which a preview writes as the game would, names no file that
// only the copy holds.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_fixture.h"
#include "kesttool_preview_fixture.h"
#include "tools/common/demo_save.h"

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

// Dates the file `path` at the local time given.
void SetLocalTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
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
    SetLocalTime(game / "save/data001.sav", 2020, 3, 4, 12, 0);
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
        EXPECT_TRUE(fs::last_write_time(copy / "save/data001.sav") == fs::last_write_time(game / "save/data001.sav"));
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

// The load screen's preview shows a save's own date, as the game does, with or without
// --keep-saves: the copy of the save keeps its modification time.
TEST(KesttoolPreviewCopy, TheLoadPreviewShowsASavesOwnDate) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    // Slot 1 saved on the save screen, the question answered yes, kept in the folder.
    kest_test::WriteFile(dir / "save.txt", "1500 move " + std::to_string(kDemoSaveList.left + 100) + " " +
                                               std::to_string(kDemoSaveList.top + 45) +
                                               "\n+30 button left down\n+50 button left up\n"
                                               "+500 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n"
                                               "+1500 key escape down\n+40 key escape up\n");
    kest_test::ToolRun run =
        preview_fixture::RunTool(dir, preview_fixture::Fill("game saveload {g} --mode save --script {d}/save.txt --keep-saves", dir));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(game / "save/data001.sav")) << run.out;
    SetLocalTime(game / "save/data001.sav", 2020, 3, 4, 12, 0);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "idle.txt", "100 move 400 300\n");
    for (const char* keep : {"", " --keep-saves"}) {
        SCOPED_TRACE(keep);
        run = preview_fixture::RunTool(dir, preview_fixture::Fill("game saveload {g} --mode load --script {d}/idle.txt", dir) + keep);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(" number 1 save/data001.sav exists date \"3 月04日12時00分\" "), std::string::npos) << run.out;
    }
}

// A preview on a folder whose global data is damaged sets its copy aside as the game does, but
// the folder's log, which the preview writes, names no file only the copy holds (one past any
// save's bound is linked into the copy, not copied: the link is set aside), and no size but the
// file's own (random bytes declare any plain size: they are damage, not a large image); the
// folder's own file stays as it was.
TEST(KesttoolPreviewCopy, TheFoldersLogNamesNoFileOnlyTheCopyHolds) {
    // 980 bytes of the program's own generator, whose header declares 3351758791 bytes of
    // contents whatever the order of its bytes.
    std::string random(980, '\0');
    uint32_t state = 1;
    for (char& c : random) {
        state = state * 214013u + 2531011u;
        c = static_cast<char>((state >> 16) & 0xFF);
    }
    random.replace(4, 12, 12, '\xC7');
    const struct {
        const char* name;
        std::string bytes;
        uintmax_t sparseTo;  // the file then made this long (sparse), when not 0
        std::string cause;
    } cases[] = {
        {"a few damaged bytes", "damaged", 0, "it does not unseal (cut or damaged)"},
        {"980 random bytes", random, 0, "it does not unseal (cut or damaged)"},
        {"one byte past any save's bound", "", (uintmax_t{256} << 20) + 1, "it does not unseal (cut or damaged)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeToolDemoFolder(dir);
        if (HasFatalFailure()) return;
        const fs::path game = GameDir(dir);
        fs::create_directories(game / "save");
        kest_test::WriteFile(game / "save/data0000.sav", c.bytes);
        if (c.sparseTo != 0) fs::resize_file(game / "save/data0000.sav", c.sparseTo);
        kest_test::WriteFile(dir / "close.txt", "2000 close\n");
        const kest_test::ToolRun run =
            preview_fixture::RunTool(dir, preview_fixture::Fill("game title {g} --script {d}/close.txt", dir));
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string log = kest_test::ReadFile(game / "log_system.txt");
        EXPECT_NE(log.find("global save data: save/data0000.sav could not be read (" + c.cause + "); "), std::string::npos) << log;
        EXPECT_NE(log.find("; the file is kept in the preview's copy of the saves, removed at its end"), std::string::npos) << log;
        EXPECT_EQ(log.find(".damaged"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(game / "save/data0000.sav.damaged"));
        EXPECT_EQ(fs::file_size(game / "save/data0000.sav"), c.sparseTo != 0 ? c.sparseTo : c.bytes.size());
        if (c.sparseTo == 0) EXPECT_EQ(kest_test::ReadFile(game / "save/data0000.sav"), c.bytes);
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

}  // namespace preview_copy_test
