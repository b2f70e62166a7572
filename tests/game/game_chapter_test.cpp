// The demo's second chapter end to end: through `kesttool scenario play --game --label
// q48_start --events` (every command word on the chapter's default path with its result in
// events.txt, the route menu's fourth entry deciding route 4 and its sub-sequence run; in a run
// of its own, frames that show the tutorial cells, the battle pan's end background and the held
// white of the event scenes; the battle pan both ways over a page of a small script of its own;
// the two branches off the default path from their labels), and
// in the real program, offered in the first chapter's menu once its true ending was seen, with
// the lullaby's picture marked as seen in the global save data.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"
#include "support/support.h"
#include "platform/present.h"
#include "tools/common/demo_scenes.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// A probe of the frames: a pixel and the colour (RGB) it should show in some frame.
struct FrameProbe {
    int32_t x, y;
    uint32_t colour;
};

// For each probe, how many frames of the out-folder show its colour at its pixel, each channel
// within kFadeSlack (each frame read once for all probes). Only every 10th frame is written,
// and the pictures probed fade in and are left as soon as they stand: the last frame written
// of a fade may be a frame short of its end colour.
constexpr int32_t kFadeSlack = 12;
std::vector<int32_t> FramesWith(const fs::path& out, const std::vector<FrameProbe>& probes) {
    std::vector<int32_t> counts(probes.size(), 0);
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().filename().string().rfind("frame-", 0) != 0) continue;
        if (!kp::ReadPng(entry.path().string(), frame, w, h) || w != 800) continue;
        for (size_t i = 0; i < probes.size(); ++i) {
            const FrameProbe& p = probes[i];
            const uint32_t shown = frame[static_cast<size_t>(p.y) * 800 + p.x];
            bool near = true;
            for (int32_t shift : {16, 8, 0}) {
                near = near && std::abs(static_cast<int32_t>((shown >> shift) & 0xFF) - static_cast<int32_t>((p.colour >> shift) & 0xFF)) <= kFadeSlack;
            }
            if (near) ++counts[i];
        }
    }
    return counts;
}

// Plays the built demo (made in `dir`) in `kesttool scenario play --game` from `label` with the
// input script `script` and the `options` (--events, --frames-every N), into `out` (made here).
kest_test::ToolRun PlayFromLabel(const kest_test::TempDir& dir, const std::string& label, const std::string& script,
                                 const fs::path& out, const std::string& options) {
    MakeToolDemoFolder(dir);
    kest_test::WriteFile(dir / "script.txt", script);
    fs::create_directories(out);
    return kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + out.string() +
                                        "' --game --label " + label + " " + options + " --script '" +
                                        (dir / "script.txt").string() + "'");
}

TEST(GameChapterRun, TheSecondChapterRunsEveryWordOnItsPath) {
    kest_test::TempDir dir;
    // A click every 250 ms at (400, 300): pages turn, tutorial pages advance, the event scenes
    // and the song are skipped, the route menu takes its fourth entry of five and the last menu
    // its third of three, the default path.
    const kest_test::ToolRun run =
        PlayFromLabel(dir, "q48_start", NudgedClicks(400, 300, 500, 60000), dir / "out", "--events");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("ended at $exit true after 13 pages"), std::string::npos) << run.out;
    // The route-4 page, then the default path's last page.
    EXPECT_NE(run.out.find("[ペリセ] [「お茶をどうぞ。今夜は、ゆっくりお話ししましょう」]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[ヌエリ] [「おやすみなさい」]"), std::string::npos) << run.out;

    const std::string events = kest_test::ReadFile(dir / "out/events.txt");
    for (const char* line : {" command $set_title [第二話　月夜の子守唄] -> 1\n", " command $otherview_begin [1] -> 1\n", " command $otherview_end -> 1\n",
                             " command $st_L_begin [500] -> 1\n", " command $st_L_end [500] -> 1\n",
                             " command $tutorial_n -> 1\n", " command $tutorial_c -> 1\n", " command $tutorial_end -> 1\n",
                             " command $ef_sentou [LR] [1000] -> 1\n", " command $ef_sentou [RL] [0] -> 1\n",
                             " command $ef_fairylance -> 1\n", " command $ef_lancecharge -> 1\n",
                             " command $lg_DetermineRoute [max] -> 1\n", " route 4\n",
                             " command $on_route_gosub [q49_r1] [q49_r2] [q49_r3] [q49_r4] [q49_r5] [q49_done] -> 1\n",
                             " gosub q49_r4 q49_done\n", " command $ef_dravin_song -> 1\n"}) {
        EXPECT_NE(events.find(line), std::string::npos) << line << events;
    }
    // Off the default path: neither the minigame nor the staff roll ran.
    EXPECT_EQ(events.find("$zb_start"), std::string::npos);
    EXPECT_EQ(events.find("$staffroll"), std::string::npos);
}

