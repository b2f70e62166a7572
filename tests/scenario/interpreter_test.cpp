// The interpreter: words in capitals, unknown words in play and in the checker's mode, the
// parameter rule, the flow words, the comparisons, and the conditional rows and blocks with
// their skips (also one that runs off the last row).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words_fixture.h"

using namespace kest_scenario_test;

namespace {

using Interpreter = WordsTest;
using Lines = std::vector<std::string>;

// Each case runs a small script and compares the director's trace and the reported messages. Words
// are matched in any capitals, and a rejected word is reported and passed over: the run goes on
// with the next row.
TEST_F(Interpreter, ScriptsRunByTheWords) {
    player->DefineVariable("one", true, 1, true);
    struct Case {
        const char* what;
        const char* rows;
        Lines lines;     // between "init" and "term"
        // The numbers in a parameter message are the count given and the count allowed: "$GO b,c"
        // reports (2/1). The word is reported in small letters however the script writes it.
        Lines messages;  // of the run
    } cases[] = {
        {"capitals", "1,@t,\n2,$GO b,\n3,,never\n4,@b,\n5,$Go c,\n6,@c,\n7,,end\n",
         {"label t", "label b", "label c", "page c:7 [] [end]"},
         {}},
        {"an unknown word reaches the director as written", "1,@t,\n2,\"$Shake 1,\"\"a, b\"\"\"\n",
         {"label t", "command $Shake [1] [a, b]"},
         {}},
        {"too few", "1,@t,\n2,$go,\n3,,next\n", {"label t", "page t:3 [] [next]"}, {"$go:パラメータの数が不足しています"}},
        {"too many: no jump", "1,@t,\n2,\"$GO b,c\"\n3,,next\n4,@b,\n",
         {"label t", "page t:3 [] [next]", "label b"},
         {"$go:パラメータの数が多すぎます(2/1)"}},
        {"too many for none", "1,@t,\n2,$return x,\n3,,next\n",
         {"label t", "page t:3 [] [next]"},
         {"$return:パラメータの数が多すぎます(1/0)"}},
        {"a true line when the comparison holds", "1,@t,\n2,\"$cmp one,==,1\"\n↓,$true,\n↓,,A\n↓,$false,\n↓,,B\n3,,C\n",
         {"label t", "page t:2 [] [A]", "page t:3 [] [C]"},
         {}},
        {"a true line when it fails", "1,@t,\n2,\"$cmp one,!=,1\"\n↓,$true,\n↓,,A\n↓,$false,\n↓,,B\n3,,C\n",
         {"label t", "page t:2 [] [B]", "page t:3 [] [C]"},
         {}},
        {"a stopper with parameters is no stopper", "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$true,\n↓,,A\n↓,$false x,\n↓,,B\n3,,C\n",
         {"label t", "page t:3 [] [C]"},
         {}},
        {"$true last on its line", "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$true,\n3,,next\n", {"label t", "page t:3 [] [next]"}, {}},
        {"a skip off the last row of the only frame", "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$true,\n↓,,A\n", {"label t"}, {}},
        {"a skip that ends the only frame at a sub label", "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$true,\n↓,&s,\n↓,,A\n",
         {"label t"},
         {}},
        {"nested blocks skipped",
         "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$true_begin,\n↓,$false_begin,\n↓,$false_end,\n↓,,X\n↓,$true_end,\n↓,,Y\n",
         {"label t", "page t:2 [] [Y]"},
         {}},
        {"a true block restores its flag; the false block after it is skipped",
         "1,@t,\n2,\"$cmp 1,==,1\"\n↓,$true_begin,\n↓,\"$cmp 0,==,1\"\n↓,,X\n↓,$true_end,\n↓,$false_begin,\n↓,,Y\n"
         "↓,$false_end,\n↓,,Z\n",
         {"label t", "page t:2 [] [X]", "page t:2 [] [Z]"},
         {}},
        {"a false block runs on the flag 0", "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$false_begin,\n↓,,X\n↓,$false_end,\n",
         {"label t", "page t:2 [] [X]"},
         {}},
        {"a block whose end is on the next line",
         "1,@t,\n2,\"$cmp 0,==,1\"\n↓,$true_begin,\n↓,,X\n3,,Z\n↓,$true_end,\n4,,W\n",
         {"label t", "page t:3 [] [Z]", "page t:4 [] [W]"},
         {"$true_begin:スコープ対応が異常です", "$true_end:スコープ対応が異常です"}},
        {"more ends than begins in a skip", "1,@t,\n2,\"$cmp 1,==,1\"\n↓,$false_begin,\n↓,$true_end,\n↓,$false_end,\n↓,,X\n",
         {"label t", "page t:2 [] [X]"},
         {"$false_begin:スコープ対応が異常です", "$false_end:スコープ対応が異常です"}},
        {"an end without a begin", "1,@t,\n2,$false_end,\n", {"label t"}, {"$false_end:スコープ対応が異常です"}},
        {"$event_return outside a replay", "1,@t,\n2,$event_return,\n3,,after\n", {"label t", "page t:3 [] [after]"}, {}},
        {"gosub and return", "1,@t,\n2,\"$gosub s,back\"\n3,,never\n4,*back,\n5,,after\n6,&s,\n7,,in\n8,$return,\n9,,never\n",
         {"label t", "label s", "page s:7 [] [in]", "label t.back", "page t.back:5 [] [after]"},
         {}},
    };
    for (const Case& c : cases) {
        const Outcome out = RunScript(c.rows);
        // The director is started and ended once around every run, so the table leaves these two
        // lines out.
        Lines expected = {"init"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("term");
        EXPECT_EQ(out.lines, expected) << c.what;
        EXPECT_EQ(out.messages, c.messages) << c.what;
        // The stack must be empty even after the cases in which a skip runs off the last row or
        // ends at a sub label.
        EXPECT_TRUE(player->IsCallStackEmpty()) << c.what;
    }
}

TEST_F(Interpreter, UnknownWordsInTheCheckersMode) {
    // RunScript also passes over the rows in the checker's mode and collects those messages apart
    // from the ones of the play. For "$GOSUB s,back" the return label is looked up before the
    // target, so the two reports about "back" come before the one about "s".
    const Outcome out = RunScript("1,@t,\n2,$Shake 1,\n3,$go nowhere,\n4,\"$GOSUB s,back\"\n5,$menu_disable 1,\n");
    EXPECT_EQ(out.checkMessages, (Lines{"未定義のシーケンスコマンドかも知れません:$Shake",
                                         "go:指定ラベルが見つからない:(nowhere);",
                                         "go:指定ラベルが見つからない:(back);", "gosub:戻り先ラベル設定失敗(back)",
                                         "gosub:飛び先ラベルが見つからない(s)",
                                         "未定義のシーケンスコマンドかも知れません:$menu_disable"}));
    // In play the unknown words reach the director (the go fails and the run goes on).
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "command $Shake [1]", "command $menu_disable [1]", "term"}));
}

