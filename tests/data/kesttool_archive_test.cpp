// kesttool archive / seal / unseal / table on files the engine reads and writes itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cipher_fixture.h"
#include "data/csv_read.h"
#include "data/file_stream.h"
#include "data/seal_stream.h"
#include "data/stream_mng.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

std::string Contents(KestMemStream* s, uint32_t n) {
    std::string out(n, '\0');
    s->Seek(0);
    s->Read(out.data(), n);
    return out;
}

}  // namespace

TEST(KesttoolArchive, PackListExtractAndTheEngineReadsNestedArchives) {
    kest_cipher_test::ManagerScope scope(false);
    kest_test::TempDir dir;
    const std::string p = dir.str();
    std::filesystem::create_directories(dir / "inner/pic");
    std::filesystem::create_directories(dir / "game/bg");
    kest_test::WriteFile(dir / "inner/pic/x.png", "inner x");
    kest_test::WriteFile(dir / "game/bg/Bg01.pgx", "bg one");
    kest_test::WriteFile(dir / "game/empty.txt", "");
    ASSERT_EQ(Kesttool(dir, "archive pack " + p + "/inner " + p + "/game/inner.arc").status, 0);
    ToolRun pack = Kesttool(dir, "archive pack " + p + "/game " + p + "/data.arc");
    ASSERT_EQ(pack.status, 0) << pack.err;

    ToolRun list = Kesttool(dir, "archive list " + p + "/data.arc");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("6\tBG/BG01.PGX\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("0\tEMPTY.TXT\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\tINNER.ARC\n"), std::string::npos) << list.out;

    ASSERT_EQ(Kesttool(dir, "archive extract " + p + "/data.arc bg/bg01.pgx " + p + "/out.pgx").status, 0);
    EXPECT_EQ(kest_test::ReadFile(dir / "out.pgx"), "bg one");
    EXPECT_EQ(Kesttool(dir, "archive extract " + p + "/data.arc none " + p + "/none").status, 1);
    EXPECT_EQ(Kesttool(dir, "archive list " + p + "/out.pgx").status, 1);

    kp::SetGameDir(p);
    ref_ptr<KestStreamMng> mng(new KestStreamMng());
    EXPECT_EQ(mng->Exists("data.arc/inner.arc/pic/x.png"), KEST_RESOLVE_MEMBER);
    IKStream* raw = nullptr;
    ASSERT_EQ(mng->Open("data.arc/Inner.arc/PIC/X.png", &raw), S_OK);
    ref_ptr<IKStream> s;
    s.attach(raw);
    std::string text(s->GetSize(), '\0');
    s->Read(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(text, "inner x");
}

// Files the archive would store under one name (it keeps names upper-cased; a backslash in a
// file's name separates there as "/" does) are refused, both named and nothing written, where
// the second used to replace the first without a word.
TEST(KesttoolArchive, PackRefusesTwoFilesStoredAsOneMember) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    std::filesystem::create_directories(dir / "case");
    kest_test::WriteFile(dir / "case/case.txt", "lower");
    kest_test::WriteFile(dir / "case/CASE.TXT", "upper");
    std::filesystem::create_directories(dir / "slash/a");
    kest_test::WriteFile(dir / "slash/a/b.txt", "in a folder");
    kest_test::WriteFile(dir / "slash/A\\B.TXT", "one name");
    const struct {
        const char* folder;
        std::string error;
    } cases[] = {
        {"case", p + "/case/CASE.TXT and " + p + "/case/case.txt would be one member CASE.TXT"},
        {"slash", p + "/slash/A\\B.TXT and " + p + "/slash/a/b.txt would be one member A/B.TXT"},
    };
    for (const auto& c : cases) {
        const ToolRun pack = Kesttool(dir, "archive pack " + p + "/" + c.folder + " " + p + "/out.arc");
        EXPECT_EQ(pack.status, 1) << c.folder;
        EXPECT_EQ(pack.err, "kesttool: " + c.error + " (the archive stores names upper-cased)\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.arc")) << c.folder;
    }
}

// A member name is shown through the one escaping writer: a control byte in it cannot drive
// the terminal of whoever lists the archive.
TEST(KesttoolArchive, ListEscapesMemberNames) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    std::filesystem::create_directories(dir / "odd");
    kest_test::WriteFile(dir / "odd/na\x1Bme.txt", "x");
    ASSERT_EQ(Kesttool(dir, "archive pack " + p + "/odd " + p + "/odd.arc").status, 0);
    const ToolRun list = Kesttool(dir, "archive list " + p + "/odd.arc");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "1\tNA\\x1bME.TXT\n");
}

