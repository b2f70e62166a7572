// The atomic file replace: a new file, a replaced file keeping its mode, names that leave the
// game folder refused, links never written through (a link at the name is replaced, a folder
// leading out through a link refused, leftovers cleaned only in the real folder), each
// injected failure leaving the old file and no temporary file, and the temporary files of
// killed writes removed by the next.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/path.h"
#include "platform/process.h"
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
    for (const char* refused : {"../out.sav", "/tmp/out.sav", "missing/x.sav"}) {
        EXPECT_FALSE(kp::ReplaceFileAtomic(refused, "x", 1)) << refused;
    }
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(kp::ReplaceFileAtomic("folder", "x", 1));
    kp::SetGameDir("");
}

// A write never follows a link: a link at the target's name is replaced by a regular file and
// its target keeps every byte (inside or outside the game folder, to a file, a folder or
// nothing); a folder on the way that leads out of the game folder through a link refuses the
// write; a linked folder that stays inside is written into; a pipe is never replaced.
TEST(ReplaceFileAtomic, NeverFollowsALink) {
    kest_test::TempDir outside;
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    kest_test::WriteFile(outside / "victim", "outside bytes");
    kest_test::WriteFile(dir / "inner", "inner bytes");
    std::filesystem::create_directory(dir / "save");
    std::filesystem::create_directory(outside / "folder");
    std::filesystem::create_symlink(outside / "victim", dir / "out.sav");
    std::filesystem::create_symlink(dir / "inner", dir / "in.sav");
    std::filesystem::create_symlink(outside / "folder", dir / "dirlink.sav");
    std::filesystem::create_symlink(dir / "nothing", dir / "dangling.sav");
    std::filesystem::create_symlink("../out.sav", dir / "save" / "chain.sav");
    for (const char* name : {"out.sav", "in.sav", "dirlink.sav", "dangling.sav", "save/chain.sav"}) {
        EXPECT_TRUE(kp::ReplaceFileAtomic(name, "new", 3)) << name;
        EXPECT_FALSE(std::filesystem::is_symlink(dir / name)) << name;
        EXPECT_EQ(kest_test::ReadFile(dir / name), "new") << name;
    }
    EXPECT_EQ(kest_test::ReadFile(outside / "victim"), "outside bytes");
    EXPECT_EQ(kest_test::ReadFile(dir / "inner"), "inner bytes");
    EXPECT_TRUE(std::filesystem::is_empty(outside / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));

    // A folder that leads out: refused, and neither the file there nor its leftovers touched.
    std::filesystem::create_symlink(outside.path(), dir / "away");
    kest_test::WriteFile(outside / "g.sav.tmpAb12Cd", "not ours to remove");
    EXPECT_FALSE(kp::ReplaceFileAtomic("away/victim", "x", 1));
    EXPECT_FALSE(kp::ReplaceFileAtomic("away/g.sav", "x", 1));
    EXPECT_EQ(kest_test::ReadFile(outside / "victim"), "outside bytes");
    EXPECT_FALSE(std::filesystem::exists(outside / "g.sav"));
    EXPECT_TRUE(std::filesystem::exists(outside / "g.sav.tmpAb12Cd"));
    // A linked folder that stays inside the game folder is written into.
    std::filesystem::create_symlink(dir / "save", dir / "saves");
    EXPECT_TRUE(kp::ReplaceFileAtomic("saves/s.sav", "in", 2));
    EXPECT_EQ(kest_test::ReadFile(dir / "save" / "s.sav"), "in");
    // A pipe is neither written into nor replaced.
    ASSERT_EQ(mkfifo((dir / "pipe.sav").c_str(), 0600), 0);
    EXPECT_FALSE(kp::ReplaceFileAtomic("pipe.sav", "x", 1));
    EXPECT_EQ(std::filesystem::status(dir / "pipe.sav").type(), std::filesystem::file_type::fifo);

    // A host path outside the game folder (the tool's output): its folder is taken as given,
    // a link at its name still replaced and never followed.
    kest_test::WriteFile(outside / "target", "kept");
    std::filesystem::create_symlink(outside / "target", outside / "tool.out");
    EXPECT_TRUE(kp::ReplaceHostFileAtomic((outside / "tool.out").string(), "written", 7));
    EXPECT_FALSE(std::filesystem::is_symlink(outside / "tool.out"));
    EXPECT_EQ(kest_test::ReadFile(outside / "tool.out"), "written");
    EXPECT_EQ(kest_test::ReadFile(outside / "target"), "kept");
    EXPECT_FALSE(kp::ReplaceHostFileAtomic((outside / "folder").string(), "x", 1));

    // Files written in place (logs, reports) follow the same rules.
    std::filesystem::create_symlink(outside / "victim", dir / "log.txt");
    std::FILE* log = kp::CreateFileForWriting("log.txt");
    ASSERT_NE(log, nullptr);
    std::fputs("line", log);
    std::fclose(log);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "log.txt"));
    EXPECT_EQ(kest_test::ReadFile(dir / "log.txt"), "line");
    EXPECT_EQ(kest_test::ReadFile(outside / "victim"), "outside bytes");
    EXPECT_EQ(kp::CreateFileForWriting("away/log.txt"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(outside / "log.txt"));
    EXPECT_EQ(kp::CreateFileForWriting("pipe.sav"), nullptr);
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

// A file written in pieces takes its name only at Commit and only when every write went through:
// until then, and after a cut write, a Discard or a writer destroyed before Commit, the older
// file is whole and nothing stays beside it. A hard link at the name (its other name someone
// else's file) is replaced like a symbolic one, also by the logs' fresh file.
TEST(AtomicFileWriter, PutsTheFileInPlaceOnlyWhenWhole) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    // Over a file-size limit a write fails as on a full disk instead of ending the process.
    kp::IgnoreFileSizeSignal();
    const std::string big(200000, 'n');
    enum class End { Commit, CutAndCommit, Discard, Destroy };
    const struct {
        End end;
        bool placed;
    } cases[] = {{End::Commit, true}, {End::CutAndCommit, false}, {End::Discard, false}, {End::Destroy, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        kest_test::WriteFile(dir / "out.arc", "older");
        {
            kp::AtomicFileWriter writer;
            ASSERT_TRUE(writer.Open("out.arc"));
            if (c.end == End::CutAndCommit) {
                kest_test::FileSizeLimit limit(4096);
                writer.Write(big.data(), big.size());
                std::fflush(writer.Stream());
            } else {
                EXPECT_TRUE(writer.Write(big.data(), big.size()));
            }
            EXPECT_EQ(kest_test::ReadFile(dir / "out.arc"), "older") << "in place before Commit";
            if (c.end == End::Commit || c.end == End::CutAndCommit) {
                EXPECT_EQ(writer.Commit(), c.placed);
            }
            if (c.end == End::Discard) writer.Discard();
        }
        EXPECT_EQ(kest_test::ReadFile(dir / "out.arc"), c.placed ? big : "older");
        EXPECT_EQ(FileCount(dir.path()), 1u);
    }

    kest_test::WriteFile(dir / "other", "someone else's");
    for (const char* name : {"hard.arc", "hard.txt"}) std::filesystem::create_hard_link(dir / "other", dir / name);
    kp::AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open("hard.arc"));
    writer.Write("new", 3);
    EXPECT_TRUE(writer.Commit());
    std::FILE* log = kp::CreateFileForWriting("hard.txt");
    ASSERT_NE(log, nullptr);
    std::fputs("line", log);
    std::fclose(log);
    EXPECT_EQ(kest_test::ReadFile(dir / "hard.arc"), "new");
    EXPECT_EQ(kest_test::ReadFile(dir / "hard.txt"), "line");
    EXPECT_EQ(kest_test::ReadFile(dir / "other"), "someone else's");
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "other"), 1u);
    kp::SetGameDir("");
}

// At a host path (the tools' long outputs): pieces and a header completed last make the file at
// Commit; a link at the name is replaced and its target keeps every byte; a folder that does not
// exist fails at Open and leaves nothing.
TEST(AtomicFileWriter, AtAHostPathPiecesAndALateHeaderArePutInPlaceAtOnce) {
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
    EXPECT_EQ(FileCount(dir.path()), 1u);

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
