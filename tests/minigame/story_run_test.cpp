// The story's minigame end to end: the real program headless with its debug trace, from a new
// game to the second chapter's "$zb_start 5130,101" row and on to the page its result picks.
// Each test starts with its own first game, which takes the first chapter's true ending and
// so offers the second chapter in the next game's menu. A probe without keys, clicking on,
// loses and tells when the game starts, where the music's zero lies and when the game is lost
// (the other tests use those times as constants, which the probe checks); the runs after it
// stop clicking at that start, capture the result plate, press once and capture the page that
// follows, then click on through the chapter's end and its ending: without keys (lost, at the
// probe's time), and with the all-hit script from `kesttool chart keys` (cleared).
//   The lost run is the game's loss run end to end (new game, the story minigame lost, the
// page that follows a loss, back to the title, quit); a test of its own replays it (after its
// own first game) in the archives layout, stopping its clicks at the start the folders run
// found. Every run makes the standard checks (tests/game/run_checks.h): exit 0, no box, every
// "stream: not found" line explained by the allowlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/game_fixture.h"
#include "game/run_checks.h"
#include "tools/common/demo_picture.h"
#include "platform/present.h"
#include "tests/minigame/trace_reader.h"
#include "tools/common/demo_minigame.h"

using namespace game_test;
using minigame_trace::Trace;
namespace fs = std::filesystem;

namespace {

// (400, 310): the fourth of the first chapter's four menu entries (the second chapter) and
// the third of its three on the first game (the true ending). (400, 174): the first of the
// second chapter's three (the snowball game). The clicks move there at 35 s, well after the
// first chapter's menu (about 10 s into the game) and well before the second chapter's (about
// 55 s); the route menu between them (about 37 s) has an entry under both places.
constexpr int kChapterX = 400, kChapterY = 310, kGameY = 174, kSwitchMs = 35000;
// The result surely shows this long after the game's start (the song lasts 15 s).
constexpr int kResultMs = 25000;
// A run that missed its way out still ends (the test then fails on its lines).
constexpr int kSafetyMs = 140000;

// One run from a new game: the chapter's menu entry, then the game's entry clicked until
// `startMs` (on through the chapter when none is given), with `keys` (script times from the
// new game). With a start: no click during the game; the result captured 25 s after the
// start, when it surely shows, one press, the page captured 4 s later, then clicks through
// the chapter's last pages and the ending.
Trace Play(const kest_test::TempDir& dir, const std::string& keys, int64_t startMs = -1, bool won = false,
           const std::string& layout = "folders") {
    const int32_t start = static_cast<int32_t>(startMs);
    std::string body = NudgedClicks(kChapterX, kChapterY, 3200, kSwitchMs) + keys;
    int32_t titleBy = 90000;
    if (startMs < 0) {
        body += NudgedClicks(kChapterX, kGameY, kSwitchMs, 85000);
    } else {
        body += NudgedClicks(kChapterX, kGameY, kSwitchMs, start);
        body += std::to_string(start + kResultMs) + " capture " + (dir / "result.png").string() + "\n";
        body += std::to_string(start + kResultMs + 1000) + " button left down\n" + std::to_string(start + kResultMs + 1050) +
                " button left up\n";
        body += std::to_string(start + kResultMs + 5000) + " capture " + (dir / "page.png").string() + "\n";
        if (won) {
            // The page after a win leads to the staff roll, which Escape ends (the first game
            // counted an ending), then the fin: pressed once it stands (a press while it fades in
            // ends it at once), then the title, its opening cut short.
            body += NudgedClicks(kChapterX, kGameY, start + kResultMs + 6000, start + kResultMs + 6200);
            body += std::to_string(start + 40000) + " key escape down\n" + std::to_string(start + 40300) + " key escape up\n";
            body += NudgedClicks(kChapterX, kGameY, start + 51500, start + 51700);
            body += NudgedClicks(kChapterX, kGameY, start + 55500, start + 60000);
            titleBy = start + 61000;
        } else {
            body += NudgedClicks(kChapterX, kGameY, start + kResultMs + 6000, start + kResultMs + 16000);
            titleBy = start + kResultMs + 19000;
        }
    }
    const std::string script = FromNewGame(body) + QuitAtTitle(titleBy) + std::to_string(kSafetyMs) + " answer ok\n" +
                               std::to_string(kSafetyMs) + " close\n";
    kest_test::WriteFile(dir / "script.txt", script);
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    ExpectCleanRun(run, layout);
    return minigame_trace::ReadTrace(run.err);
}

using Frame = CapturedFrame;

// The result plate at (400, 300) is its colour over the play field, which shows beside the
// plate at (400, 240): each channel within 1 of the blend.
void ExpectPlate(const Frame& f, uint32_t plate) {
    const uint32_t shown = f.At(400, 300), under = f.At(400, 240);
    const uint32_t a = plate >> 24;
    for (int shift : {16, 8, 0}) {
        const int32_t c = static_cast<int32_t>((plate >> shift) & 0xFF), u = static_cast<int32_t>((under >> shift) & 0xFF);
        const int32_t expected = (c * static_cast<int32_t>(a) + u * (255 - static_cast<int32_t>(a))) / 255;
        EXPECT_LE(std::abs(static_cast<int32_t>((shown >> shift) & 0xFF) - expected), 1)
            << std::hex << "shown " << shown << " under " << under << " plate " << plate;
    }
}

// Game times from the trace as script times counted from the new game.
int64_t FromNewGameMs(int64_t traceMs) { return traceMs - kNewGameMs; }

// When the chapter's game starts, counted from the new game (the virtual clock makes it the
// same on every run and in both layouts; the folders run checks it).
constexpr int64_t kGameStartMs = 57480;

// The lost run's trace and captures: the game started at `startedAt`, the music's zero, the
// losing result, the failed plate and the page that follows a loss.
void ExpectLost(const Trace& lost, const kest_test::TempDir& dir, int64_t startedAt, int64_t zero) {
    EXPECT_EQ(lost.TimedEvent("start").first, startedAt);
    EXPECT_EQ(lost.Event("start"), "start mode 2 song 101 bg 5130 hard 1 option 1");
    EXPECT_EQ(lost.MusicZero(), zero);
    EXPECT_EQ(lost.Event("end "), "end gauge gauge 0");
    EXPECT_EQ(lost.Event("zb_result"), "zb_result 0 voice voice/dravin_lose1.wav");
    ExpectPlate(ReadCapture(dir / "result.png"), kDemoResultFailed);
    const Frame failedPage = ReadCapture(dir / "page.png");
    EXPECT_EQ(failedPage.At(400, 100), kDemoFailedBg & 0xFFFFFF);
    EXPECT_EQ(failedPage.At(700, 300), kDemoFailedBg & 0xFFFFFF);
}

// A first game to the first chapter's true ending, which opens the second chapter; it reaches
// the title by 24 s (as the route runs' first games do).
void OpenSecondChapter(const kest_test::TempDir& dir, const std::string& layout) {
    kest_test::WriteFile(dir / "open.txt", FromNewGame(NudgedClicks(kChapterX, kChapterY, 3200, 24000)) + QuitAtTitle(26000));
    const GameRun first = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "open.txt").string() + "'");
    ExpectCleanRun(first, layout);
    ASSERT_EQ(first.status, 0);
}

