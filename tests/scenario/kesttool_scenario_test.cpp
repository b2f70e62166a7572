// kesttool scenario cell|tags, end to end: UTF-8 in and out, one result per line, the
// parser's reports on standard error with status 1.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

TEST(KesttoolScenario, CellsAndTags) {
    kest_test::TempDir dir;
    struct Case {
        const char* args;
        int status;
        const char* out;
        const char* errPart;  // a text the standard error must hold ("" for empty)
    } cases[] = {
        {"scenario cell '$go'", 0, "word $go\n", ""},
        {"scenario cell '$go a ,  \"b, c\",d'", 0, "word $go\nparam a \nparam b, c\nparam \nparam d\n", ""},
        {"scenario cell '$msg ソ表,ア'", 0, "word $msg\nparam ソ表\nparam ア\n", ""},
        {"scenario cell '$go \"a'", 1, "", "書式エラー [$go \"a]"},
        {"scenario cell 'go a'", 1, "", "kesttool: "},
        {"scenario tags '<wav loop file=se/a.wav><bg no=\"3 >\">'", 0,
         "tag wav\n  file=se/a.wav\n  loop=true\ntag bg\n  no=3 >\n", ""},
        {"scenario tags ' '", 0, "", ""},
        {"scenario tags '<a><b k=\"v'", 1, "", "コマンド書式エラー(6)"},
        {"scenario tags", 2, "", "scenario tags <text>"},
    };
    for (const Case& c : cases) {
        const kest_test::ToolRun run = kest_test::Kesttool(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
        if (c.errPart[0] == '\0') {
            EXPECT_EQ(run.err, "") << c.args;
        } else {
            EXPECT_NE(run.err.find(c.errPart), std::string::npos) << c.args << "\n" << run.err;
        }
    }
}

}  // namespace
