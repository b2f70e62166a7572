// Free play end to end: the real program headless on a folder where the true ending was seen,
// reaching free play through the title's extras button and its "フリープレイモード", clicking
// song 101's hard button and playing it from an input script, then leaving at the title's end
// button; the game's event and judgement lines come from its debug trace. Three runs: all
// notes missed (the music's zero comes from its trace), all hit (`kesttool chart keys`, a
// constant offset), and a mix of offsets with a stock ball on the folder the all-hit run left.
// Each checks the result against the traced judgements, the ranking on the screen (its digits
// read off the capture) and in the global save data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "minigame/trace_reader.h"
#include "platform/present.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/demo_picture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

constexpr int kNotes = 30;            // the demo's hard chart of song 101
constexpr int kCaptureMs = 34000;     // the ranking surely shows (the song starts before 9 s)
constexpr int kHardX = 670, kHardY = 120;   // song 101's hard button (row 0 of two)
constexpr int kCloseX = 710, kCloseY = 540;

using minigame_trace::Judge;
using minigame_trace::ReadTrace;
using minigame_trace::Trace;

// The title's clicks to free play: the pointer into the window, a click during the opening,
// the extras button (enabled: the true ending was seen) once it stands, then the second item
// of its sub-menu (at the button's place less 20, items of 26 pixels 16 below the menu's
// top). The title answers free play's code kFreePlayTitleMs after its first call would have answered
// at once: the script's own times (from the start of the run) are moved that much later.
constexpr int kFreePlayTitleMs = 4900;
const char* const kToFreePlay =
    "300 move 400 300\n2800 button left down\n2850 button left up\n"
    "5600 move 649 476\n5620 move 650 476\n5650 button left down\n5700 button left up\n"
    "6300 move 599 491\n6320 move 600 491\n6350 button left down\n6400 button left up\n";

// The script: song 101's hard button at 4.5 s, the keys given (times from the start of the
// run), the capture of the ranking, then the close button's place clicked every 700 ms (ending
// the ranking, then free play), then the title's end button.
std::string Script(const std::string& keys, const fs::path& capture) {
    std::string s = "4400 move " + std::to_string(kHardX) + " " + std::to_string(kHardY) + "\n4500 button left down\n4550 button left up\n";
    s += std::to_string(kCaptureMs) + " capture " + capture.string() + "\n";
    // The pointer nudged before each click: a button under a moving pointer takes the focus.
    for (int t = kCaptureMs + 1000; t < kCaptureMs + 16000; t += 700) {
        s += std::to_string(t - 20) + " move " + std::to_string(kCloseX + (t / 700) % 2) + " " + std::to_string(kCloseY) + "\n";
        s += std::to_string(t) + " button left down\n" + std::to_string(t + 50) + " button left up\n";
    }
    s = kToFreePlay + ShiftScript(s, kFreePlayTitleMs) + keys + QuitAtTitle(kFreePlayTitleMs - kNewGameMs + kCaptureMs + 16000);
    // A run that missed its way out still ends (the test then fails on its lines).
    const int end = kFreePlayTitleMs + kCaptureMs + 30000;
    s += std::to_string(end) + " answer ok\n" + std::to_string(end) + " close\n";
    return s;
}

Trace Play(const kest_test::TempDir& dir, const std::string& keys, const std::string& name) {
    kest_test::WriteFile(dir / (name + ".txt"), Script(keys, dir / (name + ".png")));
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / (name + ".txt")).string() + "'");
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 3000);
    EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err.substr(0, 3000);
    return ReadTrace(run.err);
}

// The ranking rows on the captured screen: the ten value digits of each row, each read off its
// "num.pgx" cell by the digit's strokes.
std::vector<int64_t> ShownRanking(const fs::path& png) {
    KestDemoPicture digits(1, 1, 0);
    std::string error;
    EXPECT_TRUE(KestDemoScoreDigits(digits, error)) << error;
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(kp::ReadPng(png.string(), frame, w, h)) << png;
    std::vector<int64_t> rows;
    if (w != 800 || h != 600) return rows;
    for (int k = 0; k < 10; ++k) {
        int64_t value = 0;
        for (int j = 0; j < 10; ++j) {
            const int32_t d = KestDemoShownDigit(digits, frame.data(), w, h, 300 + kDemoScoreDigitW * j, 50 + 50 * k + 8);
            if (d < 0) return {};
            value = value * 10 + d;
        }
        rows.push_back(value);
    }
    return rows;
}