// Where the music's zero of the chapter's game lies, counted from the new game (the probe
// finds it; the all-hit run's keys are made from it).
constexpr int64_t kMusicZeroMs = 58250;
// When the game without keys is lost (the 26th miss), counted from the new game: the same
// with clicks on and without a click from the game's start.
constexpr int64_t kLostEndMs = 70935;

// The probe: no key, clicks on; the game is lost at the 26th miss. It finds where the game
// starts and where the music's zero lies, which the other runs use.
TEST(StoryGameRun, TheChapterGameIsLostWithoutKeys) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    OpenSecondChapter(dir, "folders");
    if (HasFatalFailure()) return;
    const Trace probe = Play(dir, "");
    const auto [startedAt, started] = probe.TimedEvent("start");
    EXPECT_EQ(started, "start mode 2 song 101 bg 5130 hard 1 option 1");
    EXPECT_EQ(probe.Event("end "), "end gauge gauge 0");
    EXPECT_EQ(probe.Event("zb_result"), "zb_result 0 voice voice/dravin_lose1.wav");
    const int64_t zero = probe.MusicZero();
    ASSERT_GT(startedAt, kSwitchMs + kNewGameMs) << "the game came before the clicks moved to its entry";
    ASSERT_GT(zero, startedAt);
    EXPECT_EQ(FromNewGameMs(startedAt), kGameStartMs) << "the loss runs and the all-hit run stop clicking there";
    EXPECT_EQ(FromNewGameMs(zero), kMusicZeroMs) << "the all-hit run's keys start there";
    EXPECT_EQ(FromNewGameMs(probe.TimedEvent("end ").first), kLostEndMs) << "the loss run without clicks ends there";
}

