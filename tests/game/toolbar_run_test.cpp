// The toolbar end to end: `kesttool scenario play --game --events` on the demo folder with a
// scripted pointer. The pointer at the bottom edge slides the bar in; its quick-save button
// writes "save/quick.sav" and one "history" save with the notice; F7 answered with Escape
// writes nothing; the first button opens the system menu above the bar and Escape closes it.
// Then the real program: a quick save, two pages on, the quick-load button answered yes brings
// the saved page back as it was, and two steps of the volume-down button stay in the global
// save data.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"
#include "platform/present.h"
#include "tools/common/demo_toolbar.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(ToolbarRun, TheBarSlidesInQuickSavesAndOpensTheSystemMenu) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // Buttons 6 (quick save) and 0 (system menu) of the demo's bar; the pointer is nudged
    // before each press, since the root job focuses what a moving pointer is over.
    const KestDemoRect qsave = KestDemoToolButton(6);
    const KestDemoRect system = KestDemoToolButton(0);
    const std::string q = std::to_string(qsave.left + 20);
    const std::string s = std::to_string(system.left + 20);
    kest_test::WriteFile(dir / "script.txt", PlayFromNewGame(
                         "2000 move 400 595\n2020 move 401 595\n2500 capture " + (out / "bar-in.png").string() +
                             "\n2600 move " + q + " 568\n2620 move " + q + " 569\n2650 button left down\n2700 button left up\n"
                             "7500 key f7 down\n7540 key f7 up\n8200 key escape down\n8240 key escape up\n"
                             "9500 move " + s + " 568\n9520 move " + s + " 569\n9550 button left down\n9600 button left up\n"
                             "10200 capture " + (out / "menu.png").string() + "\n10300 key escape down\n10340 key escape up\n"
                             "11000 move 400 300\n"));
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + out.string() + "' --game --events --keep-saves --script '" +
                                     (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
    const std::string events = kest_test::ReadFile(out / "events.txt");
    // In their order.
    size_t at = 0;
    for (const std::string& line : {std::string("toolbar sliding_in"), std::string("toolbar shown"), std::string("post qsave"),
                                    std::string("message クイックセーブしました"), std::string("toolbar hidden"),
                                    std::string("post qsave"), std::string("yesno クイックセーブします。よろしいですか？ -> no"),
                                    std::string("post system"), std::string("menu system 0 1 2 8 3 4 5 6 7 99 at 0,")}) {
        const size_t found = events.find(" " + line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << events;
        at = found + line.size();
    }
    EXPECT_NE(events.find(" -> cancel\n", at), std::string::npos) << events;

    // The bar stands in the capture; the menu above it.
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng((out / "bar-in.png").string(), frame, w, h));
    EXPECT_EQ(frame[static_cast<size_t>(kDemoBarBottom.top) * 800 + 790] & 0xFFFFFFu, 0xA0B0D0u) << "the bar's rim";
    ASSERT_TRUE(kp::ReadPng((out / "menu.png").string(), frame, w, h));
    EXPECT_EQ(frame[static_cast<size_t>(kDemoBarBottom.top - 1) * 800 + 1] & 0xFFFFFFu, 0xE8E8F0u) << "the menu's frame";

    // One quick save, one history save: F7 answered no wrote nothing.
    const kest_test::ToolRun info = kest_test::Kesttool(dir, "save info '" + (GameDir(dir) / "save" / "quick.sav").string() + "'");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("app Halvenne\ntitle SaveData\n"), std::string::npos) << info.out;
    size_t history = 0;
    for (const auto& e : fs::directory_iterator(GameDir(dir) / "savestream")) history += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(history, 1u);
}

std::string Click(int32_t ms) {
    return std::to_string(ms) + " button left down\n" + std::to_string(ms + 50) + " button left up\n";
}

TEST(ToolbarRun, QuickLoadBringsTheSavedPageBackAndTheVolumeIsKept) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path before = dir / "before.png";
    const fs::path after = dir / "after.png";
    std::string script = "3000 move 400 300\n" + Click(4500) + "5200 capture " + before.string() + "\n";
    script += ClickBarButton(6050, 6) + "7000 move 400 300\n";
    // The notice ends after 4 s; F7 answered with Escape.
    script += "10500 key f7 down\n10540 key f7 up\n11100 key escape down\n11140 key escape up\n";
    // Two pages on: a click shows a page's whole text, the next turns it.
    for (int32_t t : {12000, 12400, 12800, 13200}) script += Click(t);
    script += ClickBarButton(14500, 7);
    script += "15100 key left down\n15120 key left up\n15200 key return down\n15220 key return up\n";
    script += ClickBarButton(16500, 2) + Click(16800) + "17300 move 400 300\n";
    // The system menu above the bar (ten items of 26 pixels from 16 below its top at 536 - 292
    // with the demo's fonts): "ゲーム終了", the seventh, answered cancel; play goes on.
    script += ClickBarButton(18500, 0) + "19000 answer cancel\n19100 move 60 429\n19120 move 61 429\n" + Click(19200) +
              "19800 move 400 300\n";
    script += "22000 capture " + after.string() + "\n23000 answer ok\n23000 close\n";
    kest_test::WriteFile(dir / "script.txt", FromNewGame(script));
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The close question twice: "ゲーム終了" answered cancel, then the window's close; the
    // quick-save notice and the questions are the game's own.
    ExpectCleanRun(run, "folders", std::vector<std::string>(2, "messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"));
    // One history save: F7 answered no wrote nothing.
    size_t history = 0;
    for (const auto& e : fs::directory_iterator(GameDir(dir) / "savestream")) history += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(history, 1u);
    // The page came back: the frames differ only where the wait cursor moves.
    std::vector<uint32_t> a, b;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng(before.string(), a, w, h));
    ASSERT_TRUE(kp::ReadPng(after.string(), b, w, h));
    ASSERT_EQ(a.size(), b.size());
    int32_t left = w, top = h, right = -1, bottom = -1;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if ((a[static_cast<size_t>(y) * w + x] & 0xFFFFFFu) == (b[static_cast<size_t>(y) * w + x] & 0xFFFFFFu)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= 0) {
        EXPECT_LE(right - left, 32) << left << "," << top << " - " << right << "," << bottom;
        EXPECT_LE(bottom - top, 32) << left << "," << top << " - " << right << "," << bottom;
    }
    // The volume-down button twice: the master volume -2 in the global save data.
    const kest_test::ToolRun unseal = kest_test::Kesttool(
        dir, "unseal '" + (GameDir(dir) / "save/data0000.sav").string() + "' '" + (dir / "g.cdbd").string() + "'");
    ASSERT_EQ(unseal.status, 0) << unseal.err;
    const kest_test::ToolRun dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "g.cdbd").string() + "'");
    // The dump nests the path: "+/volume" holds "- master=<n>" (and it is the only "master").
    EXPECT_NE(dump.out.find("+/volume"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("- master=-2\n"), std::string::npos) << dump.out;
}

}  // namespace