// "ranking/101/0..9" of the global save data, through kesttool unseal and cdb dump.
std::vector<int64_t> SavedRanking(const kest_test::TempDir& dir) {
    const kest_test::ToolRun unseal = kest_test::Kesttool(
        dir, "unseal '" + (GameDir(dir) / "save/data0000.sav").string() + "' '" + (dir / "g.cdbd").string() + "'");
    EXPECT_EQ(unseal.status, 0) << unseal.err;
    const kest_test::ToolRun dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "g.cdbd").string() + "'");
    EXPECT_EQ(dump.status, 0) << dump.err;
    // The dump nests "+/ranking", "+/101", then "- <k>=<value>" lines.
    std::map<int, int64_t> rows;
    std::istringstream in(dump.out);
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("+/ranking") != std::string::npos) {
            depth = 1;
        } else if (depth == 1 && line.find("+/101") != std::string::npos) {
            depth = 2;
        } else if (depth == 2 && line.find("- ") != std::string::npos && line.find('=') != std::string::npos) {
            const std::string entry = line.substr(line.find("- ") + 2);
            rows[std::stoi(entry.substr(0, entry.find('=')))] = std::stoll(entry.substr(entry.find('=') + 1));
        } else if (depth == 2) {
            break;
        }
    }
    std::vector<int64_t> out;
    for (int k = 0; k < 10; ++k) out.push_back(rows.count(k) ? rows[k] : -1);
    return out;
}

// The result line the traced judgements imply: each note's last judgement (an "early" press
// is used up without one), unjudged notes poor, runs in chart order, score from the d values.
std::string ResultOf(const Trace& t, const std::vector<std::pair<int64_t, int>>& chart) {
    std::map<std::pair<int, int64_t>, Judge> last;
    for (const Judge& j : t.judges) {
        if (j.what != "early") last[{j.lane, j.time}] = j;
    }
    int best = 0, better = 0, poor = 0, run = 0, combo = 0;
    int64_t score = 0;
    for (const auto& [time, lane] : chart) {
        auto it = last.find({lane, time});
        const std::string what = it == last.end() ? "" : it->second.what;
        if (what == "best" || what == "better" || what == "auto") {
            ++(what == "best" ? best : better);
            combo = std::max(combo, ++run);
            if (what != "auto") score += (180 - std::llabs(it->second.d)) * 9999;
        } else {
            ++poor;
            run = 0;
        }
    }
    return "result best " + std::to_string(best) + " better " + std::to_string(better) + " poor " + std::to_string(poor) +
           " combo " + std::to_string(combo) + " score " + std::to_string(score);
}

// The demo chart's notes (time, lane) in chart order, read back with `kesttool chart info`.
std::vector<std::pair<int64_t, int>> DemoChart(const kest_test::TempDir& dir) {
    const kest_test::ToolRun info =
        kest_test::Kesttool(dir, "chart info '" + (GameDir(dir) / "data/score/zb_song01_h.zbs").string() + "' --notes");
    EXPECT_EQ(info.status, 0) << info.err;
    std::vector<std::pair<int64_t, int>> notes;
    std::istringstream in(info.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        int index = 0;
        int64_t time = 0;
        std::string key, lane;
        int keyValue = 0, laneValue = 0;
        if (w >> index >> time >> key >> keyValue >> lane >> laneValue && key == "key" && laneValue >= 0) {
            notes.emplace_back(time, laneValue);
        }
    }
    return notes;
}

// A key script from the demo chart through `kesttool chart keys`.
std::string Keys(const kest_test::TempDir& dir, int64_t zero, const std::string& options) {
    const kest_test::ToolRun keys = kest_test::Kesttool(
        dir, "chart keys '" + (GameDir(dir) / "data/score/zb_song01_h.zbs").string() + "' '" + (dir / "keys.txt").string() +
                 "' --start " + std::to_string(zero) + " " + options);
    EXPECT_EQ(keys.status, 0) << keys.err;
    return kest_test::ReadFile(dir / "keys.txt");
}

bool InWindow(const Judge& j) {
    const int64_t a = std::llabs(j.d);
    if (j.what == "best") return a <= 49;
    if (j.what == "better") return a >= 50 && a <= 179;
    if (j.what == "poor") return a >= 180 && j.d > -300 && j.d <= 300;
    if (j.what == "early") return j.d <= -300;
    if (j.what == "miss") return j.d > 300;
    return j.what == "auto";
}