// Again without clicks from the game's start the probe found: lost as the probe was, the
// failed plate and page.
TEST(StoryGameRun, TheChapterGameLostWithoutClicksShowsTheFailedPlateAndPage) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    OpenSecondChapter(dir, "folders");
    if (HasFatalFailure()) return;
    const Trace lost = Play(dir, "", kGameStartMs);
    ExpectLost(lost, dir, kGameStartMs + kNewGameMs, kMusicZeroMs + kNewGameMs);
    EXPECT_EQ(lost.TimedEvent("end "), std::make_pair(kLostEndMs + kNewGameMs, std::string("end gauge gauge 0")));
}

// Every note of the hard chart pressed 8 ms early, from the music's zero the probe found: all
// best, the gauge 51 + 3 per note, the cleared plate and page.
TEST(StoryGameRun, TheChapterGameIsClearedWithEveryNoteHit) {
    kest_test::TempDir hitDir;
    MakeToolDemoFolder(hitDir);
    OpenSecondChapter(hitDir, "folders");
    if (HasFatalFailure()) return;
    const int64_t startedAt = kGameStartMs + kNewGameMs, zero = kMusicZeroMs + kNewGameMs;
    const kest_test::ToolRun made = kest_test::Kesttool(
        hitDir, "chart keys '" + (GameDir(hitDir) / "data/score/zb_song01_h.zbs").string() + "' '" +
                    (hitDir / "keys.txt").string() + "' --start " + std::to_string(FromNewGameMs(zero)) + " --offsets -8");
    ASSERT_EQ(made.status, 0) << made.err;
    const Trace hit = Play(hitDir, kest_test::ReadFile(hitDir / "keys.txt"), FromNewGameMs(startedAt), true);
    EXPECT_EQ(hit.TimedEvent("start").first, startedAt);
    EXPECT_EQ(hit.MusicZero(), zero);
    const std::string notes = hit.Event("notes ");
    ASSERT_FALSE(notes.empty());
    const int n = std::stoi(notes.substr(6));
    EXPECT_EQ(n, 30);
    // The snowball game's judgements: those before the staff roll's start.
    size_t rollAt = 0;
    for (size_t starts = 0; rollAt < hit.events.size(); ++rollAt) {
        if (hit.events[rollAt].second.rfind("start ", 0) == 0 && ++starts == 2) break;
    }
    std::vector<minigame_trace::Judge> judges;
    for (const minigame_trace::Judge& j : hit.judges) {
        if (j.after <= rollAt) judges.push_back(j);
    }
    ASSERT_EQ(judges.size(), static_cast<size_t>(n));
    for (const minigame_trace::Judge& j : judges) EXPECT_EQ(j.what, "best") << j.lane << " " << j.time << " d " << j.d;
    EXPECT_EQ(hit.Event("start mode 0"), "start mode 0 song 120 bg 5132 hard 1 option 1") << "the staff roll after the win";
    const int gauge = std::min(200, 51 + 3 * n);
    const std::string voice = gauge == 200 ? "voice/dravin_win2.wav" : "voice/dravin_win1.wav";
    EXPECT_EQ(hit.Event("zb_result"), "zb_result " + std::to_string(gauge) + " voice " + voice);
    const auto [clearedAt, cleared] = hit.TimedEvent("end ");
    EXPECT_EQ(cleared, "end music gauge " + std::to_string(gauge));
    EXPECT_LT(clearedAt + 1000, startedAt + kResultMs) << "the capture came before the result was in";
    ExpectPlate(ReadCapture(hitDir / "result.png"), kDemoResultCleared);
    const Frame clearedPage = ReadCapture(hitDir / "page.png");
    const KestDemoPicture field = KestDemoClearedField();
    EXPECT_EQ(clearedPage.At(400, 100), field.At(400, 100) & 0xFFFFFF);
    EXPECT_EQ(clearedPage.At(700, 300), field.At(700, 300) & 0xFFFFFF);
}

// The loss run in the archives layout: a first game to the first chapter's true ending opens
// the second chapter; a new game, its minigame lost without a key (no click from its start),
// the failed plate, the page that follows a loss, back to the title, quit.
TEST(StoryGameRun, TheLossRunInTheArchivesLayout) {
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, "archives");
    if (HasFatalFailure()) return;
    OpenSecondChapter(dir, "archives");
    if (HasFatalFailure()) return;
    const Trace lost = Play(dir, "", kGameStartMs, false, "archives");
    const int64_t startedAt = kGameStartMs + kNewGameMs;
    ExpectLost(lost, dir, startedAt, lost.MusicZero());
    EXPECT_GT(lost.MusicZero(), startedAt);
}

}  // namespace
