// Three standing characters, the demo's 灯里 (slot 0), 湊 (slot 1) and ヌエリ (slot 2), moved,
// held and left out on the pages of a chapter `zz`, played in the plain preview, in the game
// preview under auto-play and in the real game clicked through: a held character the page leaves
// out goes as any other and the one left stands at the lone place; a moving st_move after a hold
// replaces it; seven lines of one cell run in the order written, so the wait covers all three
// moves; a character entering shows at her place, and her walk, given among the lines that run
// before the page puts her on, starts from its first point once she stands (a wait on it does
// not wait); and the history's screen replay shows only the replayed page's stands. Where each
// figure stands is read off the pictures: its columns on row 230.
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "support/support.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The chapter: the characters of `first` on row 2, `effect` on row 3 with those of `named`, and
// on rows 4 and 5 those of `later` (each "灯里,0,湊,0,ヌエリ,0" or with empty names).
std::string StatesChapter(const std::string& first, const std::string& effect, const std::string& named,
                          const std::string& later) {
    return "%line%,%seq%,%effect%,%st0_name%,%st0_face%,%st1_name%,%st1_face%,%st2_name%,%st2_face%,%name%,%text%\n"
           "1,@zz_start,,,,,,,,,\n"
           "2,,," + first + ",湊,「やあ。」\n"
           "3,,\"" + effect + "\"," + named + ",湊,「歩くよ。」\n"
           "4,,," + later + ",湊,「着いた。」\n"
           "5,,," + later + ",湊,「うん。」\n"
           "6,$exit normal,,,,,,,,,\n";
}
const std::string kAllThree = "灯里,0,湊,0,ヌエリ,0";
const std::string kNueriAlone = ",,,,ヌエリ,0";
const std::string kAkariAlone = "灯里,0,,,,";
const std::string kAkariAndMinato = "灯里,0,湊,0,,";

// The figures on row 230 of a picture, left to right, as "first-last" columns: the runs wider
// than a hair whose pixels differ from the row's left end (the stage without a background, or
// the history's veil over it).
std::string FiguresOnRow230(const fs::path& png) {
    const CapturedFrame frame = ReadCapture(png);
    const uint32_t ground = frame.At(0, 230);
    const auto differs = [ground](uint32_t c) {
        int sum = 0;
        for (int shift : {0, 8, 16}) sum += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF));
        return sum > 24;
    };
    std::string out;
    int32_t start = -1;
    for (int32_t x = 0; x <= 800; ++x) {
        const bool lit = x < 800 && differs(frame.At(x, 230));
        if (lit && start < 0) start = x;
        if (!lit && start >= 0) {
            if (x - start > 20) out += (out.empty() ? "" : " ") + std::to_string(start) + "-" + std::to_string(x - 1);
            start = -1;
        }
    }
    return out;
}

// 灯里 moved from her place (-200) and held at -100, as the guide teaches.
const std::string kWalkAkari = "<st_move char=灯里 pos='-200,0|-100,0' time=600>";
const std::string kHoldAkari = "<st_move char=灯里 pos='-100,0|-100,0' time=3600000>";
// The figures at the layout's places of three (-200, 0, 200), of two (-200, 200) and of one.
const std::string kThreeLaidOutHeads = "160-239 360-439 560-639";
const std::string kTwoLaidOut = "160-239 560-639";
const std::string kOneLaidOut = "360-439";

// The figures of a page naming `later`, every stand at her layout place.
std::string LaidOut(const std::string& later) {
    return later == kAllThree ? kThreeLaidOutHeads : later == kAkariAndMinato ? kTwoLaidOut : kOneLaidOut;
}

struct StatesCase {
    const char* what;
    std::string first, effect, named, later;
    // The figures of rows 2, 3, 4 and 5 once every slide and walk has ended, as the previews
    // picture a page; a row whose walk outlasts the page is pictured as the page is left, still
    // under way, and is not compared.
    std::string rows[4];
    bool underWay[4];
};

