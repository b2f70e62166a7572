// The streamed atomic replace: pieces and a header completed last make the file at Commit;
// a writer dropped before it, or any failed step, leaves the old file and no temporary; a
// link at the name is replaced and its target keeps every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file_writer.h"
#include "platform/files.h"
#include "support/support.h"

namespace {

size_t EntryCount(const std::filesystem::path& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.exists() ? 1 : 0;
    return n;
}

TEST(AtomicHostFileWriter, CommitPutsThePiecesInPlaceAtOnce) {
    kest_test::TempDir dir;
    const std::string path = (dir / "out.bin").string();
    kest_test::WriteFile(dir / "out.bin", "old");
    {
        kp::AtomicHostFileWriter out(path);
        EXPECT_TRUE(out.Append("head", 4));
        EXPECT_TRUE(out.Append("body-", 5));
        EXPECT_TRUE(out.Append("tail", 4));
        EXPECT_EQ(kest_test::ReadFile(dir / "out.bin"), "old");  // untouched until Commit
        EXPECT_TRUE(out.WriteAt(0, "HEAD", 4));
        EXPECT_FALSE(out.Failed());
        EXPECT_TRUE(out.Commit());
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "out.bin"), "HEADbody-tail");
    EXPECT_EQ(EntryCount(dir.path()), 1u);

    // A link at the name: replaced by the file, its target untouched.
    kest_test::TempDir outside;
    kest_test::WriteFile(outside / "victim", "outside bytes");
    std::filesystem::create_symlink(outside / "victim", dir / "link.bin");
    kp::AtomicHostFileWriter link((dir / "link.bin").string());
    EXPECT_TRUE(link.Append("new", 3));
    EXPECT_TRUE(link.Commit());
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.bin"));
    EXPECT_EQ(kest_test::ReadFile(dir / "link.bin"), "new");
    EXPECT_EQ(kest_test::ReadFile(outside / "victim"), "outside bytes");
}

TEST(AtomicHostFileWriter, EveryFailureKeepsTheOldFileAndLeavesNoTemporary) {
    struct Case {
        const char* name;
        kp::ReplaceFault fault;
        bool commit;      // Commit is called (else the writer is dropped)
        bool writeAtEnd;  // a WriteAt past the bytes written
    } cases[] = {
        {"dropped without Commit", kp::ReplaceFault::None, false, false},
        {"the temporary cannot be made", kp::ReplaceFault::Create, true, false},
        {"a write is cut", kp::ReplaceFault::Write, true, false},
        {"the flush fails", kp::ReplaceFault::Sync, true, false},
        {"the rename fails", kp::ReplaceFault::Rename, true, false},
        {"a header write past the end", kp::ReplaceFault::None, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        kest_test::WriteFile(dir / "out.bin", "old");
        kp::SetReplaceFaultForTest(c.fault, 6, 1);
        {
            kp::AtomicHostFileWriter out((dir / "out.bin").string());
            out.Append("12345", 5);
            out.Append("67890", 5);
            if (c.writeAtEnd) {
                EXPECT_FALSE(out.WriteAt(8, "xyz", 3));
            }
            if (c.commit) {
                EXPECT_FALSE(out.Commit());
            }
        }
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        EXPECT_EQ(kest_test::ReadFile(dir / "out.bin"), "old");
        EXPECT_EQ(EntryCount(dir.path()), 1u);
    }
    // A folder that does not exist.
    kest_test::TempDir dir;
    kp::AtomicHostFileWriter none((dir / "missing" / "out.bin").string());
    EXPECT_TRUE(none.Failed());
    EXPECT_FALSE(none.Append("x", 1));
    EXPECT_FALSE(none.Commit());
}

}  // namespace
