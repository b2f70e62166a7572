// The call stack outside a running loop: go and gosub with the label-kind rules and their
// check mode, return and exit, entering a label at a line, the decoding of rows, the position
// prefix of messages, and the sweep of continual effects when a scope is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

using namespace kest_scenario_test;

namespace {

// Big labels a, x, c with small labels; sub labels s and t.
const char* const kLabels =
    "%line%,%seq%\n"
    "1,@a\n2,*x\n3,\n4,@x\n5,*y\n6,&s\n7,*z\n8,@c\n9,*x\n10,&t\n11,\n";

class CallStack : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_EQ(Append(kLabels, "b"), S_OK);
    }
    // The log lines without their position prefix.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> out;
        for (const std::string& line : TakeLog()) out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }
    void Start(const char* label) {
        player->GetCallStack().clear();
        player->SyncCurrentFrame();
        ASSERT_EQ(player->Go(label), S_OK) << label;
    }
    std::vector<std::string> Keys() {
        std::vector<std::string> out;
        for (const KestScCallFrame& f : player->GetCallStack()) out.push_back(f.label.key);
        return out;
    }
};

TEST_F(CallStack, GoFollowsTheLabelKinds) {
    struct Case {
        const char* from;
        const char* target;
        HRESULT result;
        const char* frame;    // the label of the frame afterwards
        const char* message;  // "" for none
        std::string where = {};  // the line after it that names where the label is, "" for none
    } cases[] = {
        {"a", "x", S_OK, "a.x", ""},  // the small label of this big label before the big label x
        {"c", "x", S_OK, "c.x", ""},
        {"x", "x", S_OK, "x", ""},
        {"x.y", "a", S_OK, "a", ""},
        {"s", "z", S_OK, "s.z", ""},
        {"a", "y", E_FAIL, "a", "go:指定ラベルが見つからない:(y);",
         "\"y\" is a small label of \"x\" (b(5) (line 6)): a $go or a menu entry reaches only a small label of the label "
         "it runs in, or a big label, so \"x.y\" is refused too (go:飛び先が、他の大ラベルまたはサブラベルに属している); "
         "go to \"x\", or make it a big label (@y)"},
        {"a", "x.y", E_FAIL, "a", "go:飛び先が、他の大ラベルまたはサブラベルに属している(x.y)"},
        {"s", "a", E_FAIL, "s", "go:サブラベル内から、大ラベルへのgoはできません(a)"},
        {"s.z", "c", E_FAIL, "s.z", "go:サブラベル内から、大ラベルへのgoはできません(c)"},
        {"a", "s", E_FAIL, "a", "go:飛び先が、サブラベルです(s)"},
        {"a", "%s%n", E_FAIL, "a", "go:指定ラベルが見つからない:(%s%n);"},
    };
    for (const Case& c : cases) {
        Start(c.from);
        TakeLog();
        for (bool checkOnly : {true, false}) {
            EXPECT_EQ(player->GoTo(c.target, checkOnly), c.result) << c.from << " -> " << c.target;
            std::vector<std::string> expected = c.message[0] ? std::vector<std::string>{c.message}
                                                             : std::vector<std::string>{};
            if (!c.where.empty()) expected.push_back(c.where);
            EXPECT_EQ(TakeMessages(), expected) << c.from << " -> " << c.target;
            EXPECT_EQ(FrameKey(), checkOnly ? c.from : c.frame) << c.from << " -> " << c.target;
        }
        EXPECT_EQ(player->GetCallStack().size(), 1u);
    }
    // On an empty stack any label may be entered, and a fresh frame is pushed even in the
    // check mode or for a label that does not exist.
    player->GetCallStack().clear();
    player->SyncCurrentFrame();
    EXPECT_EQ(player->GoTo("s.z", true), S_OK);
    EXPECT_EQ(player->GetCallStack().size(), 1u);
    EXPECT_EQ(FrameKey(), "");
    player->GetCallStack().clear();
    player->SyncCurrentFrame();
    EXPECT_EQ(player->GoTo("s.z", false), S_OK);
    EXPECT_EQ(FrameKey(), "s.z");
    EXPECT_EQ(player->GoEx("a"), S_OK);  // no kind rules: from a sub label to a big label
    EXPECT_EQ(FrameKey(), "a");
    player->GetCallStack().clear();
    player->SyncCurrentFrame();
    EXPECT_EQ(player->Go("nope"), E_FAIL);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[memory(-1):0] go:指定ラベルが見つからない:(nope);"});
    EXPECT_EQ(player->GetCallStack().size(), 1u);
}