const StatesCase kStatesCases[] = {
    {"row 1: a held character the page leaves out",
     kAllThree,
     kWalkAkari + " <wait_st_move> " + kHoldAkari,
     kAllThree,
     kNueriAlone,
     {kThreeLaidOutHeads, "260-339 360-439 560-639", "360-439", "360-439"},
     {false, false, false, false}},
    {"a hold after a move, no wait between them",
     kAllThree,
     kWalkAkari + " " + kHoldAkari,
     kAllThree,
     kAllThree,
     {kThreeLaidOutHeads, "260-339 360-439 560-639", "260-339 360-439 560-639", "260-339 360-439 560-639"},
     {false, false, false, false}},
    {"row 3: a moving st_move after the hold",
     kAllThree,
     kWalkAkari + " <wait_st_move> " + kHoldAkari + " <st_move char=灯里 pos='-100,0|-300,0' time=600>",
     kAllThree,
     kAllThree,
     {kThreeLaidOutHeads, "60-139 360-439 560-639", kThreeLaidOutHeads, kThreeLaidOutHeads},
     {false, false, false, false}},
    {"row 4: three moves, a wait and three holds",
     kAllThree,
     "<st_move char=灯里 pos='-200,0|-150,0' time=600> <st_move char=湊 pos='0,0|-50,0' time=600> "
     "<st_move char=ヌエリ pos='200,0|300,0' time=600> <wait_st_move> <st_move char=灯里 pos='-150,0|-150,0' "
     "time=3600000> <st_move char=湊 pos='-50,0|-50,0' time=3600000> <st_move char=ヌエリ pos='300,0|300,0' "
     "time=3600000>",
     kAllThree,
     kAllThree,
     {kThreeLaidOutHeads, "210-289 310-389 660-739", "210-289 310-389 660-739", "210-289 310-389 660-739"},
     {false, false, false, false}},
    // 湊 enters beside 灯里: both show at their places, not sliding, not left out.
    {"entering: a character the page names for the first time",
     kAkariAlone,
     "",
     kAkariAndMinato,
     kAkariAndMinato,
     {kOneLaidOut, kTwoLaidOut, kTwoLaidOut, kTwoLaidOut},
     {false, false, false, false}},
    // Her walk waits for the stage to put her on, however long the lines after it take, and runs
    // from its first point; the next page's layout takes her back.
    {"entering: her walk, then a wait that outlasts it",
     kAkariAlone,
     "<st_move char=湊 pos='100,0|0,0' time=600> <wait time=800>",
     kAkariAndMinato,
     kAkariAndMinato,
     {kOneLaidOut, "160-239 360-439", kTwoLaidOut, kTwoLaidOut},
     {false, false, false, false}},
    // A wait on her walk finds no stand to wait on and does not wait; the walk, longer than the
    // page, runs on over the next page (the layout leaves her alone) and ends where it leads.
    {"entering: a wait on her walk, which outlasts the page",
     kAkariAlone,
     "<st_move char=湊 pos='300,0|100,0' time=3500> <wait_st_move>",
     kAkariAndMinato,
     kAkariAndMinato,
     {kOneLaidOut, "", "160-239 460-539", kTwoLaidOut},
     {false, true, false, false}},
};

// Each case in the plain preview and in the game preview under auto-play: every page turns, the
// story ends at its $exit, and each page's picture shows the figures where the case says.
TEST(StandStatesRun, HeldMovedAndLeftOutCharactersStandWhereTheirLastLinesPutThemInThePreviews) {
    for (const StatesCase& c : kStatesCases) {
        for (const char* mode : {"", " --game"}) {
            SCOPED_TRACE(std::string(c.what) + mode);
            kest_test::TempDir dir;
            MakeGameFolder(dir);
            ASSERT_TRUE(AddTestChapter(dir, StatesChapter(c.first, c.effect, c.named, c.later)));
            const kest_test::ToolRun run = kest_test::Kesttool(
                dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "'" + mode + " --auto --label zz_start");
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("ended at $exit normal after 4 pages\n"), std::string::npos) << run.out << run.err;
            for (int page = 0; page < 4; ++page) {
                if (c.underWay[page]) continue;
                EXPECT_EQ(FiguresOnRow230(dir / "out" / ("page-000" + std::to_string(page + 1) + ".png")), c.rows[page])
                    << "row " << page + 2;
            }
        }
    }
}

// Each case in the real game, reached by $go from the story's start and clicked through, each
// page captured once its moves have ended; on row 5 Page Up opens the history with the screen
// replay on row 4's page: the stage shows that page's stands alone (the live ones, held or not,
// are hidden under it), and once the history closes the live stage is back as it was.
TEST(StandStatesRun, HeldMovedAndLeftOutCharactersStandWhereTheirLastLinesPutThemInTheGame) {
    using tour::Capture;
    using tour::Key;
    for (const StatesCase& c : kStatesCases) {
        SCOPED_TRACE(c.what);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        ASSERT_TRUE(AddTestChapter(dir, StatesChapter(c.first, c.effect, c.named, c.later)));
        ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv", "%line%,%seq%,%text%\n1,@q47_start,\n2,$go zz_start,\n"));
        const fs::path out = dir / "shots";
        fs::create_directories(out);
        const auto click = [](int64_t ms) { return NudgedClicks(400, 300, static_cast<int32_t>(ms), static_cast<int32_t>(ms + 1)); };
        // The first page shows by 8000 ms; each click turns a page whose moves end within 2 s.
        const std::string script = TitleNewGameLines() + Capture(out, "row2", 8500) + click(9000) + Capture(out, "row3", 11000) +
                                   click(12000) + Capture(out, "row4", 14000) + click(15000) + Capture(out, "row5", 17000) +
                                   Key(17500, "prior") + Capture(out, "history", 19500) + Key(20000, "escape") +
                                   Capture(out, "closed", 22000) + "23000 answer ok\n23000 close\n";
        kest_test::WriteFile(dir / "script.txt", script);
        const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        const char* const shots[] = {"row2", "row3", "row4", "row5"};
        for (int page = 0; page < 4; ++page) {
            if (c.underWay[page]) continue;
            EXPECT_EQ(FiguresOnRow230(out / (std::string(shots[page]) + ".png")), c.rows[page]) << shots[page];
        }
        EXPECT_EQ(FiguresOnRow230(out / "history.png"), LaidOut(c.later));
        EXPECT_EQ(FiguresOnRow230(out / "closed.png"), c.rows[3]);
    }
}

}  // namespace