TEST_F(Interpreter, EveryWordInTheCheckersMode) {
    // The check pass of RunScript finds every row's state left alone; only the parameter rule
    // has something to report there.
    player->DefineVariable("v", true, 0, true);
    const Outcome out = RunScript(
        "1,@t,\n2,\"$fset v,3\"\n3,\"$fsub v,1\"\n4,\"$fmul v,2\"\n5,\"$fdiv v,0\"\n6,\"$fmod v,3\"\n"
        "7,\"$frand v,6\"\n8,\"$fcdb_get_local v,flags/v\"\n9,\"$fcdb_get_global v,x\"\n10,\"$fcdb_get_table v,x\"\n"
        "11,\"$fcdb_set_local flags/v,5\"\n12,\"$fcdb_set_global x,1\"\n13,\"$fcdb_set_table x,1\"\n"
        "14,$request_enable,\n15,$request_disable,\n16,\"$request quit,now\"\n17,$request_proc,\n"
        "18,\"$stand ken,dress\"\n19,$stand_reset,\n20,$true_end,\n21,$true_begin,\n↓,$false_end,\n"
        "22,$event_return,\n23,$cmp 1,\n24,\"$macro m,back,a\"\n25,*back,\n26,$exit code,\n27,&m,\n28,$return,\n");
    // Dividing by zero and the unmatched block ends are found only when the rows are played. The
    // $cmp with one parameter is reported in both passes.
    EXPECT_EQ(out.checkMessages, Lines{"$cmp:パラメータが異常です"});
    EXPECT_EQ(out.messages, (Lines{"$fdiv:0で割ることはできません", "$true_end:スコープ対応が異常です",
                                   "$true_begin:スコープ対応が異常です", "$cmp:パラメータが異常です"}));
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "label m", "label t.back", "term"}));
    EXPECT_EQ(player->GetVariable("v"), 5);
    EXPECT_EQ(TextAt(settings.get(), "exit/code"), "code");
}

