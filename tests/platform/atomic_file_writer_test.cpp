// The streamed atomic replace at a host path (the tools' long outputs): pieces and a header
// completed last make the file at Commit; a link at the name is replaced and its target keeps
// every byte; a folder that does not exist fails at Open and leaves nothing. Cut writes,
// Discard and dropping the writer are in replace_file_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/support.h"

namespace {

size_t EntryCount(const std::filesystem::path& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.exists() ? 1 : 0;
    return n;
}

TEST(AtomicFileWriterAtAHostPath, PiecesAndALateHeaderArePutInPlaceAtOnce) {
    kest_test::TempDir dir;
    const std::string path = (dir / "out.bin").string();
    kest_test::WriteFile(dir / "out.bin", "old");
    {
        kp::AtomicFileWriter out;
        ASSERT_TRUE(out.OpenHost(path));
        EXPECT_TRUE(out.Write("head", 4));
        EXPECT_TRUE(out.Write("body-", 5));
        EXPECT_TRUE(out.Write("tail", 4));
        EXPECT_EQ(kest_test::ReadFile(dir / "out.bin"), "old");  // untouched until Commit
        ASSERT_EQ(std::fseek(out.Stream(), 0, SEEK_SET), 0);
        EXPECT_TRUE(out.Write("HEAD", 4));
        EXPECT_TRUE(out.Commit());
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "out.bin"), "HEADbody-tail");
    EXPECT_EQ(EntryCount(dir.path()), 1u);

    // A link at the name: replaced by the file, its target untouched.
    kest_test::TempDir outside;
    kest_test::WriteFile(outside / "victim", "outside bytes");
    std::filesystem::create_symlink(outside / "victim", dir / "link.bin");
    kp::AtomicFileWriter link;
    ASSERT_TRUE(link.OpenHost((dir / "link.bin").string()));
    EXPECT_TRUE(link.Write("new", 3));
    EXPECT_TRUE(link.Commit());
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.bin"));
    EXPECT_EQ(kest_test::ReadFile(dir / "link.bin"), "new");
    EXPECT_EQ(kest_test::ReadFile(outside / "victim"), "outside bytes");

    // A folder that does not exist.
    kp::AtomicFileWriter none;
    EXPECT_FALSE(none.OpenHost((dir / "missing" / "out.bin").string()));
    EXPECT_FALSE(none.Commit());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
