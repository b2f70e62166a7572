#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/path.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(game.str()); }
    void TearDown() override { kp::SetGameDir(""); }
    std::string Map(std::string_view name) {
        std::string host;
        EXPECT_TRUE(kp::MapPath(name, host)) << name;
        return host;
    }
    kest_test::TempDir game;
};

TEST_F(PathTest, MapsSeparatorsAndDoubleByteTrailBytes) {
    struct Case {
        const char* cp932;
        const char* host;  // relative to the game folder
    } cases[] = {
        {"a/b\\c.txt", "a/b/c.txt"},
        {"a//b\\\\/c", "a/b/c"},
        {"dir/", "dir"},
        {"./module/x.dll", "module/x.dll"},
        {".\\\\module\\x.dll", "module/x.dll"},
        {"\x95\x5C\\x", "表/x"},          // 表: the trail byte 0x5C is no separator
        {"a\x81\x5C.txt", "a―.txt"},      // ― ends in 0x5C too
        {"\x83\x5C/\x95\x5C", "ソ/表"},
        {"...", "..."},
        {"name with blanks.txt", "name with blanks.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(Map(c.cp932), game.str() + "/" + c.host) << c.cp932;
}

TEST_F(PathTest, RefusesNamesThatCouldLeaveTheGameFolderOrDoNotConvert) {
    const char* refused[] = {
        "",        "/x",     "\\x",     "//host/x", "\\\\host\\x", "..",       ".",   "a/../b", "a\\..\\b", "../x",
        "a/./b",   "a/.",    "./",      "./../x",   "C:/x",        "c:x",      "a:b", "x\x81",   "\x81",     "a\x01b",
        "a\x7f",   "\x80x",  "\xA0",    "\xFD",     "a/\x81/",
    };
    for (const char* name : refused) {
        std::string host = "unchanged";
        EXPECT_FALSE(kp::MapPath(name, host)) << name;
    }
    std::string host;
    EXPECT_FALSE(kp::MapPath(std::string_view("a\0b", 3), host));
    // Folder mapping allows the game folder itself.
    ASSERT_TRUE(kp::MapFolderPath("", host));
    EXPECT_EQ(host, game.str());
    ASSERT_TRUE(kp::MapFolderPath("./", host));
    EXPECT_EQ(host, game.str());
    EXPECT_FALSE(kp::MapFolderPath("..", host));
}

TEST_F(PathTest, LooksUpEachSegmentIgnoringAsciiCase) {
    kest_test::WriteFile(game / "BG" / "BG01.PGX", "picture");
    kest_test::WriteFile(game / "BG" / "日本語.txt", "text");
    EXPECT_EQ(Map("bg/Bg01.pgx"), (game / "BG" / "BG01.PGX").string());
    EXPECT_EQ(kest_test::ReadFile(Map("bg\\bg01.pgx")), "picture");
    EXPECT_EQ(Map("Bg/\x93\xFA\x96\x7B\x8C\xEA.TXT"), (game / "BG" / "日本語.txt").string());
    // A name that does not exist keeps the spelling given (so it can be created), below the
    // folders that do exist.
    EXPECT_EQ(Map("bg/new/File.txt"), (game / "BG" / "new" / "File.txt").string());
}

TEST_F(PathTest, ExactNameWinsAndTheCacheNoticesNewFiles) {
    kest_test::WriteFile(game / "A.txt", "upper");
    kest_test::WriteFile(game / "a.txt", "lower");
    EXPECT_EQ(Map("a.txt"), (game / "a.txt").string());
    EXPECT_EQ(Map("A.txt"), (game / "A.txt").string());
    EXPECT_EQ(Map("a.TXT"), (game / "A.txt").string());  // first in name order

    EXPECT_EQ(Map("save/Slot.sav"), (game / "save" / "Slot.sav").string());
    kest_test::WriteFile(game / "SAVE" / "slot.SAV", "x");
    EXPECT_EQ(Map("save/Slot.sav"), (game / "SAVE" / "slot.SAV").string());
}

TEST(GameDir, DefaultsToTheEnvironmentThenTheExecutableFolder) {
    unsetenv("KEST_GAME_DIR");
    kp::SetGameDir("");
    EXPECT_TRUE(fs::equivalent(kp::GameDir(), KEST_BIN_DIR)) << kp::GameDir();
    kest_test::TempDir dir;
    setenv("KEST_GAME_DIR", (dir.str() + "/").c_str(), 1);
    kp::SetGameDir("");
    EXPECT_EQ(kp::GameDir(), dir.str());
    unsetenv("KEST_GAME_DIR");
    kp::SetGameDir("");
}

TEST(GameDir, InsideCheckResolvesLinks) {
    kest_test::TempDir game, outside;
    kp::SetGameDir(game.str());
    kest_test::WriteFile(game / "in.txt", "x");
    kest_test::WriteFile(outside / "out.txt", "x");
    fs::create_symlink(outside / "out.txt", game / "link.txt");
    EXPECT_TRUE(kp::IsInsideGameDir((game / "in.txt").string()));
    EXPECT_FALSE(kp::IsInsideGameDir((outside / "out.txt").string()));
    EXPECT_FALSE(kp::IsInsideGameDir((game / "link.txt").string()));
    EXPECT_FALSE(kp::IsInsideGameDir(game.str()));  // the folder itself is not inside
    EXPECT_FALSE(kp::IsInsideGameDir((game / "missing").string()));
    kp::SetGameDir("");
}

// The saves' shadow: names under the shadowed first segments (ASCII case ignored) map into the
// shadow folder, with its own case-insensitive lookup; others stay in the game folder. The shadow
// takes writes as the game folder does, but a link in it that leads out still does not, and
// nothing else outside does; the module check (IsInsideGameDir) keeps to the game folder.
TEST_F(PathTest, TheSavesShadowTakesTheShadowedNamesOnly) {
    kest_test::TempDir shadow, outside;
    kest_test::WriteFile(shadow / "Save/data001.sav", "copy");
    fs::create_directories(shadow / "savestream");
    fs::create_symlink(outside.path(), shadow / "savestream/out");
    kp::SetSavesShadow(shadow.str(), {"save", "savestream", "game.ini"});
    const struct {
        const char* cp932;
        fs::path host;
    } cases[] = {
        {"save/data001.sav", shadow / "Save/data001.sav"},
        {"SAVE\\new.sav", shadow / "Save/new.sav"},
        {"game.ini", shadow / "game.ini"},
        {"savestream/ss1.sav", shadow / "savestream/ss1.sav"},
        {"saves/data001.sav", game / "saves/data001.sav"},
        {"config.cfg", game / "config.cfg"},
        {"data/save/x.pgx", game / "data/save/x.pgx"},
    };
    for (const auto& c : cases) EXPECT_EQ(Map(c.cp932), c.host.string()) << c.cp932;
    EXPECT_TRUE(kp::IsGameDirOrInside((shadow / "Save").string()));
    EXPECT_TRUE(kp::IsGameDirOrInside(shadow.str()));
    EXPECT_TRUE(kp::IsGameDirOrInside(game.str()));
    EXPECT_FALSE(kp::IsGameDirOrInside((shadow / "savestream/out").string()));
    EXPECT_FALSE(kp::IsGameDirOrInside(outside.str()));
    EXPECT_FALSE(kp::IsInsideGameDir((shadow / "Save/data001.sav").string()));

    kp::SetSavesShadow("", {});
    EXPECT_EQ(Map("save/data001.sav"), (game / "save/data001.sav").string());
    EXPECT_FALSE(kp::IsGameDirOrInside((shadow / "Save").string()));
}

}  // namespace
