// Variables and defines: where names are looked up, defining, reading and writing, operands,
// the built-in variables of a fresh play, and the define marks of texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenario_fixture.h"

using namespace kest_scenario_test;

namespace {

// The tests get an initialized player whose log goes to memory. The stream is attached after
// Initialize, so it holds only what is logged from then on.
class Variables : public PlayerTest {
protected:
    void SetUp() override {
        // The name must be set before Initialize, since the first test expects to find it in the
        // global node afterwards.
        settings->GetString("app/name")->Set("test");
        ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
        log = new KestMemStream();
        player->SetLogStream(log.get(), false);
    }
    // Returns the log written since the last call as UTF-8. A fresh stream takes the place of the
    // old one, attached with false as the second argument; a test that wants true must call
    // SetLogStream again.
    std::string TakeLog() {
        std::string text = Utf8(Contents(log.get()));
        log = new KestMemStream();
        player->SetLogStream(log.get(), false);
        return text;
    }
    ref_ptr<KestMemStream> log;
};

// LongAt gives -999 where there is no long, so the %memory% check on the local node shows that
// this flag exists only in the global one, while %jump% has a copy in the local defaults too.
TEST_F(Variables, BuiltInsAndTheNodesOfAFreshPlay) {
    EXPECT_EQ(LongAt(player->GetLocalNode(), "flags/%cmp_flag%"), 0);
    EXPECT_EQ(LongAt(player->GetLocalNode(), "flags/%jump%"), 0);
    EXPECT_EQ(LongAt(player->GetLocalDefaultNode(), "flags/%jump%"), 0);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/%memory%"), 0);
    EXPECT_EQ(LongAt(player->GetLocalNode(), "flags/%memory%"), -999);
    EXPECT_EQ(TextAt(player->GetGlobalNode(), "app/name"), "test");
    EXPECT_NE(player->GetGlobalNode()->FindNode("config"), nullptr);
}

// A name starting with "$" is looked up in the global node, so $both is 2 and not the local 1.
// Other names try the local node first and fall back to the global one: both is 3, g_only is 5.
// The "$" is part of the stored key, which is why $g_only does not find g_only.
TEST_F(Variables, LookupOrderByTheFirstCharacter) {
    player->DefineVariable("$both", true, 1, true);
    player->DefineVariable("$both", false, 2, true);
    player->DefineVariable("both", true, 3, true);
    player->DefineVariable("both", false, 4, true);
    player->DefineVariable("g_only", false, 5, true);
    struct Case {
        const char* name;
        bool defined;
        int32_t value;
    } cases[] = {{"$both", true, 2}, {"both", true, 3}, {"g_only", true, 5}, {"$g_only", false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(player->IsVariableDefined(c.name), c.defined) << c.name;
        // Undefined names are not read, because that would write a report and break the empty-log
        // check at the end.
        if (c.defined) {
            EXPECT_EQ(player->GetVariable(c.name), c.value) << c.name;
        }
    }
    // Writing picks the same node as reading and changes only that one: the global both keeps 4
    // and the local $both keeps 1.
    EXPECT_EQ(player->SetVariable("both", 30), S_OK);
    EXPECT_EQ(LongAt(player->GetLocalNode(), "flags/both"), 30);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/both"), 4);
    EXPECT_EQ(player->SetVariable("$both", 20), S_OK);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/$both"), 20);
    EXPECT_EQ(LongAt(player->GetLocalNode(), "flags/$both"), 1);
    EXPECT_EQ(TakeLog(), "");
}

// The arguments of DefineVariable are the name, local or global, the value, and whether to
// overwrite. Without overwriting, an existing long keeps its value, but the default copy of a
// local variable still takes the new one.
TEST_F(Variables, DefineWithAndWithoutOverwrite) {
    IKCDBNode* local = player->GetLocalNode();
    IKCDBNode* defaults = player->GetLocalDefaultNode();
    EXPECT_TRUE(player->DefineVariable("v", true, 1, false));
    EXPECT_TRUE(player->DefineVariable("v", true, 2, false));  // kept, but the default follows
    EXPECT_EQ(LongAt(local, "flags/v"), 1);
    EXPECT_EQ(LongAt(defaults, "flags/v"), 2);
    player->DefineVariable("v", true, 3, true);
    EXPECT_EQ(LongAt(local, "flags/v"), 3);

    player->DefineVariable("g", false, 1, false);
    player->DefineVariable("g", false, 2, false);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/g"), 1);
    EXPECT_EQ(LongAt(defaults, "flags/g"), -999);  // global variables have no default copy

    // A value of another type is no variable and is replaced by the definition.
    local->GetString("flags/s")->Set("text");
    EXPECT_FALSE(player->IsVariableDefined("s"));
    // Even without overwriting, the string gives way to 7, since only an existing long counts as a
    // value to keep.
    player->DefineVariable("s", true, 7, false);
    EXPECT_EQ(player->GetVariable("s"), 7);

    // The last definition also moved the default to 3, so the reset turns 9 back into 3 rather
    // than into the earlier 2.
    player->SetVariable("v", 9);
    EXPECT_EQ(player->ResetLocalFromDefaults(), S_OK);
    EXPECT_EQ(LongAt(local, "flags/v"), 3);
}

// Reading an undefined name gives 0 and writing one gives E_FAIL. Both are reported, and neither
// adds the name to a node.
TEST_F(Variables, UndefinedNamesAreReportedAndNothingIsCreated) {
    auto file = std::make_shared<KestScScriptFile>();
    file->name = "main";
    player->GetCallStack().push_back(KestScCallFrame{file, 4, 12, {}});
    player->SyncCurrentFrame();
    player->SetLogStream(log.get(), true);

    EXPECT_EQ(player->GetVariable("nope"), 0);
    EXPECT_EQ(TakeLog(), "[main(4):12] 定義されていない変数が参照されました(nope)\r\n");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"[main(4):12] 定義されていない変数が参照されました(nope)"});

