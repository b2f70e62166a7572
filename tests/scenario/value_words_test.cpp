// The interpreter's value words: $fset and the arithmetic (wrap-around, truncation, the
// operand of $fmod, division by zero), $frand on the script generator, the database words on
// the local, global and table nodes, the costumes of $stand, and the value words in a script.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/random.h"
#include "words_fixture.h"

using namespace kest_scenario_test;

namespace {

using ValueWords = WordsTest;
using Lines = std::vector<std::string>;

// Each row stands alone: v is set to `before`, the word runs with v and the operand, then the
// return value, the new v and the log are compared. Overflow wraps, so INT32_MIN / -1 stays
// INT32_MIN, and INT32_MIN modulo -1 gives 0. A zero divisor returns 0 and leaves v as it was,
// whether the operand is "0" or an undefined name that counts as 0.
TEST_F(ValueWords, Arithmetic) {
    player->DefineVariable("v", true, 0, true);
    player->DefineVariable("w", true, 9, true);
    // As a number this name is 12, as a variable it is 100, so the result shows which reading won:
    // $fset stores 12, while $fadd gives 1 + 100 = 101.
    player->DefineVariable("12", true, 100, true);
    struct Case {
        const char* word;
        int32_t before;
        const char* operand;
        int32_t after;
        int32_t result;
        // A null message means that the row must log nothing.
        const char* message;
    } cases[] = {
        {"$fset", 0, "7", 7, 1, nullptr},
        {"$fset", 0, "-2", -2, 1, nullptr},
        {"$fset", 0, "w", 9, 1, nullptr},
        {"$fset", 5, "nope", 0, 1, "定義されていない変数が参照されました(nope)"},
        {"$fset", 0, "12", 12, 1, nullptr},   // a number first for $fset
        {"$fadd", 1, "12", 101, 1, nullptr},  // a defined variable first for the arithmetic
        {"$fadd", 1, "nope", 1, 1, nullptr},  // neither: 0, without a report
        {"$fadd", 2147483647, "1", INT32_MIN, 1, nullptr},
        {"$fsub", 3, "5", -2, 1, nullptr},
        {"$fsub", INT32_MIN, "1", 2147483647, 1, nullptr},
        {"$fmul", 65536, "65536", 0, 1, nullptr},
        {"$fmul", -3, "w", -27, 1, nullptr},
        {"$fdiv", -7, "2", -3, 1, nullptr},
        {"$fdiv", 7, "-2", -3, 1, nullptr},
        {"$fmod", 3, "10", 1, 1, nullptr},  // the operand modulo the variable
        {"$fmod", 10, "3", 3, 1, nullptr},
        {"$fmod", 3, "-10", -1, 1, nullptr},
        {"$fdiv", 5, "0", 5, 0, "$fdiv:0で割ることはできません"},
        {"$FDIV", 5, "nope", 5, 0, "$fdiv:0で割ることはできません"},
        {"$fmod", 0, "5", 0, 0, "$fmod:0で割ることはできません"},
        {"$fdiv", INT32_MIN, "-1", INT32_MIN, 1, nullptr},
        {"$fmod", -1, "-2147483648", 0, 1, nullptr},
        {"$fdiv", INT32_MIN, "1", INT32_MIN, 1, nullptr},
    };
    for (const Case& c : cases) {
        player->SetVariable("v", c.before);
        EXPECT_EQ(Exec(c.word, {"v", c.operand}), c.result) << c.word << " " << c.before << " " << c.operand;
        EXPECT_EQ(player->GetVariable("v"), c.after) << c.word << " " << c.before << " " << c.operand;
        // Messages() also empties the log, so a report is charged to the row that caused it.
        EXPECT_EQ(Messages(), c.message != nullptr ? Lines{c.message} : Lines{}) << c.word << " " << c.operand;
    }
}

// $frand stores the remainder of a draw by the limit. From seed 1 the rows take 41 % 6 = 5, then
// 18467 with limit -6, also 5, then 6334 % 6 = 4. The limits without a usable number take no draw,
// so " +7x", read as 7, gets the fourth draw: 26500 % 7 = 5. The order of the rows therefore
// matters.
TEST_F(ValueWords, RandomFromTheScriptGenerator) {
    player->DefineVariable("v", true, 0, true);
    // Defined as 6 to show that the limit is not looked up as a variable: the row "six" stores 0
    // without a draw, just as "abc" does.
    player->DefineVariable("six", true, 6, true);
    kp::SeedScriptRandom(1);  // the start state
    struct Case {
        const char* limit;
        int32_t stored;
        bool draws;
    } cases[] = {
        {"6", 5, true}, {"-6", 5, true}, {"6", 4, true},  // the draws 41, 18467, 6334
        {"0", 0, false}, {"abc", 0, false}, {"six", 0, false}, {" +7x", 5, true},  // draw 26500
    };
    for (const Case& c : cases) {
        // No row expects 99, so a stored 0 can be told from a variable that was left alone.
        player->SetVariable("v", 99);
        const uint32_t state = kp::ScriptRandomState();
        EXPECT_EQ(Exec("$frand", {"v", c.limit}), 1) << c.limit;
        EXPECT_EQ(player->GetVariable("v"), c.stored) << c.limit;
        // A row that should not draw must leave the generator state untouched, or the numbers of
        // the rows after it would shift.
        EXPECT_EQ(kp::ScriptRandomState() != state, c.draws) << c.limit;
    }
    EXPECT_TRUE(Messages().empty());
    // The generator is reached through free functions and its state outlives the test, so the
    // start state is put back.
    kp::SeedScriptRandom(1);
}

// The get words copy a long from a node into v, and the set words write an operand to a path that
// already holds a long. A missing path or a value of another type is left alone, yet the word
// still returns 1 and reports nothing.
TEST_F(ValueWords, DatabaseWords) {
    player->DefineVariable("v", true, 7, true);
    IKCDBNode* local = player->GetLocalNode();
    IKCDBNode* global = player->GetGlobalNode();
    IKCDBNode* table = player->GetTableNode();
    global->GetLong("score/best")->Set(42);
    global->GetString("score/name")->Set("x");
    table->GetLong("limits/max")->Set(5);
    local->GetLong("state/count")->Set(1);
    struct Case {
        const char* word;
        const char* a;
        const char* b;
        int32_t variable;  // v afterwards
    } cases[] = {
        {"$fcdb_get_global", "v", "score/best", 42},
        {"$fcdb_get_global", "v", "score/name", 42},  // a string: unchanged
        {"$fcdb_get_table", "v", "limits/max", 5},
        {"$fcdb_get_local", "v", "state/missing", 5},
        {"$fcdb_set_local", "state/count", "v", 5},
        {"$fcdb_set_table", "limits/max", "-3", 5},
        {"$fcdb_set_global", "score/name", "1", 5},
        {"$fcdb_set_local", "state/missing", "undefined", 5},  // the operand is not even read
    };
    // v is not reset between rows, so each builds on the one before: 7 becomes 42, stays 42 at the
    // string, becomes 5 from the table and keeps that value to the end.
    for (const Case& c : cases) {
        EXPECT_EQ(Exec(c.word, {c.a, c.b}), 1) << c.word << " " << c.a << " " << c.b;
        EXPECT_EQ(player->GetVariable("v"), c.variable) << c.word << " " << c.a << " " << c.b;
    }
    // The count went from 1 to the 5 that v held at that row. The table limit took the literal -3,
    // and the string kept its text although a number was written to its path.
    EXPECT_EQ(LongAt(local, "state/count"), 5);
    EXPECT_EQ(LongAt(table, "limits/max"), -3);
    EXPECT_EQ(TextAt(global, "score/name"), "x");
    EXPECT_EQ(local->GetData("state/missing"), nullptr);  // nothing created
    EXPECT_TRUE(Messages().empty());
}

// $stand records a costume for each character under cloth_info of the page, with "default" when no
// costume is given. The word is matched without regard to case, and $stand_reset removes the whole
// node, not only its entries.
TEST_F(ValueWords, CostumesAndRequests) {
    IKCDBNode* page = player->GetPageNode();
    EXPECT_EQ(Exec("$stand", {"ken"}), 1);
    EXPECT_EQ(Exec("$STAND", {"mio", "dress"}), 1);
    EXPECT_EQ(TextAt(page, "cloth_info/ken"), "default");
    EXPECT_EQ(TextAt(page, "cloth_info/mio"), "dress");
    EXPECT_EQ(Exec("$stand_reset", {}), 1);
    EXPECT_EQ(page->FindNode("cloth_info"), nullptr);
    EXPECT_EQ(Exec("$stand", {}), 0);
    // This is the first call to Messages() here, so it also shows that the successful words before
    // it logged nothing.
    EXPECT_EQ(Messages(), Lines{"$stand:パラメータの数が不足しています"});
    // Nothing pending: the run goes on.
    EXPECT_EQ(Exec("$request_proc", {}), 1);
}

TEST_F(ValueWords, InAScript) {
    // RunScript first runs the command rows in check mode, which must not touch n, so the run
    // itself still starts from 0.
    player->DefineVariable("n", true, 0, true);
    // A counting loop: n from 0 to 3, a page each time round.
    const Outcome out = RunScript("1,@t,\n2,*loop,\n3,\"$fadd n,1\"\n4,\"$cmp n,<,3\"\n↓,$true,\n↓,$go loop,\n5,$stand ken,\n"
                                  "6,,done\n");
    // The loop label is met once on entry and once after each of two jumps, with n at 1 and 2 when
    // $cmp holds. At n = 3 the comparison fails, $go is skipped, and the rows after it set the
    // costume and show the single page.
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "label t.loop", "label t.loop", "label t.loop",
                                "page t.loop:6 [] [done]", "term"}));
    EXPECT_EQ(player->GetVariable("n"), 3);
    EXPECT_EQ(TextAt(player->GetPageNode(), "cloth_info/ken"), "default");
    EXPECT_TRUE(out.messages.empty());
    EXPECT_TRUE(out.checkMessages.empty());
}

}  // namespace
