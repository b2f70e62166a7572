// kesttool lzss / cdb on files made by the engine itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/lzss.h"
#include "data/mem_stream.h"
#include "platform/text.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

// Returns everything the stream holds. Writing leaves the position behind the last byte, so
// without the Seek(0) the read would not begin at the first one.
std::string StreamText(KestMemStream* s) {
    std::string out(s->GetSize(), '\0');
    s->Seek(0);
    s->Read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

TEST(KesttoolData, LzssEncodeAndDecode) {
    kest_test::TempDir dir;
    std::string plain;
    // The text repeats every 17 lines, which is 126 bytes (ten lines of 7 and seven of 8), so the
    // encoder has plenty of earlier matches to refer to.
    for (int i = 0; i < 3000; ++i) plain += "line " + std::to_string(i % 17) + "\n";
    kest_test::WriteFile(dir / "plain.txt", plain);
    const std::string p = dir.str();
    ASSERT_EQ(Kesttool(dir, "lzss encode " + p + "/plain.txt " + p + "/packed").status, 0);
    const std::string packed = kest_test::ReadFile(dir / "packed");
    // The engine's own decoder reads what the tool wrote.
    KestLZSS lz;
    // Only the size is compared here; the bytes themselves are compared after the tool's own
    // decode below.
    EXPECT_EQ(lz.GetDecodedSize(packed.data(), static_cast<uint32_t>(packed.size())), plain.size());
    ASSERT_EQ(Kesttool(dir, "lzss decode " + p + "/packed " + p + "/back").status, 0);
    EXPECT_EQ(kest_test::ReadFile(dir / "back"), plain);
    ASSERT_EQ(Kesttool(dir, "lzss decode " + p + "/packed " + p + "/head 10").status, 0);
    EXPECT_EQ(kest_test::ReadFile(dir / "head"), plain.substr(0, 10));

    // Failures of the run: status 1; usage mistakes: 2; each one line on standard error.
    kest_test::WriteFile(dir / "cut", packed.substr(0, packed.size() / 2));
    // The cut file is asked for the full plain size, which half of the packed bytes cannot supply.
    // "12abc" must be refused as a number, not read as 12.
    const struct {
        std::string args;
        int status;
    } failures[] = {
        {"lzss decode " + p + "/cut " + p + "/x " + std::to_string(plain.size()), 1},
        {"lzss decode " + p + "/missing " + p + "/x", 1},
        {"lzss decode " + p + "/packed " + p + "/x 12abc", 2},
        {"lzss frobnicate", 2},
        {"nosuchcommand", 2},
    };
    for (const auto& [args, status] : failures) {
        const ToolRun r = Kesttool(dir, args);
        EXPECT_EQ(r.status, status) << args;
        ASSERT_FALSE(r.err.empty()) << args;
        // One error line; a usage mistake's usage follows it.
        EXPECT_EQ(r.err.rfind("kesttool: ", 0), 0u) << args << ": " << r.err;
        // With no line end in the error, find gives npos and adding 1 wraps to 0, so the whole
        // message is kept and fails the check below.
        const std::string after = r.err.substr(r.err.find('\n') + 1);
        EXPECT_TRUE(after.empty() || after.rfind("usage:\n  kesttool ", 0) == 0) << args << ": " << r.err;
    }
}

TEST(KesttoolData, CdbDumpAndRoundtrip) {
    kest_test::TempDir dir;
    std::string image;
    std::string dump;
    {
        // Declared first in the block, so it is destroyed after the root and both streams. The
        // image and the dump outlive it as plain strings.
        KestInterfaceMng mng;
        ref_ptr<IKCDBNode> root = KestCreateCDBNode();
        IKCDBNode* r = root->CreateNode("r");
        r->GetLong("n")->Set(5);
        r->GetString(kp::Lit("名前"))->Set(kp::Lit("表示"));
        r->GetLongArray("c/v")->SetAt(2, 1);
        r->GetBinary("c/b")->SetData("\x01\x02", 2);
        ref_ptr<KestMemStream> s(new KestMemStream());
        r->Save(s.get());
        image = StreamText(s.get());
        ref_ptr<KestMemStream> text(new KestMemStream());
        r->Dump(text.get(), 1);
        dump = StreamText(text.get());
    }
    kest_test::WriteFile(dir / "tree.cdb", image);
    const std::string p = dir.str();
    const ToolRun d = Kesttool(dir, "cdb dump " + p + "/tree.cdb");
    ASSERT_EQ(d.status, 0) << d.err;
    std::string utf8;
    // The engine's dump is Shift-JIS while the tool prints UTF-8, so it is converted before the
    // two are compared.
    ASSERT_TRUE(kp::SjisToUtf8(dump, utf8));
    EXPECT_EQ(d.out, utf8);
    // A literal check that does not depend on the converter used above.
    EXPECT_NE(d.out.find("名前=\"表示\""), std::string::npos) << d.out;

    ASSERT_EQ(Kesttool(dir, "cdb roundtrip " + p + "/tree.cdb " + p + "/again.cdb").status, 0);
    // Loading and saving again must give the same image byte for byte.
    EXPECT_EQ(kest_test::ReadFile(dir / "again.cdb"), image);

    kest_test::WriteFile(dir / "bad.cdb", "CDBX");
    const ToolRun bad = Kesttool(dir, "cdb dump " + p + "/bad.cdb");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("not a valid CDBD image"), std::string::npos) << bad.err;
}

}  // namespace
