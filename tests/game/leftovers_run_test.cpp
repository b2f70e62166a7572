// The temporary files that writes killed before their rename leave in "save/" and "savestream/"
// go when the game starts, whatever file they were to become: a "history" save's name carries
// its time, so no later write of the same name would ever remove them. Nothing else goes: files
// that only resemble them, links, folders, and such names elsewhere in the game folder or in a
// save folder that leads out of it.
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace leftovers_run_test {
namespace {

TEST(LeftoversRun, TheSaveFoldersLoseOnlyTheTemporariesOfKilledWrites) {
    enum class Kind { File, Link, Folder };
    struct Entry {
        const char* path;  // in the game folder
        Kind kind;
        bool goes;
    };
    const struct {
        const char* layout;
        bool streamOutside;  // "savestream" a link to a folder outside the game folder
        std::vector<Entry> entries;
        std::vector<std::string> logged;  // lines of "log_system.txt"
    } cases[] = {
        {"the save folders in the game folder",
         false,
         {
             {"savestream/ss20261216061500123.sav.tmpAb12Cd", Kind::File, true},  // a "history" save
             {"savestream/ss20261216061733004.sav.tmp000000", Kind::File, true},
             {"save/quick.sav.tmpQw3rTy", Kind::File, true},  // fixed names this run never writes
             {"save/data017.sav.tmpzzzzzz", Kind::File, true},
             {"save/notes.txt.tmpAAAAAA", Kind::File, true},  // whatever the target
             {"save/data017.sav", Kind::File, false},
             {"save/data017.sav.tmp12345", Kind::File, false},  // look-alikes
             {"save/data017.sav.tmp1234567", Kind::File, false},
             {"save/data017.sav.tmpAb-2Cd", Kind::File, false},
             {"save/data017.sav.TMPAb12Cd", Kind::File, false},
             {"save/.tmpAb12Cd", Kind::File, false},
             {"save/data017.sav.tmpAb12Cd.sav", Kind::File, false},
             {"save/data018.sav.tmpLnk123", Kind::Link, false},
             {"savestream/ss1.sav.tmpFolder", Kind::Folder, false},
             {"game.ini.tmpAb12Cd", Kind::File, false},  // other folders
             {"data/pic.tmpAb12Cd", Kind::File, false},
         },
         {"removed 3 temporary files of interrupted writes from save\n",
          "removed 2 temporary files of interrupted writes from savestream\n"}},
        {"a stream folder leading out of the game folder",
         true,
         {
             {"save/quick.sav.tmpQw3rTy", Kind::File, true},
             {"savestream/ss20261216061500123.sav.tmpAb12Cd", Kind::File, false},
         },
         {"removed 1 temporary file of interrupted writes from save\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (::testing::Test::HasFatalFailure()) return;
        const fs::path game = GameDir(dir);
        fs::create_directories(game / "save");
        if (c.streamOutside) {
            fs::create_directories(dir / "outside");
            fs::create_directory_symlink(dir / "outside", game / "savestream");
        } else {
            fs::create_directories(game / "savestream");
        }
        kest_test::WriteFile(dir / "victim", "someone else's file");
        for (const Entry& e : c.entries) {
            if (e.kind == Kind::Link) {
                fs::create_symlink(dir / "victim", game / e.path);
            } else if (e.kind == Kind::Folder) {
                fs::create_directories(game / e.path);
            } else {
                kest_test::WriteFile(game / e.path, "cut short");
            }
        }
        // The title is closed as soon as it stands.
        kest_test::WriteFile(dir / "script.txt", "8000 answer ok\n8000 close\n");
        const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
        for (const Entry& e : c.entries) {
            EXPECT_EQ(fs::exists(fs::symlink_status(game / e.path)), !e.goes) << e.path;
        }
        EXPECT_EQ(kest_test::ReadFile(dir / "victim"), "someone else's file");
        const std::string log = kest_test::ReadFile(game / "log_system.txt");
        for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << log;
        EXPECT_EQ(log.find("from savestream") != std::string::npos, !c.streamOutside) << log;
    }
}

}  // namespace
}  // namespace leftovers_run_test
