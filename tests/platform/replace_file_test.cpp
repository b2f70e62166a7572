// The atomic file replace: a new file, a replaced file keeping its mode, a link written
// through, names that leave the game folder refused, and each injected failure leaving the
// old file and no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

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

}  // namespace
