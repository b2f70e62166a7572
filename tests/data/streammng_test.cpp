// The stream manager: aliases, the disk walk into archives and nested archives, the result
// kinds and the archive cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher_fixture.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/data_keys.h"
#include "data/stream_list.h"
#include "data/stream_mng.h"
#include "platform/dialog.h"
#include "support/support.h"

using namespace kest_cipher_test;

namespace {

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Header deciphers of the stand-in: one per archive opened.
int ArchiveOpens() {
    const uint32_t header = KeyId(KestGetDataKeys().archiveHeaderKey);
    int n = 0;
    for (const CipherCall& c : Calls()) n += (!c.encode && c.key == header && c.size == 92) ? 1 : 0;
    return n;
}

class StreamMngTest : public ::testing::Test {
protected:
    StreamMngTest() : scope_(true) {
        kp::SetGameDir(dir_.str());
        std::filesystem::create_directories(dir_ / "archive/pic/bg");
        std::filesystem::create_directories(dir_ / "folder");
        std::filesystem::create_directories(dir_ / "second/bg");
        kest_test::WriteFile(dir_ / "archive/pic/bg/a.png", "disk a");
        kest_test::WriteFile(dir_ / "second/bg/a.png", "second a");
        kest_test::WriteFile(dir_ / "second/bg/only.png", "second only");
        Write("data.arc", MakeArchive({{"bg/a.png", Bytes("arc a")}, {"bg/b.png", Bytes("arc b")}}));
        Write("old.arc", MakeArchive({{"bg/Mixed.png", Bytes("old")}}, true));
        const std::vector<uint8_t> inner = MakeArchive({{"x.png", Bytes("inner x")}});
        Write("outer.arc", MakeArchive({{"sub/inner.arc", inner}, {"y.png", Bytes("outer y")}}));
        Calls().clear();
        mng_.reset(new KestStreamMng());
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { kest_test::WriteFile(dir_ / name, Str(bytes)); }

    std::string Read(const char* name) {
        IKStream* raw = nullptr;
        if (FAILED(mng_->Open(name, &raw)) || raw == nullptr) return "<none>";
        ref_ptr<IKStream> s;
        s.attach(raw);
        std::string text(s->GetSize(), '\0');
        s->Read(text.data(), static_cast<uint32_t>(text.size()));
        return text;
    }

    kest_test::TempDir dir_;
    ManagerScope scope_;
    ref_ptr<KestStreamMng> mng_;
};

}  // namespace

TEST_F(StreamMngTest, ResultKindsOfTheWalk) {
    struct Case {
        const char* name;
        int32_t kind;
    } cases[] = {
        {"archive/pic/bg/a.png", 2},
        {"ARCHIVE/Pic/BG/A.PNG", 2},  // the disk is looked up ignoring ASCII case
        {"archive\\pic//bg\\a.png", 2},
        {"x|archive/pic/bg/a.png", 2},
        {"folder/", 1},
        {"folder", 0},               // a folder cannot be opened as a file
        {"missing/a.png", 1},
        {"data.arc/", 5},
        {"data.arc/bg/", 5},
        {"data.arc/bg", 5},
        {"data.arc/bg/a.png", 6},
        {"data.arc/BG/A.png", 6},    // version 2.1: any case
        {"data.arc/bg/zz.png", 0},
        {"old.arc/bg/Mixed.png", 6},
        {"old.arc/BG/MIXED.PNG", 0}, // version 2.0: the stored case only
        {"outer.arc/sub/inner.arc/x.png", 6},
        {"outer.arc/SUB/INNER.ARC/X.PNG", 6},
        {"outer.arc/sub/inner.arc/", 6},  // inside an archive a trailing separator is dropped
        {"outer.arc/y.png/z", 0},    // a member that is no archive
        {"", 1},
        // Names that climb out of the game folder are refused.
        {"../outside.txt", 0},
        {"folder/../data.arc/", 0},
        {"/etc/passwd", 0},
        {"//host/share/x", 0},
        {"c:/x", 0},
        {"folder/./x", 0},
        {"./data.arc/bg/a.png", 6},  // a leading "./" names the game folder
    };
    for (const Case& c : cases) EXPECT_EQ(mng_->Exists(c.name), c.kind) << c.name;
    const std::string version = std::string("data.arc/") + kKestArchiveVersionName;
    EXPECT_EQ(mng_->Exists(version.c_str()), 0);

    EXPECT_EQ(Read("archive/pic/bg/a.png"), "disk a");
    EXPECT_EQ(Read("data.arc/BG/B.PNG"), "arc b");
    EXPECT_EQ(Read("outer.arc/sub/inner.arc/x.png"), "inner x");
    EXPECT_EQ(Read("missing/a.png"), "<none>");
    EXPECT_EQ(Read("data.arc/bg/"), "<none>");
}

TEST_F(StreamMngTest, WildcardsAreNeverInterpreted) {
    kest_test::WriteFile(dir_ / "star.txt", "s");
    EXPECT_EQ(mng_->Exists("star.txt"), 2);
    EXPECT_EQ(mng_->Exists("st*.txt"), 1);
    EXPECT_EQ(mng_->Exists("sta?.txt"), 1);
    EXPECT_EQ(mng_->Exists("data.arc/bg/*.png"), 0);
}

TEST_F(StreamMngTest, AliasesStandForOrderedLists) {
    EXPECT_EQ(mng_->SetPath("pic", "archive/pic"), S_OK);
    EXPECT_EQ(mng_->GetPaths("pic"), std::vector<std::string>{"archive/pic/"});
    EXPECT_EQ(Read("pic/bg/a.png"), "disk a");
    EXPECT_EQ(mng_->Exists("pic"), 1);  // no separator: never an alias, and no such file
    EXPECT_EQ(Read("x|pic/bg/a.png"), "disk a");

    mng_->AddPath("pic", "second");
    mng_->AddPath("pic", "");  // adds nothing
    EXPECT_EQ(mng_->GetPaths("pic").size(), 2u);
    EXPECT_EQ(Read("pic/bg/a.png"), "disk a");         // the first path that yields a stream wins
    EXPECT_EQ(Read("pic/bg/only.png"), "second only");
    EXPECT_EQ(mng_->Exists("pic/bg/none.png"), 0);
    EXPECT_EQ(mng_->Exists("pic/bg/"), 0);              // no stream from any path

    mng_->SetPath("pic", "data.arc");
    EXPECT_EQ(Read("pic/bg/a.png"), "arc a");
    mng_->SetPath("nest", "outer.arc/sub/inner.arc");
    EXPECT_EQ(Read("nest/x.png"), "inner x");
    mng_->SetPath("up", "..");
    EXPECT_EQ(mng_->Exists("up/x"), 0);

    mng_->SetPath("pic/", "data.arc");  // stored with the slash: never matches
    mng_->SetPath("pic", "");
    EXPECT_EQ(mng_->GetPaths("pic").size(), 0u);
    EXPECT_EQ(mng_->Exists("pic/bg/a.png"), 1);  // an empty alias goes on to the disk
}

TEST_F(StreamMngTest, NestedArchivesAreOpenedOnceAndTheCacheKeepsTwenty) {
    EXPECT_EQ(mng_->Exists("outer.arc/sub/inner.arc/x.png"), 6);
    EXPECT_EQ(ArchiveOpens(), 2);
    EXPECT_EQ(mng_->Exists("outer.arc/sub/inner.arc/x.png"), 6);
    EXPECT_EQ(mng_->Exists("outer.arc/y.png"), 6);
    EXPECT_EQ(ArchiveOpens(), 2);

    for (int i = 0; i < 21; ++i) Write("a" + std::to_string(i) + ".arc", MakeArchive({{"x", Bytes("x")}}));
    Calls().clear();
    for (int i = 0; i < 21; ++i) {
        const std::string name = "a" + std::to_string(i) + ".arc/x";
        EXPECT_EQ(mng_->Exists(name.c_str()), 6);
    }
    EXPECT_EQ(ArchiveOpens(), 21);
    EXPECT_EQ(mng_->Exists("a20.arc/x"), 6);
    EXPECT_EQ(mng_->Exists("a1.arc/x"), 6);
    EXPECT_EQ(ArchiveOpens(), 21);  // both still cached
    EXPECT_EQ(mng_->Exists("a0.arc/x"), 6);
    EXPECT_EQ(ArchiveOpens(), 22);  // the least recently used one was dropped
}

TEST_F(StreamMngTest, OpenStreamCreatesAndPublishesTheManager) {
    ref_ptr<IKStream> s = KestOpenStream("data.arc/bg/a.png");
    ASSERT_TRUE(s.get() != nullptr);
    EXPECT_EQ(s->GetSize(), 5u);
    IUnknown* published = nullptr;
    ASSERT_EQ(KestGetInterfaceMng()->QueryInstance(IID_KestStreamMngInstance, &published), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(KestIfSingleton<IKStreamMng>::Get(IID_KestStreamMngInstance, CLSID_KestStreamMng)),
              published);
    published->Release();
    EXPECT_TRUE(KestOpenStream("nothing/here").get() == nullptr);

    IKArchive* archive = nullptr;
    ASSERT_EQ(mng_->OpenArchive("outer.arc/sub/inner.arc", &archive), S_OK);
    ref_ptr<IKArchive> held;
    held.attach(archive);
    IKStream* member = nullptr;
    EXPECT_EQ(archive->OpenFile("x.png", &member), S_OK);
    if (member != nullptr) member->Release();
    EXPECT_EQ(mng_->OpenArchive("archive/pic/bg/a.png", &archive), E_FAIL);
}

TEST(StreamMngPath, NormaliseAndSegments) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a\\b//c", "a/b/c"}, {"\\\\host\\x", "//host/x"}, {"a///", "a/"}, {"", ""},
                 {"\x95\x5C/x", "\x95\x5C/x"}, {"ab\x95", "ab\x95"}};
    for (const Case& c : cases) {
        std::string s = c.in;
        KestStreamMng::NormalizePath(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    std::string rest = "//host/x/y", head;
    ASSERT_TRUE(KestStreamMng::TakeSegment(rest, head));
    EXPECT_EQ(head, "//host/");
    ASSERT_TRUE(KestStreamMng::TakeSegment(rest, head));
    EXPECT_EQ(head, "x/");
    ASSERT_TRUE(KestStreamMng::TakeSegment(rest, head));
    EXPECT_EQ(head, "y");
    EXPECT_FALSE(KestStreamMng::TakeSegment(rest, head));
}

TEST_F(StreamMngTest, DebugRunsNameTheStreamsThatDoNotOpen) {
    for (bool debug : {false, true}) {
        kp::SetDebugOutputEnabled(debug);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(KestOpenStream("data.arc/bg/a.png").get() != nullptr);
        EXPECT_TRUE(KestOpenStream("pic/missing.png").get() == nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, debug ? "stream: not found: pic/missing.png\n" : "");
    }
    kp::SetDebugOutputEnabled(false);
}

// An archive that does not open is named once in the system log (with every later lookup
// through it failing quietly), the top one and a nested one alike.
TEST_F(StreamMngTest, ADamagedArchiveIsNamedOnce) {
    Write("bad.arc", Bytes("not an archive at all, but long enough to hold a header of ninety-two bytes...."));
    const std::vector<uint8_t> inner = Bytes("cut");
    Write("holder.arc", MakeArchive({{"in.arc", inner}}));
    KestSystemLog().Close();
    std::filesystem::remove(dir_ / "log_system.txt");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Read("bad.arc/x.txt"), "<none>");
        EXPECT_EQ(Read("holder.arc/in.arc/x.txt"), "<none>");
    }
    KestSystemLog().Close();
    const std::string log = kest_test::ReadFile(dir_ / "log_system.txt");
    const std::string tail = "): not an archive, or its header or index is damaged; nothing in it can be read\n";
    EXPECT_EQ(log, "archive \"bad.arc\" cannot be opened (80004005" + tail + "archive \"holder.arc/IN.ARC\" cannot be opened (80004005" + tail);
}

// A folder is listed as Open reads its names: through every path of an alias in order (an
// earlier path's name hides the same name, any case, in a later one), into archives, their
// folders and archives nested in them; a name without an alias is the game folder's own.
TEST_F(StreamMngTest, AFolderIsListedThroughItsAliasesAndArchives) {
    mng_->SetPath("bg", "second/bg");
    mng_->AddPath("bg", "data.arc/bg");
    mng_->SetPath("inner", "outer.arc/sub/inner.arc");
    mng_->SetPath("old", "old.arc/bg");
    mng_->SetPath("gone", "missing/bg");
    const struct Case {
        const char* folder;
        std::vector<std::string> names;
    } cases[] = {
        {"bg/", {"a.png", "only.png", "B.PNG"}},
        {"inner/", {"X.PNG"}},
        {"old/", {"Mixed.png"}},
        {"gone/", {}},
        {"second/bg/", {"a.png", "only.png"}},
        {"outer.arc/", {"Y.PNG"}},
        {"nothing/", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestListResourceFolder(c.folder, mng_.get()), c.names) << c.folder;
    }
}