// Every 10th frame of the default path up to the event scenes' white (the same clicks; the
// window closed at 20 s, its question answered OK): the first and the last tutorial cell,
// background 5064 after the battle pan, full white.
TEST(GameChapterRun, TheSecondChapterShowsTheTutorialThePanAndTheWhite) {
    kest_test::TempDir dir;
    const kest_test::ToolRun run =
        PlayFromLabel(dir, "q48_start", NudgedClicks(400, 300, 500, 20000) + "20000 answer ok\n20000 close\n",
                      dir / "out", "--frames-every 10");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("closed at 20000 ms"), std::string::npos) << run.out;
    EXPECT_EQ(LinesWithPrefix(run.err, "messagebox: "),
              std::vector<std::string>{"messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"});
    const std::vector<FrameProbe> probes = {{400, 300, KestDemoTutorialColour(0)},
                                            {400, 300, KestDemoTutorialColour(8)},
                                            {400, 300, KestDemoBattlePicture(5064).At(400, 300)},
                                            {400, 100, 0xFFFFFFFF}};
    const std::vector<int32_t> counts = FramesWith(dir / "out", probes);
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_GT(counts[i], 0) << "probe " << i;
}

// The battle pan both ways over a page of its own (no event picture, no overlay): read in frame
// order, the frames that show the wide battlefield at an offset strictly between its ends (0 and
// 400, the text window left out) show it sliding left, then right.
TEST(GameChapterRun, TheBattlePanSlidesBothWaysOverThePage) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path scenario = GameDir(dir) / "data/scenario";
    kest_test::WriteFile(scenario / "pan.csv", Sjis("%line%,%seq%,%bg%,%text%\r\n1,@pan_test,,\r\n2,,5061,（西）\r\n"
                                                   "3,\"$ef_sentou LR,1000\",,\r\n4,,,（東）\r\n"
                                                   "5,\"$ef_sentou RL,1000\",,\r\n6,,,（終）\r\n"));
    kest_test::WriteFile(scenario / "_project.csv", kest_test::ReadFile(scenario / "_project.csv") + "pan,FALSE\r\n");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    kest_test::WriteFile(dir / "script.txt", NudgedClicks(400, 300, 500, 12000) + "12000 answer ok\n12000 close\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + out.string() +
                                                                "' --game --label pan_test --frames-every 5 --script '" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const KestDemoPicture wide = KestDemoBattlePicture(5060);
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().filename().string().rfind("frame-", 0) == 0) frames.push_back(entry.path());
    }
    std::sort(frames.begin(), frames.end());
    std::vector<int32_t> offsets;
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    for (const fs::path& file : frames) {
        ASSERT_TRUE(kp::ReadPng(file.string(), frame, w, h) && w == 800 && h == 600) << file;
        for (int32_t o = 1; o < 400; ++o) {
            bool same = true;
            for (int32_t y = 10; y < 440 && same; y += 61)
                for (int32_t x = 3; x < 800 && same; x += 41) same = ((frame[static_cast<size_t>(y) * 800 + x] ^ wide.At(x + o, y)) & 0xFFFFFFu) == 0;
            if (same) {
                offsets.push_back(o);
                break;
            }
        }
    }
    // The turn: the largest offset; before it the offsets rise (left to right), after it they fall.
    const auto turn = std::max_element(offsets.begin(), offsets.end());
    ASSERT_NE(turn, offsets.end()) << "no frame shows the pan between its ends";
    const std::vector<int32_t> there(offsets.begin(), turn + 1), back(turn, offsets.end());
    EXPECT_GE(std::set<int32_t>(there.begin(), there.end()).size(), 3u) << "left to right";
    EXPECT_GE(std::set<int32_t>(back.begin(), back.end()).size(), 3u) << "right to left";
    EXPECT_TRUE(std::is_sorted(there.begin(), there.end()));
    EXPECT_TRUE(std::is_sorted(back.rbegin(), back.rend()));
}

