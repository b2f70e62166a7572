// The page check: one crafted set of tables and rows, each row with the report lines it must
// give (every message once, on its own row), the rows that must give none, the effect lines
// in key order, the text window's measure, the voices through the stream manager (a name that
// would leave the voice folder counts as missing), and the held player and the tables left as
// they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/buffer.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/support.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

// Measures as a window of 8 name bytes and 20 text bytes would.
class MeasuringWindow : public TestWindow {
public:
    // Keeps the name before passing the call on, because IsNameDone judges the last stored string,
    // not anything drawn.
    HRESULT SetName(const char* name, const char* trueName) override {
        name_ = name;
        return TestWindow::SetName(name, trueName);
    }
    HRESULT SetText(const char* text) override {
        text_ = text;
        return TestWindow::SetText(text);
    }
    // The limits are inclusive and count bytes, not characters: the 11 bytes of "a long name"
    // exceed 8, and the 29 bytes of "a text longer than the window" exceed 20, while "hello" fits.
    bool IsNameDone() override { return name_.size() <= 8; }
    bool IsTextDone() override { return text_.size() <= 20; }

private:
    std::string name_, text_;
};

// Records each effect line by its key name instead of running it; the " check" suffix appears only
// if the check flag arrived, so an expected "effect 0 check" proves both the key and the flag.
class CheckDirector : public TestDirector {
public:
    HRESULT ExecEffectLine(IKCDBNode* line, IKCDBNode*, bool check) override {
        calls.push_back(std::string("effect ") + line->GetName() + (check ? " check" : ""));
        return 0;
    }
};

// Serialises a node so that two states can be compared as plain strings. attach takes over the
// reference that SaveToBuffer hands out, and the explicit size keeps zero bytes inside the data.
std::string Image(IKCDBNode* node) {
    IKBuffer* raw = nullptr;
    node->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    return std::string(reinterpret_cast<const char*>(image->GetData()), image->GetSize());
}

// Fills one standing-picture slot of a page; i becomes the key under "plane/stand", so slots need
// not be contiguous.
void Stand(IKCDBNode* p, int i, const char* name, const char* cloth, int32_t face) {
    const std::string at = "plane/stand/" + std::to_string(i) + "/";
    p->GetString((at + "name").c_str())->Set(name);
    p->GetString((at + "cloth").c_str())->Set(cloth);
    p->GetLong((at + "face").c_str())->Set(face);
}

// Holds two players: the fixture's own, which the director is initialised with, and checker, whose
// table the pages are checked against.
class PageCheckTest : public DirectorTest {
protected:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        kest_test::WriteFile(dir / "voice" / "a.wav", "RIFF");
        // Exists, but outside the voice folder, so the "outside" row with "../x.wav" cannot pass
        // merely because the file is absent.
        kest_test::WriteFile(dir / "x.wav", "RIFF");
        DirectorTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // tested here before player is used.
        if (HasFatalFailure()) return;
        director = ref_ptr<TestDirector>(new CheckDirector());
        director->Init(player.get());
        director->SetTextWindow(new MeasuringWindow());
        checker = ref_ptr<TestPlayer>(new TestPlayer());
        IKCDBNode* t = checker->table.get();
        t->GetString("bg/1/filename")->Set("bg1.pgx");
        t->GetString("cg/2/filename")->Set("ev2.pgx");
        t->GetString("stand/mio/stx")->Set("mio.stx");
        // Makes cloth "default" resolve to "school" for mio: face 3 is found there, face 4 is
        // reported.
        t->GetString("stand/mio/default_cloth")->Set("school");
        t->GetLong("stand/mio/face_map/school/3")->Set(30);
        t->GetString("stand/ken/stx")->Set("ken.stx");
        // ken has no default_cloth and two face maps: an empty cloth accepts face 1 from "casual",
        // while face 7 is in neither map and is reported.
        t->GetLong("stand/ken/face_map/casual/1")->Set(10);
        t->GetLong("stand/ken/face_map/default/5")->Set(50);
        // Has an stx but no face_map at all, which gives the table report rather than a cloth or
        // face report.
        t->GetString("stand/odd/stx")->Set("odd.stx");
        // A string where a face map node belongs: the key exists, yet cloth "wrong" must still
        // count as undefined.
        t->GetString("stand/mio/face_map/wrong")->Set("a value, not a node");
    }
    void TearDown() override {
        DirectorTest::TearDown();
        kp::SetGameDir("");
    }
    // The report lines and effect calls of one check of a new page set up by fill.
    template <class F>
    std::vector<std::string> Check(F fill) {
        // Every check gets a fresh page and an emptied call list, so rows cannot affect each
        // other. The filter works on a copy; calls itself keeps the window calls for tests that
        // look at them.
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        fill(page.get());
        calls.clear();
        EXPECT_EQ(director->CheckPage(checker.get(), page.get(), 0), 0);
        EXPECT_EQ(director->GetPlayer(), player.get());
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            if (c.rfind("log ", 0) == 0 || c.rfind("effect ", 0) == 0) out.push_back(c);
        }
        return out;
    }
    // The message goes through kp::Lit to match the logged text; arg is appended unchanged.
    static std::string Report(const char* utf8, const std::string& arg) { return std::string("log ") + kp::Lit(utf8) + arg; }

    kest_test::TempDir dir;
    ref_ptr<TestPlayer> checker;
};

