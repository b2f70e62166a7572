/*
 * Checks that deleted game files end up in the desktop trash folder, each with an info file that
 * records its origin and deletion time. The fixture points the game folder and XDG_DATA_HOME at
 * two separate temporary folders, so the tests look for a file in one and its trashed form in the
 * other. Both settings are process-wide and are made again before each test, so a test may
 * redirect the data folder without affecting the next. Other cases cover name clashes, escaping,
 * refused moves and the shadow copy of the saves.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/path.h"
#include "platform/trash.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        kp::SetGameDir(game.str());
        setenv("XDG_DATA_HOME", (data.str() + "/share").c_str(), 1);
    }
    void TearDown() override { kp::SetGameDir(""); }
    fs::path Trash() const { return data / "share" / "Trash"; }
    kest_test::TempDir game, data;
};

TEST_F(TrashTest, MovesTheFileAndWritesItsInfoFile) {
    kest_test::WriteFile(game / "save" / "ss200805061530420.sav", "first");
    // Upper case and a backslash must still find the file in the lower-case save folder.
    ASSERT_TRUE(kp::MoveToTrash("SAVE\\ss200805061530420.sav"));
    EXPECT_FALSE(fs::exists(game / "save" / "ss200805061530420.sav"));
    EXPECT_EQ(kest_test::ReadFile(Trash() / "files" / "ss200805061530420.sav"), "first");
    std::string info = kest_test::ReadFile(Trash() / "info" / "ss200805061530420.sav.trashinfo");
    // The info file holds the resolved path, so a temporary folder reached through a symbolic link
    // has to be resolved here as well.
    std::string path = fs::canonical(game.path()).string() + "/save/ss200805061530420.sav";
    const std::string head = "[Trash Info]\nPath=" + path + "\nDeletionDate=";
    ASSERT_EQ(info.compare(0, head.size(), head), 0) << info;
    // The date is local time as YYYY-MM-DDThh:mm:ss.
    const std::string date = info.substr(head.size());
    // A zero stands for any digit, and every other character must match exactly.
    const std::string shape = "0000-00-00T00:00:00\n";
    ASSERT_EQ(date.size(), shape.size()) << info;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0') EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << info;
        else EXPECT_EQ(date[i], shape[i]) << info;
    }

    // A second file of the same name gets a name of its own; neither is overwritten.
    kest_test::WriteFile(game / "save" / "ss200805061530420.sav", "second");
    ASSERT_TRUE(kp::MoveToTrash("save/ss200805061530420.sav"));
    EXPECT_EQ(kest_test::ReadFile(Trash() / "files" / "ss200805061530420.sav"), "first");
    // The number goes before the extension, and the info file follows the new name.
    EXPECT_EQ(kest_test::ReadFile(Trash() / "files" / "ss200805061530420.2.sav"), "second");
    EXPECT_TRUE(fs::exists(Trash() / "info" / "ss200805061530420.2.sav.trashinfo"));
}

TEST_F(TrashTest, EscapesThePathInTheInfoFile) {
    kest_test::WriteFile(game / "my save 表.sav", "x");
    // The trail byte of this CP932 character is 0x5C, the same as a backslash. Treating bytes one
    // by one as separators would split the name.
    ASSERT_TRUE(kp::MoveToTrash("my save \x95\x5C.sav"));
    std::string info = kest_test::ReadFile(Trash() / "info" / "my save 表.sav.trashinfo");
    EXPECT_NE(info.find("/my%20save%20%E8%A1%A8.sav\n"), std::string::npos) << info;
}

TEST_F(TrashTest, LeavesFilesInPlaceWhenTheyCannotBeMoved) {
    kest_test::WriteFile(game / "a.sav", "a");
    kest_test::WriteFile(game / "b.sav", "b");
    // Only a.sav and b.sav count. The missing file and the path leading out of the game folder are
    // skipped without stopping the rest.
    EXPECT_EQ(kp::MoveFilesToTrash({"a.sav", "missing.sav", "../b.sav", "b.sav"}), 2);
    EXPECT_FALSE(kp::MoveToTrash("a.sav"));  // gone already

    // A trash folder that cannot be made: the file stays.
    kest_test::WriteFile(data / "blocked", "a file, not a folder");
    setenv("XDG_DATA_HOME", (data.str() + "/blocked").c_str(), 1);
    kest_test::WriteFile(game / "c.sav", "c");
    EXPECT_FALSE(kp::MoveToTrash("c.sav"));
    EXPECT_EQ(kest_test::ReadFile(game / "c.sav"), "c");
}

TEST_F(TrashTest, APreviewsCopyOfTheSavesIsRemovedNotTrashed) {
    kest_test::TempDir shadow;
    kest_test::WriteFile(shadow / "savestream" / "ss200805061530420.sav", "copy");
    kest_test::WriteFile(game / "savestream" / "ss200805061530420.sav", "own");
    kp::SetSavesShadow(shadow.str(), {"savestream"});
    EXPECT_TRUE(kp::MoveToTrash("savestream/ss200805061530420.sav"));
    // Switched off before the checks, so no failure below can leave the shadow set for later
    // tests.
    kp::SetSavesShadow("", {});
    EXPECT_FALSE(fs::exists(shadow / "savestream" / "ss200805061530420.sav"));
    EXPECT_EQ(kest_test::ReadFile(game / "savestream" / "ss200805061530420.sav"), "own");
    // The copy is deleted outright, so not even the trash folder is created.
    EXPECT_FALSE(fs::exists(Trash()));
}

}  // namespace