TEST_F(Interpreter, Comparisons) {
    player->DefineVariable("v", true, 3, true);
    struct Case {
        const char* word;
        const char* a;
        const char* op;
        const char* b;
        // The flag before and after the word is kept apart from the word's result. The result
        // tells only whether the word was valid: "v >= 4" with v at 3 sets the flag to 0 and still
        // returns 1, while the unknown operator "=>" returns 0 and leaves the flag at 1.
        int32_t before;
        int32_t after;
        int32_t result;
        const char* message;
    } cases[] = {
        {"$cmp", "3", ">=", "3", 0, 1, 1, nullptr},
        {"$cmp", "v", ">=", "4", 1, 0, 1, nullptr},
        {"$CMP", "3", "=>", "3", 1, 1, 0, "$cmp:演算子が異常です"},
        {"$cmp", "-1", "<", "0", 0, 1, 1, nullptr},
        {"$cmp", "0", ">", "-1", 0, 1, 1, nullptr},
        {"$cmp", "+2", "<=", "2", 0, 1, 1, nullptr},
        {"$cmp", "2", "!=", "v", 0, 1, 1, nullptr},
        {"$cmp", "2", "==", "v", 1, 0, 1, nullptr},
        {"$cmp", "0", "||", "5", 0, 1, 1, nullptr},
        {"$cmp", "0", "||", "0", 1, 0, 1, nullptr},
        {"$cmp", "2", "&&", "0", 1, 0, 1, nullptr},
        {"$cmp", "2", "&&", "v", 0, 1, 1, nullptr},
        {"$and_cmp", "1", "==", "1", 0, 0, 1, nullptr},
        {"$and_cmp", "1", "==", "1", 1, 1, 1, nullptr},
        {"$and_cmp", "1", "==", "2", 1, 0, 1, nullptr},
        {"$or_cmp", "1", "==", "2", 1, 1, 1, nullptr},
        {"$or_cmp", "1", "==", "2", 0, 0, 1, nullptr},
        {"$or_cmp", "1", "==", "1", 0, 1, 1, nullptr},
        // Two texts are never compared as texts: an undefined name reads 0.
        {"$cmp", "abc", "==", "0", 0, 1, 1, "定義されていない変数が参照されました(abc)"},
    };
    for (const Case& c : cases) {
        // The flag is preset because $and_cmp and $or_cmp combine it with the new comparison: a
        // true comparison on a flag of 0 stays 0 for $and_cmp and becomes 1 for $or_cmp.
        player->SetVariable("%cmp_flag%", c.before);
        EXPECT_EQ(Exec(c.word, {c.a, c.op, c.b}), c.result) << c.word << " " << c.a << c.op << c.b;
        EXPECT_EQ(player->GetVariable("%cmp_flag%"), c.after) << c.word << " " << c.a << c.op << c.b;
        EXPECT_EQ(Messages(), c.message != nullptr ? Lines{c.message} : Lines{}) << c.word << " " << c.a << c.op << c.b;
    }

    // Exactly three parameters, the same report for the three words.
    for (const char* word : {"$cmp", "$and_cmp", "$OR_CMP"}) {
        // The flag starts at 1 so that a refused word that cleared it would be noticed.
        player->SetVariable("%cmp_flag%", 1);
        EXPECT_EQ(Exec(word, {"1", "=="}), 0) << word;
        EXPECT_EQ(Exec(word, {"1", "==", "1", "x"}), 0) << word;
        // All three words report under the name "$cmp", so the message does not tell which of them
        // the script used.
        EXPECT_EQ(Messages(), (Lines{"$cmp:パラメータが異常です", "$cmp:パラメータが異常です"})) << word;
        EXPECT_EQ(player->GetVariable("%cmp_flag%"), 1) << word;
    }

    // The checker's mode evaluates the operands and checks the operator but stores nothing.
    player->SetVariable("%cmp_flag%", 0);
    // The undefined name reads 0, so the comparison holds and would set the flag to 1 in play.
    // Here it must stay 0, though the name is still reported.
    EXPECT_EQ(Exec("$cmp", {"undefined", "==", "0"}, true), 1);
    EXPECT_EQ(Exec("$cmp", {"1", "=<", "0"}, true), 0);
    EXPECT_EQ(player->GetVariable("%cmp_flag%"), 0);
    EXPECT_EQ(Messages(), (Lines{"定義されていない変数が参照されました(undefined)", "$cmp:演算子が異常です"}));
}

