// Two standing characters moved and held on one page, on the demo's 灯里 (slot 0) and 湊 (slot 1):
// whatever the order of their lines, a mistyped name among them, or a later wait_st_move, every
// page turns and the story ends at its $exit, in the preview and in the game under auto-play,
// and each character stands where its own lines put it; a quick load shows every stand where
// the saved page showed it. Where a figure stands is read off the frames: the middle of
// its head on a row through both heads (the stage has no background).
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "stand_heads.h"
#include "support/support.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The chapter of the test: row 3 gives `effect`, row 4 `next`; the faces change on rows 4 and 5.
std::string MovesChapter(const std::string& effect, const std::string& next) {
    return "%line%,%seq%,%effect%,%st0_name%,%st0_face%,%st1_name%,%st1_face%,%name%,%text%\n"
           "1,@zz_start,,,,,,,\n"
           "2,,,灯里,0,湊,1,湊,「やあ。」\n"
           "3,,\"" + effect + "\",灯里,0,湊,1,湊,「歩くよ。」\n"
           "4,,\"" + next + "\",灯里,1,湊,1,湊,「着いた。」\n"
           "5,,,灯里,1,湊,0,灯里,「うん。」\n"
           "6,$exit normal,,,,,,,\n";
}

const std::string kMoveA = "<st_move char=灯里 pos='-200,0|-100,0' time=600>";
const std::string kMoveB = "<st_move char=湊 pos='200,0|100,0' time=600>";
const std::string kHoldA = "<st_move char=灯里 pos='-100,0|-100,0' time=3600000>";
const std::string kHoldB = "<st_move char=湊 pos='100,0|100,0' time=3600000>";
// The layout's places (-200 and 200) and the places the moves end at (-100 and 100), as the
// middles of the heads (the canvas is the stage, the head in its middle).
const std::vector<int32_t> kLaidOut = {200, 600};
const std::vector<int32_t> kHeld = {300, 500};

// The effect cells that hung a page or lost a character's place: a mistyped name (the check
// names it), the holds in either order, a later wait_st_move. Each played in the preview and in
// the game under auto-play: its pages turn, the story ends at $exit, and both characters stand
// where their moves and holds put them on rows 3, 4 and 5.
TEST(StandMovesRun, NoMoveHoldsAPageAndEachCharacterKeepsItsOwnPlace) {
    const struct Case {
        const char* what;
        std::string effect, next;
    } cases[] = {
        {"a mistyped name", "<st_move char=灯里x pos='-200,0|-100,0' time=600> " + kMoveB + " <wait_st_move> " + kHoldA + " " + kHoldB, ""},
        {"holds B, A", kMoveA + " " + kMoveB + " <wait_st_move> " + kHoldB + " " + kHoldA, ""},
        {"holds A, B", kMoveA + " " + kMoveB + " <wait_st_move> " + kHoldA + " " + kHoldB, ""},
        {"a later wait", kMoveA + " " + kMoveB + " <wait_st_move> " + kHoldA + " " + kHoldB, "<wait_st_move>"},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"", " --game"}) {
            SCOPED_TRACE(std::string(c.what) + mode);
            kest_test::TempDir dir;
            MakeGameFolder(dir);
            ASSERT_TRUE(AddTestChapter(dir, MovesChapter(c.effect, c.next)));
            const kest_test::ToolRun run = kest_test::Kesttool(
                dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "'" + mode + " --auto --label zz_start");
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("ended at $exit normal after 4 pages\n"), std::string::npos) << run.out << run.err;
            EXPECT_EQ(HeadMiddles(dir / "out/page-0001.png"), kLaidOut);
            // 灯里's hold keeps her where her move would have ended, the mistyped move or not.
            for (const char* page : {"page-0002.png", "page-0003.png", "page-0004.png"}) {
                EXPECT_EQ(HeadMiddles(dir / "out" / page), kHeld) << page;
            }
        }
    }
}

// The real game clicked through, quick-saved on the page that moves and holds both characters,
// quick-loaded two pages on: the loaded page plays its lines again, so both stand held there
// and on the next page. Saved again on the next page (its lines move nobody) and loaded: the
// save kept the holds, so both stand held there too, as the save's picture shows them.
TEST(StandMovesRun, AQuickLoadShowsEveryStandAsTheLoadedPageSays) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);  // with the glyph fonts: the page's text tells the pages apart
    ASSERT_TRUE(AddTestChapter(dir, MovesChapter(kMoveA + " " + kMoveB + " <wait_st_move> " + kHoldA + " " + kHoldB, "")));
    // A new game goes straight to the chapter.
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv", "%line%,%seq%,%text%\n1,@q47_start,\n2,$go zz_start,\n"));
    const fs::path out = dir / "shots";
    fs::create_directories(out);
    using tour::Capture;
    using tour::Key;
    using tour::Yes;
    const auto click = [](int64_t ms) { return NudgedClicks(400, 300, static_cast<int32_t>(ms), static_cast<int32_t>(ms + 1)); };
    // The first page shows by 8000 ms; each click turns a page, each capture comes once the
    // page's moves have ended.
    const std::string script = TitleNewGameLines() + click(9000) + Capture(out, "row3", 11000) + Key(11500, "f7") + Yes(12100) +
                               click(14000) + click(16000) + Capture(out, "row5", 17500) + Key(18000, "f8") + Yes(18600) +
                               Capture(out, "row3-loaded", 23000) + click(24000) + Capture(out, "row4-loaded", 26000) +
                               Key(26500, "f7") + Yes(27100) + click(29000) + Key(31000, "f8") + Yes(31600) +
                               Capture(out, "row4-loaded-again", 36000) + click(37000) + Capture(out, "row5-loaded-again", 39000) +
                               "40000 answer ok\n40000 close\n";
    kest_test::WriteFile(dir / "script.txt", script);
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;

    // The page after the first load is row 3's (its text, not row 5's).
    const auto text = [&](const char* shot) {
        const CapturedFrame f = ReadCapture(out / (std::string(shot) + ".png"));
        std::vector<uint32_t> box;
        for (int32_t y = 450; y < 485; ++y)
            for (int32_t x = 50; x < 170; ++x) box.push_back(f.At(x, y));
        return box;
    };
    EXPECT_EQ(text("row3-loaded"), text("row3"));
    EXPECT_NE(text("row3-loaded"), text("row5"));
    for (const char* shot : {"row3", "row5", "row3-loaded", "row4-loaded", "row4-loaded-again", "row5-loaded-again"}) {
        EXPECT_EQ(HeadMiddles(out / (std::string(shot) + ".png")), kHeld) << shot;
    }
}

}  // namespace