TEST_F(PageCheckTest, EachProblemIsOneReportLine) {
    using Fill = void (*)(IKCDBNode*);
    // One page and its exact result; what only labels a failure.
    struct Row {
        const char* what;
        Fill fill;
        std::vector<std::string> reports;
    };
    const std::vector<Row> rows = {
        {"defined", [](IKCDBNode* p) {
             p->GetLong("plane/bg/no")->Set(1);
             p->GetLong("plane/cg/no")->Set(2);
             Stand(p, 0, "mio", "school", 3);
             Stand(p, 1, "mio", "default", 3);   // the default cloth of the table
             Stand(p, 2, "ken", "default", 5);   // no default cloth: the face map "default" itself
             Stand(p, 3, "ken", "", 1);          // no cloth: any face map with the face
             Stand(p, 9, "n", "", 0);            // "n" needs no table entry
             p->GetString("text/voice")->Set("a.wav");
         }, {}},
        {"bg", [](IKCDBNode* p) { p->GetLong("plane/bg/no")->Set(9); }, {Report("未定義のＢＧが使用されている:", "9")}},
        {"cg", [](IKCDBNode* p) { p->GetLong("plane/cg/no")->Set(8); }, {Report("未定義のＣＧが使用されている:", "8")}},
        {"character", [](IKCDBNode* p) { Stand(p, 4, "zed", "x", 1); }, {Report("未定義のキャラＩＤが使用されている:", "zed")}},
        {"cloth", [](IKCDBNode* p) { Stand(p, 0, "mio", "pyjama", 3); }, {Report("未定義の服装ＩＤが使用されている:", "pyjama")}},
        {"cloth as value", [](IKCDBNode* p) { Stand(p, 0, "mio", "wrong", 3); }, {Report("未定義の服装ＩＤが使用されている:", "wrong")}},
        {"face", [](IKCDBNode* p) { Stand(p, 5, "mio", "default", 4); }, {Report("未定義の表情番号が使用されている:", "4")}},
        {"face of any cloth", [](IKCDBNode* p) { Stand(p, 0, "ken", "", 7); }, {Report("未定義の表情番号が使用されている:", "7")}},
        {"table", [](IKCDBNode* p) { Stand(p, 0, "odd", "", 1); }, {Report("テーブルデータが異常:", "odd")}},
        {"voices", [](IKCDBNode* p) { p->GetString("text/voice")->Set((std::string("a.wav") + kp::Lit("＠") + "b.wav").c_str()); },
         {Report("ボイスファイルが存在しない:", "b.wav")}},
        {"outside", [](IKCDBNode* p) { p->GetString("text/voice")->Set("../x.wav"); },
         {Report("ボイスファイルが存在しない:", "../x.wav")}},
        {"too long", [](IKCDBNode* p) {
             p->GetString("text/name")->Set("a long name");
             p->GetString("text/text")->Set("a text longer than the window");
         }, {Report("名前がはみ出している:", "a long name"), Report("テキストがはみ出している:", "a text longer than the window")}},
        {"command", [](IKCDBNode* p) {
             // The background number and the effect line would each give a line on an ordinary
             // page, as the "bg" and "effects" rows show; the command must suppress both.
             p->GetString("sequence/command")->Set("wait");
             p->GetLong("plane/bg/no")->Set(9);
             p->GetString("effect/line/0/command")->Set("shake");
         }, {}},
        {"effects", [](IKCDBNode* p) {
             // Written in the order 1, 0 so that the expected order cannot come from insertion.
             p->GetString("effect/line/1/command")->Set("b");
             p->GetString("effect/line/0/command")->Set("a");
         }, {"effect 0 check", "effect 1 check"}},
    };
    const std::string before = Image(checker->table.get());
    for (const Row& row : rows) {
        // Compares whole vectors, so an extra, repeated or reordered line fails as well as a
        // missing one.
        EXPECT_EQ(Check(row.fill), row.reports) << row.what;
    }
    EXPECT_EQ(Image(checker->table.get()), before);
}

TEST_F(PageCheckTest, CommandRowLeavesTheTextWindowAlone) {
    Check([](IKCDBNode* p) {
        p->GetString("sequence/command")->Set("wait");
        p->GetString("text/text")->Set("hello");
    });
    // Looks at the unfiltered calls: no window call may appear either.
    EXPECT_TRUE(calls.empty());
    Check([](IKCDBNode* p) { p->GetString("text/text")->Set("hello"); });
    // The counterpart without a command: the same text does reach the window, which is cleared
    // afterwards, so the empty list above is not just a page that never makes calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"name /", "text hello", "clear"}));
}

TEST_F(PageCheckTest, EarlierPlayerComesBackAlsoWhenAnEffectThrows) {
    struct Thrower : CheckDirector {
        // Leaves CheckPage by exception in the middle of the check, so the player can only be put
        // back while the stack unwinds.
        HRESULT ExecEffectLine(IKCDBNode*, IKCDBNode*, bool) override { throw KestAppQuitException(); }
    };
    ref_ptr<TestDirector> thrower(new Thrower());
    thrower->Init(player.get());
    ref_ptr<IKCDBNode> page = KestCreateCDBNode();
    page->GetString("effect/line/0/command")->Set("a");
    EXPECT_THROW(thrower->CheckPage(checker.get(), page.get(), 0), KestAppQuitException);
    EXPECT_EQ(thrower->GetPlayer(), player.get());
    // This director is local to the test and not the fixture's director member, so the test ends
    // it itself.
    thrower->Term();
}

}  // namespace
