// The atomic file replace: a new file, a replaced file keeping its mode, a link written
// through, names that leave the game folder refused, each injected failure leaving the old
// file and no temporary file, and the temporary files of killed writes removed by the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/path.h"
#include "support/support.h"

namespace {

size_t FileCount(const std::filesystem::path& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

TEST(ReplaceFileAtomic, WritesReplacesAndRefuses) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    EXPECT_TRUE(kp::ReplaceFileAtomic("a.sav", "one", 3));
    EXPECT_EQ(kest_test::ReadFile(dir / "a.sav"), "one");
    EXPECT_EQ(std::filesystem::status(dir / "a.sav").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644) & ~std::filesystem::perms(0));
    chmod((dir / "a.sav").c_str(), 0600);
    EXPECT_TRUE(kp::ReplaceFileAtomic("a.sav", "", 0));
    EXPECT_EQ(kest_test::ReadFile(dir / "a.sav"), "");
    EXPECT_EQ(std::filesystem::status(dir / "a.sav").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A link is written through to its target.
    std::filesystem::create_symlink(dir / "a.sav", dir / "link.sav");
    EXPECT_TRUE(kp::ReplaceFileAtomic("link.sav", "two", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.sav"));
    EXPECT_EQ(kest_test::ReadFile(dir / "a.sav"), "two");
    for (const char* refused : {"../out.sav", "/tmp/out.sav", "missing/x.sav"}) {
        EXPECT_FALSE(kp::ReplaceFileAtomic(refused, "x", 1)) << refused;
    }
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(kp::ReplaceFileAtomic("folder", "x", 1));
    kp::SetGameDir("");
}

TEST(ReplaceFileAtomic, EveryFailureKeepsTheOldFile) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    ASSERT_TRUE(kp::ReplaceFileAtomic("g.sav", "old contents", 12));
    const std::string bigger(100000, 'n');
    struct Case {
        kp::ReplaceFault fault;
        size_t bytes;
    } cases[] = {{kp::ReplaceFault::Create, 0},
                 {kp::ReplaceFault::Write, 0},
                 {kp::ReplaceFault::Write, 4096},
                 {kp::ReplaceFault::Sync, 0},
                 {kp::ReplaceFault::Rename, 0}};
    for (const Case& c : cases) {
        kp::SetReplaceFaultForTest(c.fault, c.bytes);
        EXPECT_FALSE(kp::ReplaceFileAtomic("g.sav", bigger.data(), bigger.size())) << static_cast<int>(c.fault);
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        EXPECT_EQ(kest_test::ReadFile(dir / "g.sav"), "old contents");
        EXPECT_EQ(FileCount(dir.path()), 1u);
    }
    // A write stopped beyond the data's end is no failure.
    kp::SetReplaceFaultForTest(kp::ReplaceFault::Write, 1u << 20);
    EXPECT_TRUE(kp::ReplaceFileAtomic("g.sav", bigger.data(), bigger.size()));
    kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
    EXPECT_EQ(kest_test::ReadFile(dir / "g.sav"), bigger);
    kp::SetGameDir("");
}

// A process killed between the temporary file's creation and the rename leaves it behind; the
// next replace of the same target removes every such file, so at most one stays per target
// (the one a kill during that replace would leave). Other targets' temporary files and the
// player's own files with similar names stay.
TEST(ReplaceFileAtomic, RemovesTheTemporaryFilesOfKilledWrites) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    ASSERT_TRUE(kp::ReplaceFileAtomic("g.sav", "old", 3));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names, std::vector<std::string>{"g.sav"});
    const std::vector<std::string> leftovers = {"g.sav.tmpAb12Cd", "g.sav.tmpzzzzzz"};
    const std::vector<std::string> kept = {"g.sav.backup", "g.sav.tmp", "g.sav.tmpAb12Cd7", "g.sav.tmpAb-2Cd", "h.sav.tmpAb12Cd",
                                           "xg.sav.tmpAb12Cd", "g.sav.tmpfolder"};
    for (const std::string& name : leftovers) kest_test::WriteFile(dir / name, "cut");
    for (const std::string& name : kept) {
        if (name == "g.sav.tmpfolder") {
            std::filesystem::create_directory(dir / name);
        } else {
            kest_test::WriteFile(dir / name, "mine");
        }
    }
    EXPECT_TRUE(kp::ReplaceFileAtomic("g.sav", "new", 3));
    EXPECT_EQ(kest_test::ReadFile(dir / "g.sav"), "new");
    for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(FileCount(dir.path()), 1u + kept.size() - 1u);
    kp::SetGameDir("");
}

}  // namespace