TEST_F(CallStack, Gosub) {
    struct Case {
        const char* target;
        const char* back;
        HRESULT result;
        std::vector<std::string> frames;
        std::vector<std::string> messages;
    } cases[] = {
        {"s", "x", S_OK, {"a.x", "s"}, {}},
        {"c", "x", E_FAIL, {"a.x"}, {"gosub:飛び先ラベルがサブラベルではありません(c)"}},
        {"nope", "x", E_FAIL, {"a.x"}, {"gosub:飛び先ラベルが見つからない(nope)"}},
        {"s.z", "nope", S_OK, {"a", "s.z"},
         {"go:指定ラベルが見つからない:(nope);", "gosub:戻り先ラベル設定失敗(nope)"}},
    };
    for (const Case& c : cases) {
        Start("a");
        TakeLog();
        EXPECT_EQ(player->GosubTo(c.target, c.back, true), c.result) << c.target;
        EXPECT_EQ(TakeMessages(), c.messages) << c.target;
        EXPECT_EQ(Keys(), std::vector<std::string>{"a"}) << c.target;
        EXPECT_EQ(player->Gosub(c.target, c.back), c.result) << c.target;
        EXPECT_EQ(TakeMessages(), c.messages) << c.target;
        EXPECT_EQ(Keys(), c.frames) << c.target;
    }

    // Three frames in the state report, the top one marked.
    Start("a");
    ASSERT_EQ(player->Gosub("s", "x"), S_OK);
    ASSERT_EQ(player->Gosub("t", "z"), S_OK);
    ref_ptr<KestMemStream> report(new KestMemStream());
    player->WriteStateReport(report.get(), KEST_SC_REPORT_SEQUENCE);
    const std::string tail = " （章タイトル:\"\"） \n";
    EXPECT_EQ(Utf8(Contents(report.get())), "\n[シーケンス情報]\n[  00] ラベル:a.x 行番号:2" + tail +
                                                "[  01] ラベル:s.z 行番号:7" + tail + "[★02] ラベル:t 行番号:10" + tail);

    // Returns go back down; a return on an empty stack does nothing.
    for (const std::vector<std::string>& left :
         {std::vector<std::string>{"a.x", "s.z"}, std::vector<std::string>{"a.x"}, std::vector<std::string>{}}) {
        EXPECT_EQ(player->ReturnFrame(true), S_OK);
        EXPECT_EQ(player->Return(), S_OK);
        EXPECT_EQ(Keys(), left);
    }
    EXPECT_EQ(player->Return(), S_OK);
    EXPECT_EQ(player->GetCurrentFrame(), nullptr);
}

TEST_F(CallStack, ExitStoresItsCode) {
    struct Case {
        const char* code;
        const char* stored;
    } cases[] = {{"title", "title"}, {nullptr, ""}, {"", ""}};
    for (const Case& c : cases) {
        Start("a");
        settings->GetString("exit/code")->Set("before");
        EXPECT_EQ(player->ExitRun(c.code, true), S_OK);
        EXPECT_EQ(player->GetCallStack().size(), 1u);
        EXPECT_EQ(TextAt(settings.get(), "exit/code"), "before");
        EXPECT_EQ(player->Exit(c.code), S_OK);
        EXPECT_TRUE(player->IsCallStackEmpty());
        EXPECT_EQ(player->GetCurrentFrame(), nullptr);
        EXPECT_EQ(TextAt(settings.get(), "exit/code"), c.stored);
    }
}

TEST_F(CallStack, EnterLabelAtALine) {
    // Line 3 stands on the third row after "↓" rows; line 9 is beyond the label's rows.
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@e,\n2,,t\n↓,,t\n3,,t\n4,$x,\n,,\n", "e"), S_OK);
    struct Case {
        const char* key;
        int32_t line;
        HRESULT result;
        int32_t row;
        int32_t frameLine;
    } cases[] = {
        {"e", 3, S_OK, 4, 3}, {"e", 1, S_OK, 1, 1}, {"e", 9, E_FAIL, 1, 1}, {"nope", 1, E_FAIL, -1, 0},
        // Line 0 is no script line, although the empty row after the label reads as 0.
        {"e", 0, E_FAIL, 1, 1},
    };
    for (const Case& c : cases) {
        player->GetCallStack().clear();
        player->SyncCurrentFrame();
        EXPECT_EQ(player->EnterLabel(c.key, c.line), c.result) << c.key << " " << c.line;
        ASSERT_NE(player->GetCurrentFrame(), nullptr);
        EXPECT_EQ(player->GetCurrentFrame()->row, c.row) << c.key << " " << c.line;
        EXPECT_EQ(player->GetCurrentFrame()->line, c.frameLine) << c.key << " " << c.line;
    }
    EXPECT_TRUE(TakeLog().empty());  // silently
}

