// Entering the play at a row of a loaded script file: the enclosing label and small label,
// the nearest numbered row above, the fallbacks above the first label row, and the failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "run_fixture.h"

using namespace kest_scenario_test;

namespace {

using FileRow = RunTest;

const char* const kMain =
    "%line%,%seq%,%name%,%text%\n"
    "100,,,before\n"    // 1: above every label row
    "105,@a,,\n"        // 2
    "110,,,one\n"       // 3
    "↓,,,cont\n"        // 4
    "115,*b,,\n"        // 5
    "120,,,two\n"       // 6
    "↓,,,cont\n"        // 7
    "125,*c,,\n"        // 8
    "130,,,three\n"     // 9
    "↓,,,cont\n"        // 10
    "135,@z,,\n"        // 11
    "140,,,four\n";     // 12

// A small label under the file's implicit label, and no numbered row above row 3.
const char* const kLate =
    "%line%,%seq%,%name%,%text%\n"
    ",,,\n"             // 1
    ",,,\n"             // 2
    "6,*s,,\n"          // 3
    "7,,,x\n"           // 4
    "8,@m,,\n"          // 5
    "9,,,y\n";          // 6

TEST_F(FileRow, FindsTheLabelAndLine) {
    ASSERT_EQ(Append(kMain, "Main"), S_OK);
    ASSERT_EQ(Append(kLate, "late"), S_OK);
    EXPECT_TRUE(TakeBoxes().empty());
    struct Case {
        const char* what;
        const char* file;
        int32_t row;
        HRESULT result;
        const char* key;  // the entered label
        int32_t line;
        int32_t frameRow;
    } cases[] = {
        {"under small label b: its key and the nearest number above", "main", 7, S_OK, "a.b", 120, 6},
        {"the nearest small label wins over one further up", "main", 10, S_OK, "a.c", 130, 9},
        {"under the big label with no small label between", "main", 4, S_OK, "a", 110, 3},
        {"other capitals; a row far past the end", "MAIN", 0x7FFFFFFF, S_OK, "z", 140, 12},
        {"above the first label row: the label starting last below the row", "late", 4, S_OK, "__label_1__.s", 7, 4},
        {"no label starts below the row: the first label in key order", "main", 1, S_OK, "__label_0__", 100, 1},
        // Line 0 enters the label all the same: the frame stands at its start row.
        {"no numbered row up to the top: line 0", "late", 2, E_FAIL, "__label_1__", 0, 1},
        {"row 0: the first label in key order, line 0", "main", 0, E_FAIL, "__label_0__", 0, 1},
        {"the smallest row", "main", INT32_MIN, E_FAIL, "__label_0__", 0, 1},
        {"an unknown file", "other", 4, E_FAIL, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        player->Restart(nullptr);
        EXPECT_EQ(player->EnterFileRow(c.file, c.row), c.result) << c.what;
        if (c.key == nullptr) continue;
        ASSERT_NE(player->GetCurrentFrame(), nullptr) << c.what;
        EXPECT_EQ(FrameKey(), c.key) << c.what;
        EXPECT_EQ(player->GetCurrentFrame()->line, c.line) << c.what;
        EXPECT_EQ(player->GetCurrentFrame()->row, c.frameRow) << c.what;
    }
}

}  // namespace