TEST(FreePlayRun, AllMissedAllHitAndAMix) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);  // the fonts: the title's sub-menu lays its items out by their text
    SeeTrueEnding(dir);
    const std::vector<std::pair<int64_t, int>> chart = DemoChart(dir);
    ASSERT_EQ(chart.size(), static_cast<size_t>(kNotes));

    // All missed: the game is lost at the 26th miss (51 - 2 x 26 < 0).
    const Trace miss = Play(dir, "", "miss");
    EXPECT_EQ(miss.Event("start"), "start mode 1 song 101 bg 5131 hard 1 option 1");
    EXPECT_EQ(miss.Event("notes"), "notes 30");
    // The 26th miss ends the game; notes still fly (and are missed) during the cross-over.
    size_t endAt = 0;
    while (endAt < miss.events.size() && miss.events[endAt].second.rfind("end ", 0) != 0) ++endAt;
    EXPECT_EQ(std::count_if(miss.judges.begin(), miss.judges.end(), [&](const Judge& j) { return j.what == "miss" && j.after <= endAt; }), 26);
    EXPECT_EQ(miss.Event("end"), "end gauge gauge 0");
    EXPECT_EQ(miss.Event("result"), "result best 0 better 0 poor 30 combo 0 score 0");
    const int64_t zero = miss.MusicZero();
    ASSERT_GT(zero, 0);
    ASSERT_LT(zero, kFreePlayTitleMs + 9000) << "the script's capture time assumes an earlier start";
    EXPECT_EQ(miss.Event("choice"), "choice 101");
    EXPECT_EQ(ShownRanking(dir / "miss.png"), std::vector<int64_t>(10, 0));
    EXPECT_EQ(SavedRanking(dir), std::vector<int64_t>(10, 0));

    // All hit, 8 ms early, on a fresh folder: the same zero.
    kest_test::TempDir hitDir;
    MakeToolDemoFolder(hitDir);
    SeeTrueEnding(hitDir);
    const Trace hit = Play(hitDir, Keys(hitDir, zero, "--offsets -8"), "hit");
    EXPECT_EQ(hit.MusicZero(), zero);
    ASSERT_EQ(hit.judges.size(), static_cast<size_t>(kNotes));
    for (const Judge& j : hit.judges) EXPECT_EQ(j.what, "best") << j.lane << " " << j.time << " d " << j.d;
    const std::string hitResult = ResultOf(hit, chart);
    EXPECT_EQ(hit.Event("result"), hitResult);
    EXPECT_NE(hitResult.find("best 30 better 0 poor 0 combo 30"), std::string::npos) << hitResult;
    const int64_t hitScore = std::stoll(hitResult.substr(hitResult.rfind(' ') + 1));
    std::vector<int64_t> ranking(10, 0);
    ranking[0] = hitScore;
    EXPECT_EQ(ShownRanking(hitDir / "hit.png"), ranking);
    EXPECT_EQ(SavedRanking(hitDir), ranking);

    // A mix on the folder the all-hit run left: three bests (a stock ball), better, poor early
    // and late, a press used up at -400 and none; Enter after the sixth note starts a cut-in.
    const Trace mix = Play(hitDir, Keys(hitDir, zero, "--offsets -8,4,-20,120,-240,250,-400,x --stock 5700"), "mix");
    EXPECT_EQ(mix.MusicZero(), zero);
    std::map<std::string, int> kinds;
    for (const Judge& j : mix.judges) {
        ++kinds[j.what];
        EXPECT_TRUE(InWindow(j)) << j.what << " d " << j.d;
    }
    for (const char* kind : {"best", "better", "poor", "early", "miss", "auto"}) EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_NE(mix.Event("stock"), "");
    const std::string mixResult = ResultOf(mix, chart);
    EXPECT_EQ(mix.Event("result"), mixResult);
    const int64_t mixScore = std::stoll(mixResult.substr(mixResult.rfind(' ') + 1));
    ASSERT_LT(mixScore, hitScore);
    ranking[1] = mixScore;
    EXPECT_EQ(ShownRanking(hitDir / "mix.png"), ranking);
    EXPECT_EQ(SavedRanking(hitDir), ranking);
}

}  // namespace
