// The staff roll and the closing picture end to end: the real program headless with its debug
// trace, in both layouts. A first game takes the first chapter's true ending, which offers the
// second chapter in the next game's menu; the second game takes the chapter and, at its last
// menu, "エンディングを見る" ("$staffroll", then "$exit true"). The run captures the white the
// staff roll fades to before its song and the white the closing picture fades in through after
// it, the closing picture before and while its snow falls, clicks once, and captures the white
// the closing fade ends on 3000 ms later; back at the title, the end button ends the run. The second game's ending adds one to "exitflags/true" and "exitcount" in the
// global save data (the first game's true ending counted the first one of each).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "run_checks.h"
#include "tests/minigame/trace_reader.h"
#include "tools/common/demo_ending.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// (400, 300): in a first game, the last menu's third entry (the true ending). (400, 310): the
// second game's first menu, its fourth entry (the second chapter). (400, 234): from 35 s on,
// the route menu's third entry (any route leads to the lullaby) and the chapter's last menu's
// second entry of three (the staff roll).
constexpr int32_t kMenuX = 400, kTrueEndingY = 300, kChapterY = 310, kRollY = 234;
constexpr int32_t kFirstGameEnd = 24000, kSwitchMs = 35000;
// Times (ms from the second game's start), found from its frames and its trace: the last menu
// answers by about 57.5 s; the staff roll's white stands at about 60.8 s, when the song's screen
// (trace "start", the time checked below) begins to fade in; the song ends at about 159 s,
// and the closing picture's fade passes through white at about 166.7 s (the sky first) and has
// ended by 169.7 s.
constexpr int32_t kRollClicksUntil = 60000;
constexpr int32_t kRollWhiteAt = 60835;
constexpr int32_t kFinWhiteAt = 166685;
constexpr int32_t kFinShownAt = 169935;
// Snow: the flakes start as the fade ends, above the screen (y -66 at most), and fall 1 pixel
// per 15 ms after a delay; at most 4400 ms into the snow none reaches y 240 (4400 / 15 - 66 and
// the flake's 8 pixels), so everything below it is the picture's own.
constexpr int32_t kSnowAt = kFinShownAt + 4000;
constexpr int32_t kSnowFloor = 240;
constexpr int32_t kClickAt = kSnowAt + 600;
// The closing white stands from 3000 ms after the press until the title's fade (about 600 ms).
constexpr int32_t kClosedAt = kClickAt + 3300;
constexpr int32_t kTitleBy = kClickAt + 4500;

GameRun RunWithScript(const kest_test::TempDir& dir, const std::string& name, const std::string& script) {
    kest_test::WriteFile(dir / name, script);
    return RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / name).string() + "'");
}

// The count a line of the global save's dump ends with ("- <name>=<n>"); 0 for no line. The dump
// is a tree: "exitflags/true" shows as "- true=<n>" under "+/exitflags".
int64_t Count(const std::string& line) {
    const size_t at = line.rfind('=');
    return at == std::string::npos ? 0 : std::stoll(line.substr(at + 1));
}

using Frame = CapturedFrame;

class EndingRun : public testing::TestWithParam<std::string> {};

