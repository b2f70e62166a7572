// What keeps a standing character off the stage, or a move off a character, is in
// "log_system.txt" with its row, once however often the row plays: a face the character's file
// cannot compose, a costume the _stand table lacks, a move of a character no _stand row defines
// or that does not stand when the line runs, a hold of a character the page leaves out. The
// stage shows what it showed before.
// Run through `kesttool scenario play --game` on the demo game.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "platform/text.h"
#include "support/support.h"
#include "tests/scenario/stand_file_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(StandLossLogRun, WhatKeepsACharacterOffTheStageIsLoggedOncePerRow) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    MakeStandFile(dir, GameDir(dir) / "data/pic/stand/sora.stx");
    const fs::path stand = GameDir(dir) / "data/scenario/_stand.csv";
    std::string table = kest_test::ReadFile(stand);
    const size_t end = table.find("%def_end%");
    ASSERT_NE(end, std::string::npos) << table;
    table.insert(end, Sjis(",ソラ,stand/sora.stx,uniform,@,@,@\r\n"));
    kest_test::WriteFile(stand, table);
    // Two rounds: the lines of each row once. The character leaves on row 6, so it stands
    // nowhere when row 3 runs again.
    ASSERT_TRUE(AddTestChapter(dir,
                               "%line%,%seq%,%st0_name%,%st0_face%,%effect%,%text%\n"
                               "1,@zz_start,,,,\n"
                               "2,\"$fadd %zz_n,1\",,,,\n"
                               "3,,灯里,0,\"<st_move char=ソラ pos=0,0|100,0> <st_move char=ソウ pos=0,0|100,0>\",一\n"
                               "4,,\"ソラ,uniform\",2,\"<st_move char=灯里 pos='0,0|0,0' time=600>\",二\n"
                               "5,,\"ソラ,dres\",0,,三\n"
                               "6,,灯里,0,\"<st_move char=灯里 pos=0,0|100,0> <wait_st_move>\",四\n"
                               "7,\"$cmp %zz_n,<,2\",,,,\n"
                               "↓,$true,,,,\n"
                               "↓,$go zz_start,,,,\n"
                               "↓,$false,,,,\n"
                               "8,,,,,おわり\n"));
    const fs::path scenario = GameDir(dir) / "data/scenario";
    kest_test::WriteFile(scenario / "_variable.csv", kest_test::ReadFile(scenario / "_variable.csv") + "%zz_n,l,0,\r\n");
    const kest_test::ToolRun run = PlayGame(dir, "--auto --label zz_start");
    EXPECT_NE(run.out.find("おわり"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(Occurrences(run.out, " zz_start:3 "), 2u) << run.out;
    const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    for (const std::string& line : {
             std::string("zz(3): effect line st_move: the character \"ソラ\" does not stand on the stage when the line runs, "
                         "nor comes on with its page: the line moves nobody\n"),
             std::string("zz(3): effect line st_move: the character \"ソウ\" is none the _stand table defines: the line "
                         "moves nobody\n"),
             // A hold of one the page leaves out: she leaves with its layout.
             std::string("zz(4): effect line st_move: the hold of \"灯里\" does nothing: the page does not name the "
                         "character, and after its lines the page lays out only the characters it names (one it leaves "
                         "out leaves the stage, a hold of hers with her); to keep the character in place, name it on "
                         "this page\n"),
             std::string("zz(4): KestScDirector: \"ソラ\" in the costume \"uniform\" with face 2: pic/stand/sora.stx has no face 2 "
                         "(it has the cloths \"casual\", \"uniform\" and the faces 0, 1): the slot shows nobody\n"),
             std::string("zz(5): KestScDirector: the standing picture table (_stand) has no costume \"dres\" of \"ソラ\" (its "
                         "costumes: \"uniform\"); the slot shows nobody\n")}) {
        EXPECT_EQ(Occurrences(log, line), 1u) << line << log;
    }
    // A wait after the walk of a character the page brings on passes it over (the walk starts once
    // the page puts her on, after its lines): named at the wait, as the check names it.
    EXPECT_EQ(Occurrences(log, "zz(6): <wait_st_move> does not wait for \"灯里\"'s walk (pos=\"0,0|100,0\", 700 ms)"), 1u) << log;
    // A character who comes on with the page is moved without a word.
    EXPECT_EQ(Occurrences(log, "effect line st_move: the character \"灯里\""), 0u) << log;
}

}  // namespace
