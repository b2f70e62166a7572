// The toolbar end to end: `kesttool scenario play --game --events` on the demo folder with a
// scripted pointer. The pointer at the bottom edge slides the bar in; its quick-save button
// writes "save/quick.sav" and one "history" save with the notice; F7 answered with Escape
// writes nothing; the first button opens the system menu above the bar and Escape closes it.
#include <filesystem>
#include <string>

#include "game_fixture.h"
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
    kest_test::WriteFile(dir / "script.txt",
                         "2000 move 400 595\n2020 move 401 595\n2500 capture " + (out / "bar-in.png").string() +
                             "\n2600 move " + q + " 568\n2620 move " + q + " 569\n2650 button left down\n2700 button left up\n"
                             "7500 key f7 down\n7540 key f7 up\n8200 key escape down\n8240 key escape up\n"
                             "9500 move " + s + " 568\n9520 move " + s + " 569\n9550 button left down\n9600 button left up\n"
                             "10200 capture " + (out / "menu.png").string() + "\n10300 key escape down\n10340 key escape up\n"
                             "11000 move 400 300\n");
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + out.string() + "' --game --events --script '" +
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

}  // namespace