TEST_F(Interpreter, ExitAndMacro) {
    struct Case {
        const char* rows;
        const char* code;
    } cases[] = {
        {"1,@t,\n2,$exit,\n3,,never\n", ""},
        {"1,@t,\n2,$exit title,\n3,,never\n", "title"},
    };
    for (const Case& c : cases) {
        // The preset value shows that a bare $exit writes an empty code and does not leave the old
        // one standing.
        settings->GetString("exit/code")->Set("before");
        EXPECT_EQ(RunScript(c.rows).lines, (Lines{"init", "label t", "term"})) << c.rows;
        EXPECT_EQ(TextAt(settings.get(), "exit/code"), c.code) << c.rows;
    }

    Lines args;
    director->onPage = [&] {
        // The arguments are read while a page is shown, as they stand inside the macro at that
        // moment.
        for (int i = 1; i <= 9; ++i) args.push_back(TextAt(player->GetLocalNode(), "define/arg" + std::to_string(i)));
    };
    // The first two parameters of $macro are the label to enter and the label to return to. The
    // arguments start with the third, so "one" becomes arg1.
    const Outcome out = RunScript("1,@t,\n2,\"$macro m,back,one\"\n3,*back,\n4,,after\n5,&m,\n6,,in\n");
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "label m", "page m:6 [] [in]", "label t.back",
                                "page t.back:4 [] [after]", "term"}));
    // Two pages are shown, one in the macro and one after the return, and each adds nine values.
    EXPECT_EQ(args.size(), 18u);
    // Keeps only the nine values seen on the macro's page. Those of the page after the return are
    // not compared.
    args.resize(9);
    // The arguments that were not passed read as empty texts.
    EXPECT_EQ(args, (Lines{"one", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(out.messages.empty());
}

TEST_F(Interpreter, EventReturnInAReplay) {
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@ev,\n2,$event_return,\n3,,after\n", "ev"), S_OK);
    EXPECT_EQ(player->RunMemory(director.get(), "ev", true), S_OK);
    EXPECT_EQ(director->Lines(), (Lines{"init", "label ev", "term"}));
    director->ClearLines();
    EXPECT_EQ(RunFrom("ev"), (Lines{"init", "label ev", "page ev:3 [] [after]", "term"}));
}

}  // namespace