    // TakeLog attached its new stream with false, so true has to be set again before the next
    // call.
    player->SetLogStream(log.get(), true);
    EXPECT_EQ(player->SetVariable("%s%d", 1), E_FAIL);  // a name is data, never a format
    EXPECT_EQ(TakeLog(), "");
    // The failed write shows a box without a position and leaves the log empty, unlike the read
    // above.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"定義されていない変数が参照されました(%s%d)"});
    EXPECT_FALSE(player->IsVariableDefined("nope"));
    EXPECT_FALSE(player->IsVariableDefined("%s%d"));
    EXPECT_EQ(player->GetLocalNode()->GetData("flags/nope"), nullptr);
    EXPECT_EQ(player->GetGlobalNode()->GetData("flags/nope"), nullptr);
    player->GetCallStack().clear();
    player->SyncCurrentFrame();
}

// EvaluateOperand prefers a defined variable, then reads leading digits and falls back to 0 in
// silence. EvaluateNumberOrVariable takes a whole number first and treats other text as a name, so
// " 8z" is 8 for the first but an undefined name, reported and 0, for the second. Numbers too
// large are held at 2147483647.
TEST_F(Variables, Operands) {
    player->DefineVariable("12", true, 99, true);  // a variable may be named by digits
    player->DefineVariable("x", false, 5, true);
    struct Case {
        const char* text;
        int32_t operand;    // EvaluateOperand
        int32_t number;     // EvaluateNumberOrVariable
        bool reported;      // EvaluateNumberOrVariable reported an undefined name
    } cases[] = {
        {"12", 99, 12, false},  {"x", 5, 5, false},     {"34", 34, 34, false},  {"-7", -7, -7, false},
        {" 8z", 8, 0, true},    {"abc", 0, 0, true},    {"+3", 3, 3, false},    {"", 0, 0, true},
        {"99999999999", 2147483647, 2147483647, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player->EvaluateOperand(c.text), c.operand) << c.text;
        // The log must be emptied between the two calls, so that the later check sees only what
        // EvaluateNumberOrVariable reported.
        EXPECT_EQ(TakeLog(), "") << c.text;
        EXPECT_EQ(player->EvaluateNumberOrVariable(c.text), c.number) << c.text;
        EXPECT_EQ(!TakeLog().empty(), c.reported) << c.text;
    }
}

// A mark is looked up under "define/" with the spaces around its name removed, in the local node
// before the table. An unknown name or a value that is not a string becomes the error text. The
// ends of the whole text are trimmed, while the space before "says" stays.
TEST_F(Variables, DefineMarks) {
    player->GetTableNode()->GetString(Sjis("define/名前").c_str())->Set(Sjis("表の名").c_str());
    player->GetTableNode()->GetString("define/both")->Set("table");
    // The value looks like a mark for itself. Inserted text is not scanned again, so the expansion
    // ends after one step.
    player->GetTableNode()->GetString("define/loop")->Set("<!loop>");
    player->GetTableNode()->GetLong("define/num")->Set(5);  // no text: does not count
    player->GetLocalNode()->GetString("define/both")->Set("local");
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"  <!  名前  > says  \t\r\n", "表の名 says"},
        {"<!both>", "local"},
        {"a<!nope>b", "a[置き換えエラー]b"},
        {"<!num>", "[置き換えエラー]"},
        {"ソ表<!名前>ソ表", "ソ表表の名ソ表"},  // trail bytes 0x5C beside the mark
        {"<!loop>", "<!loop>"},                  // a value is inserted as it is
        {"x <! both", "x <! both"},              // no ">": the mark stays as text
        {"<!both><!both", "local<!both"},
        {"<>!<", "<>!<"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8(player->ExpandDefines(Sjis(c.text).c_str())), c.expanded) << c.text;
    // A null text gives an empty string rather than a failure.
    EXPECT_EQ(player->ExpandDefines(nullptr), "");
}

}  // namespace
