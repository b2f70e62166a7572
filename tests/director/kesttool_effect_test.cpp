// kesttool scenario effect, end to end: an effect column through the director's checks, UTF-8
// in and out; per line its word and result, the parameters after defaults, the reports; a word
// or a parameter name the engine does not have fails the command, and so does a line that
// swallowed the next (a quote left open, a '>' missing).
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

TEST(KesttoolScenarioEffect, LinesDefaultsAndReports) {
    kest_test::TempDir dir;
    struct Case {
        const char* args;
        int status;
        const char* out;
        const char* err = "";
    } cases[] = {
        {"scenario effect '<se file=a.wav>'", 0,
         "line 0 se 0\n  fadein=0\n  fadeout=700\n  file=a.wav\n  id=\n  vol=0\n"},
        {"scenario effect '<text_speed time=fast><text_speed>'", 0,
         "line 0 text_speed 0\n  time=fast\nreport パラメータは、数値である必要があります(text_speed=fast)\n"
         "line 1 text_speed 0x80004005\nreport パラメータtimeが指定されていません\n"},
        // A word or a name the engine does not have is named, and the status says so.
        {"scenario effect '<shake x=\"1,2,3,4\"> <odd>'", 1,
         "line 0 shake 0\n  edge=0\n  id=\n  target=sc\n  time=\n  x=1,2,3,4\n  y=\n"
         "report パラメータの書式が異常です。要素が多すぎます(shake=1,2,3,4)\nline 1 odd 0\n"
         "report effect line: unknown word \"odd\" ignored\n",
         "kesttool: 1 word, parameter name or value of the column is not the engine's: the game reads past them (see the "
         "report lines)\n"},
        {"scenario effect '<flash time=300> <shake tme=400>'", 1,
         "line 0 flash 0\n  time=300\nreport effect line: unknown word \"flash\" ignored\n"
         "line 1 shake 0\n  edge=0\n  id=\n  target=sc\n  time=\n  tme=400\n  x=\n  y=\n"
         "report effect line shake: unknown parameter \"tme\" ignored (shake takes id, target, time, x, y, edge)\n",
         "kesttool: 2 words, parameter names or values of the column are not the engine's: the game reads past them (see "
         "the report lines)\n"},
        // A value compared exactly that is none of its words is named as well.
        {"scenario effect '<wait time=10 skip=TRUE>'", 1,
         "line 0 wait 0\n  level=pause\n  skip=TRUE\n  time=10\n"
         "report effect line wait: skip \"TRUE\" is none of true, false: the game reads false: only skipping to the "
         "menu cuts the wait short\n",
         "kesttool: 1 word, parameter name or value of the column is not the engine's: the game reads past them (see the "
         "report lines)\n"},
        {"scenario effect ' '", 0, ""},
        // A quote left open swallows the next line: named by that cause, in the check's words.
        {"scenario effect '<wait time=\"10> <se file=\"a.wav>'", 1,
         "line 0 wait 0\n  a.wav=true\n  level=pause\n  skip=true\n  time=10> <se file=\n",
         "kesttool: the %effect% cell's <wait>: the \" that opens the value of time is not closed before the tag ends, "
         "so the value runs on to the next \" and swallows the line <se file=...>, which does not run, and what "
         "follows is read as this line's parameters; close the quote: time=\"10\"\n"},
        // A '>' missing before the next line: named by that cause, in the check's words, and the
        // swallowed line's word is no unknown parameter of its own.
        {"scenario effect '<wait time=10 <se file=a.wav>'", 1,
         "line 0 wait 0\n  <se=true\n  file=a.wav\n  level=pause\n  skip=true\n  time=10\n",
         "kesttool: the %effect% cell's <wait>: the tag has no closing > before the next line begins, so it swallows the "
         "line <se file=a.wav>, which does not run, and that line's word and parameters are read as this line's "
         "parameters; close the tag: <wait time=10>\n"},
        {"scenario effect '<st_move char=a pos=\"0,0 10,0\">'", 0,
         "line 0 st_move 0\n  char=a\n  id=\n  pos=0,0 10,0\n  time=700\n"
         "report effect line st_move: the move path \"0,0 10,0\" is read as one point (x 0, y 0): points are joined by "
         "|, so write \"0,0|10,0\"\n"},
        // A column the reader refuses is named as the script check and the log name it: the tag at
        // fault and what it lacks.
        {"scenario effect '<se file=my_chime.wav'", 1, "",
         "kesttool: the %effect% cell has a format fault: the tag <se> has no closing >: the whole cell is dropped\n"},
        {"scenario effect '<wait time=10> <a k=\"v'", 1, "",
         "kesttool: the %effect% cell has a format fault after <wait>: the value of k in <a> has no closing double "
         "quote: the whole cell is dropped, the complete lines before the fault too\n"},
    };
    for (const Case& c : cases) {
        const kest_test::ToolRun run = kest_test::Kesttool(dir, c.args, "KEST_GAME_DIR=" + dir.str());
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
    }
    EXPECT_EQ(kest_test::Kesttool(dir, "scenario effect '<a k=\"v'", "KEST_GAME_DIR=" + dir.str()).status, 1);
}

}  // namespace