// The archive's sizes and offsets are 32-bit fields: a file of 4 GiB or more, or files that
// together end past 4 GiB, are refused with their size before a byte is read (a member would
// be stored cut, or found at another offset). The files are sparse: they take no disk.
TEST(KesttoolArchive, PackRefusesWhatItsFieldsCannotHold) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const auto sparse = [&](const std::filesystem::path& path, uintmax_t size) {
        std::filesystem::create_directories(path.parent_path());
        kest_test::WriteFile(path, "");
        std::filesystem::resize_file(path, size);
    };
    sparse(dir / "one/big.bin", uintmax_t{1} << 32);
    sparse(dir / "two/a.bin", uintmax_t{3} << 30);
    sparse(dir / "two/b.bin", uintmax_t{1} << 30);
    const std::pair<const char*, std::string> cases[] = {
        {"one", p + "/one/big.bin is 4294967296 bytes; a member holds at most 4294967295"},
        {"two", "the files up to " + p + "/two/b.bin come to 4294967388 bytes; an archive holds at most 4294967295"},
    };
    for (const auto& [folder, error] : cases) {
        const ToolRun pack = Kesttool(dir, "archive pack " + p + "/" + folder + " " + p + "/out.arc");
        EXPECT_EQ(pack.status, 1) << folder;
        EXPECT_EQ(pack.err, "kesttool: " + error + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.arc")) << folder;
    }
}

TEST(KesttoolArchive, SealUnsealAndTables) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    kest_test::WriteFile(dir / "plain.bin", "abc");
    ASSERT_EQ(Kesttool(dir, "seal " + p + "/plain.bin " + p + "/sealed").status, 0);
    {
        // The engine reads what the tool sealed...
        ref_ptr<KestFileStream> in(new KestFileStream());
        ASSERT_TRUE(in->OpenHostPath(p + "/sealed", "rb"));
        ref_ptr<KestSealStream> sealed(new KestSealStream());
        ASSERT_TRUE(sealed->ReadFrom(in.get()));
        EXPECT_EQ(sealed->PlainSize(), 3u);
        EXPECT_EQ(Contents(sealed.get(), 3), "abc");
        // ...and the tool unseals what the engine sealed.
        sealed->Write("defg", 4);
        ref_ptr<KestFileStream> out(new KestFileStream());
        ASSERT_TRUE(out->OpenHostPath(p + "/engine.sealed", "wb"));
        ASSERT_GT(sealed->WriteTo(out.get()), 0u);
    }
    ASSERT_EQ(Kesttool(dir, "unseal " + p + "/engine.sealed " + p + "/back").status, 0);
    EXPECT_EQ(kest_test::ReadFile(dir / "back").substr(0, 7), "abcdefg");
    EXPECT_EQ(Kesttool(dir, "unseal " + p + "/plain.bin " + p + "/x").status, 1);

    kest_test::WriteFile(dir / "t.csv", "1,4.5,\"a,\"\"b\"\"\",\r\nx\r\n");
    ASSERT_EQ(Kesttool(dir, "table csv2bcs " + p + "/t.csv " + p + "/t.bcs").status, 0);
    KestCsvRead table;
    const std::string bcs = kest_test::ReadFile(dir / "t.bcs");
    ASSERT_TRUE(table.LoadBinary(bcs.data(), static_cast<uint32_t>(bcs.size())));
    EXPECT_EQ(table.GetRows(), 4);  // the engine reads the row record after the rows as a row
    EXPECT_EQ(table.GetText(2, 0), "a,\"b\"");
    ToolRun dump = Kesttool(dir, "table dump " + p + "/t.bcs");
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out,
              "rows 3, columns 4, cells 6\n"
              "0: int 1, real 4.500000, str \"a,\\\"b\\\"\", empty\n"
              "1: str \"x\"\n"
              "2: empty\n");
    kest_test::WriteFile(dir / "bad.csv", "\"open");
    EXPECT_EQ(Kesttool(dir, "table dump " + p + "/bad.csv").status, 1);
}

// A binary table dumps as the text it was made from: the rows its text has, whatever the text's
// last row is (an empty row after the last line end, no line end at all, an empty file, a row of
// empty cells, quoted line ends).
TEST(KesttoolArchive, ABinaryTableDumpsAsItsText) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"ends in a line end", "a,1\r\nb,2.5\r\n"},
        {"an empty row after the last line end", "a,1\r\n\r\n"},
        {"no line end at the end", "a,1\r\nb"},
        {"an empty file", ""},
        {"one line end", "\r\n"},
        {"a last row of empty cells", "a\r\n,,"},
        {"a quoted line end in the last cell", "a,\"x\r\ny\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::WriteFile(dir / "t.csv", c.text);
        std::filesystem::remove(dir / "t.bcs");
        ASSERT_EQ(Kesttool(dir, "table csv2bcs " + p + "/t.csv " + p + "/t.bcs").status, 0);
        const ToolRun text = Kesttool(dir, "table dump " + p + "/t.csv");
        const ToolRun binary = Kesttool(dir, "table dump " + p + "/t.bcs");
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(binary.status, 0) << binary.err;
        EXPECT_EQ(binary.out, text.out);
    }
}