TEST_F(CallStack, ClassifyRowAndTheLogPrefix) {
    ASSERT_EQ(Append("%line%,%seq%,%text%\n"
                     "30,@n,\n"
                     "↓,\"$go  there , \"\"a,b\"\"\",\n"
                     "12abc,#note,\n"
                     "↓,*m,\n"
                     "31,,text\n"
                     "32,$solo,\n",
                     "N"),
              S_OK);
    ASSERT_EQ(player->Go("n"), S_OK);
    KestScCallFrame* frame = player->GetCurrentFrame();
    IKCDBNode* page = player->GetPageNode();
    page->GetStringArray("sequence/param")->SetAt("stale", 3);
    struct Case {
        int32_t row;
        int32_t kind;
        int32_t line;  // the frame's line afterwards
        std::vector<std::string> params;
    } cases[] = {
        {1, 1, 30, {}}, {2, 2, 30, {"there ", "a,b"}}, {3, 0, 12, {}}, {4, 1, 12, {}}, {5, 3, 31, {}},
        {6, 2, 32, {}},
    };
    for (const Case& c : cases) {
        frame->row = c.row;
        EXPECT_EQ(player->ClassifyRow(), c.kind) << c.row;
        EXPECT_EQ(frame->line, c.line) << c.row;
        if (c.kind != 2) continue;
        IKCDBData* params = page->GetData("sequence/param");
        ASSERT_NE(params, nullptr);
        auto* list = static_cast<IKCDBDataStringArray*>(params);
        std::vector<std::string> got;
        for (int32_t i = 0; i < list->GetCount(); ++i) got.push_back(list->GetAt(i));
        EXPECT_EQ(got, c.params) << c.row;
    }
    EXPECT_EQ(TextAt(page, "sequence/command"), "$solo");

    frame->row = 12;
    frame->line = 30;
    TakeLog();
    player->Go("zz");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[N(12):30] go:指定ラベルが見つからない:(zz);"});
}

TEST_F(CallStack, ScopeChangesSweepContinualEffects) {
    struct Effect {
        const char* name;
        int32_t execCount, stackLevel;
        const char* label;
        int32_t continual;
    };
    IKCDBNode* page = player->GetPageNode();
    auto add = [&](const Effect& e) {
        IKCDBNode* node = page->CreateNode((std::string("effect/continual/") + e.name).c_str());
        node->GetLong("sys/exec_count")->Set(e.execCount);
        node->GetLong("sys/stack_level")->Set(e.stackLevel);
        node->GetString("sys/label")->Set(e.label);
        node->GetLong("sys/continual")->Set(e.continual);
    };
    auto state = [&](const char* name) -> std::string {
        IKCDBNode* node = page->FindNode((std::string("effect/continual/") + name).c_str());
        if (node == nullptr) return "deleted";
        return std::to_string(LongAt(node, "sys/exec_count")) + "," + std::to_string(LongAt(node, "sys/stack_level")) +
               "," + TextAt(node, "sys/label") + "," + std::to_string(LongAt(node, "sys/continual"));
    };

    // Inside the sub label s (two frames, run depth 0), then back in a.
    Start("a");
    ASSERT_EQ(player->Gosub("s", "x"), S_OK);
    for (const Effect& e : {Effect{"inner", 0, 2, "s", 0}, Effect{"marked", 0, 2, "s", 1}, Effect{"outer", 0, 1, "a", 0},
                            Effect{"other_run", 1, 2, "s", 0}, Effect{"sibling", 0, 1, "x", 0}}) {
        add(e);
    }
    player->Return();
    struct Case {
        const char* name;
        const char* state;
    } afterReturn[] = {
        {"inner", "deleted"}, {"marked", "0,1,a,0"}, {"outer", "0,1,a,0"}, {"other_run", "1,2,s,0"},
        {"sibling", "deleted"},
    };
    for (const Case& c : afterReturn) EXPECT_EQ(state(c.name), c.state) << c.name;

    // An exit leaves no frame: the owner is the empty text.
    add({"at_zero", 0, 0, "", 0});
    add({"at_zero_marked", 0, 0, "x", 1});
    player->Exit(nullptr);
    const Case afterExit[] = {
        {"marked", "deleted"}, {"outer", "deleted"}, {"other_run", "1,2,s,0"}, {"at_zero", "0,0,,0"},
        {"at_zero_marked", "0,0,,0"},
    };
    for (const Case& c : afterExit) EXPECT_EQ(state(c.name), c.state) << c.name;

    // Aging adds one to every lifetime.
    player->AgeContinualEffects();
    player->AgeContinualEffects();
    EXPECT_EQ(LongAt(page, "effect/continual/at_zero/sys/lifetime"), 2);
}

}  // namespace