// The two branches off the default path, each from its own label, with the default path's
// clicks.
class GameChapterBranch : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(GameChapterBranch, RunsItsWordFromItsLabel) {
    const auto& [label, line] = GetParam();
    kest_test::TempDir dir;
    const fs::path branch = dir / label;
    const kest_test::ToolRun side = PlayFromLabel(dir, label, NudgedClicks(400, 300, 500, 60000), branch, "--events");
    ASSERT_EQ(side.status, 0) << side.err;
    EXPECT_EQ(side.err.find("messagebox: "), std::string::npos) << side.err;
    const std::string sideEvents = kest_test::ReadFile(branch / "events.txt");
    EXPECT_NE(sideEvents.find(line), std::string::npos) << label;
    // The staff roll's options: no skipping before an ending was counted in the global save
    // (these runs keep none), the hard chart for the demo's rank 1.
    if (label == "q48_start.q48_roll") {
        EXPECT_NE(sideEvents.find(" staffroll skip no hard yes\n"), std::string::npos) << sideEvents;
    }
}

INSTANTIATE_TEST_SUITE_P(OffTheDefaultPath, GameChapterBranch,
                         testing::Values(std::make_pair(std::string("q48_start.q48_game"), std::string("command $zb_start [5130] [101] -> 1\n")),
                                         std::make_pair(std::string("q48_start.q48_roll"), std::string("command $staffroll -> 1\n"))),
                         [](const testing::TestParamInfo<std::pair<std::string, std::string>>& info) {
                             return info.param.first.substr(info.param.first.rfind('_') + 1);
                         });

class GameChapterLayout : public testing::TestWithParam<std::string> {};

TEST_P(GameChapterLayout, TheTrueEndingOpensTheSecondChapterInTheGame) {
    const std::string layout = GetParam();
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);
    // (400, 310): the third of three menu entries (270..318) and the fourth of five (270..318).
    // Each game ends on the title: its end button ends the run. The first game's true ending
    // reaches the title by 24 s (as the route runs' first games do).
    kest_test::WriteFile(dir / "first.txt", FromNewGame(NudgedClicks(400, 310, 3200, 24000)) + QuitAtTitle(26000));
    kest_test::WriteFile(dir / "script.txt", FromNewGame(NudgedClicks(400, 310, 3200, 70000)) + QuitAtTitle(70000));
    // The first game takes the true ending; the second is offered the new chapter.
    const GameRun first = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "first.txt").string() + "'");
    ExpectCleanRun(first, layout);
    EXPECT_EQ(GlobalSaveLine(dir, "10111"), "");
    const GameRun second = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    ExpectCleanRun(second, layout);
    const std::string seen = GlobalSaveLine(dir, "10111");
    EXPECT_NE(seen.find("10111=1"), std::string::npos) << seen;
    EXPECT_NE(GlobalSaveLine(dir, "exitcount").find("exitcount=2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, GameChapterLayout, testing::Values("folders", "archives"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