TEST_P(EndingRun, TheStaffRollTheSnowAndTheWhiteEndAtTheTitle) {
    const std::string layout = GetParam();
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);
    ExpectCleanRun(RunWithScript(dir, "first.txt",
                                 FromNewGame(NudgedClicks(kMenuX, kTrueEndingY, 3200, kFirstGameEnd)) + QuitAtTitle(kFirstGameEnd + 2000)),
                   layout);
    ASSERT_NE(GlobalSaveLine(dir, "q48_open").find("=1"), std::string::npos);
    const int64_t trueBefore = Count(GlobalSaveLine(dir, "- true="));
    const int64_t countBefore = Count(GlobalSaveLine(dir, "- exitcount="));

    const fs::path out = dir / "out";
    fs::create_directories(out);
    auto capture = [&](int32_t ms, const char* name) { return std::to_string(ms) + " capture " + (out / name).string() + "\n"; };
    std::string body = NudgedClicks(kMenuX, kChapterY, 3200, kSwitchMs) + NudgedClicks(kMenuX, kRollY, kSwitchMs, kRollClicksUntil);
    body += capture(kRollWhiteAt, "roll-white.png") + capture(kFinWhiteAt, "fin-white.png") + capture(kFinShownAt, "fin.png") +
            capture(kSnowAt, "snow.png");
    body += std::to_string(kClickAt) + " button left down\n" + std::to_string(kClickAt + 50) + " button left up\n";
    body += capture(kClosedAt, "closed.png");
    const GameRun run = RunWithScript(dir, "second.txt", FromNewGame(body) + QuitAtTitle(kTitleBy));
    ExpectCleanRun(run, layout);
    const minigame_trace::Trace trace = minigame_trace::ReadTrace(run.err);
    // The staff roll itself: song 120 on background 5132, skippable; "game/rank" 1 (the demo's
    // default) plays it hard.
    const auto [songAt, song] = trace.TimedEvent("start ");
    EXPECT_EQ(song, "start mode 0 song 120 bg 5132 hard 1 option 1");
    EXPECT_NEAR(songAt - kNewGameMs, kRollWhiteAt, 300) << "the staff roll's white was captured away from its end";
    EXPECT_EQ(trace.Event("end "), "end music gauge 0");
    EXPECT_GE(trace.TimedEvent("end ").first - songAt, 93000) << "the song ended early";

    auto expectWhite = [](const Frame& f, std::initializer_list<std::pair<int32_t, int32_t>> probes, const char* what) {
        for (const auto& [x, y] : probes) {
            const uint32_t c = f.At(x, y);
            EXPECT_TRUE((c >> 16 & 0xFF) >= 0xF8 && (c >> 8 & 0xFF) >= 0xF8 && (c & 0xFF) >= 0xF8)
                << what << " at " << x << "," << y << ": " << std::hex << c;
        }
    };
    // The staff roll's white over the whole screen; the closing picture's fade through white
    // after the song (its sky and the sky's half of the screen first).
    expectWhite(ReadCapture(out / "roll-white.png"), {{20, 20}, {400, 300}, {780, 580}, {30, 550}}, "staff roll white");
    expectWhite(ReadCapture(out / "fin-white.png"), {{20, 20}, {400, 100}, {400, 300}, {780, 20}}, "white after the staff roll");

    // The closing picture: before any flake shows, its sky, night, houses and field; 4 s into
    // the snow, the same below the flakes' reach, and flakes (brighter than the sky) above it.
    const Frame fin = ReadCapture(out / "fin.png"), snow = ReadCapture(out / "snow.png");
    EXPECT_EQ(fin.At(20, 20), KestDemoFinSkyAt(20) & 0xFFFFFF);
    EXPECT_EQ(fin.At(780, 20), KestDemoFinSkyAt(20) & 0xFFFFFF);
    EXPECT_EQ(fin.At(20, 300), KestDemoFinSkyAt(300) & 0xFFFFFF);
    EXPECT_EQ(fin.At(120, 462), kDemoFinHouse & 0xFFFFFF);
    EXPECT_EQ(fin.At(400, 590), kDemoFinSnow & 0xFFFFFF);
    int32_t changedBelow = 0, flakePixels = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            if (fin.At(x, y) == snow.At(x, y)) continue;
            if (y >= kSnowFloor) ++changedBelow;
            else if ((snow.At(x, y) & 0xFF) > (fin.At(x, y) & 0xFF)) ++flakePixels;
        }
    }
    EXPECT_EQ(changedBelow, 0) << "the picture changed below the flakes";
    EXPECT_GT(flakePixels, 0) << "no flake shows";

    // The press ended the snow: 3000 ms later the screen is white, and then back at the title,
    // whose end button ended the run (status 0, checked above).
    expectWhite(ReadCapture(out / "closed.png"), {{20, 20}, {400, 300}, {100, 460}, {780, 580}}, "closing white");
    const Frame closed = ReadCapture(out / "closed.png");
    EXPECT_EQ(closed.At(400, 300), 0xFFFFFFu);

    // This ending counted once more (the first game's true ending counted the first).
    EXPECT_EQ(Count(GlobalSaveLine(dir, "- true=")), trueBefore + 1);
    EXPECT_EQ(Count(GlobalSaveLine(dir, "- exitcount=")), countBefore + 1);
    EXPECT_GE(trueBefore, 1);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, EndingRun, testing::Values("folders", "archives"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
