// The game in a window, in the default suite: the real program with KEST_PLATFORM=sdl under a
// private virtual X server, on the virtual clock (KEST_CLOCK=virtual), through the SDL window,
// the script's input into it, its presents and the SDL sound device (opened at the start,
// closed at the end): the logo, the title, a new game's first page, the system menu and its
// way back to the title, and the title's end button. The same script runs headless; on the same
// clock both runs show the same frames, so every capture of the window must equal the headless
// one. Both runs make the checks of every run (exit status 0, no box, every not-found line
// explained, no script line refused or waited for in vain). The tour on the real clock stays
// with scripts/windowed-tour (tests/game/windowed_tour_test.cpp).
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

const char* const kWindowShots[] = {"logo", "title", "page", "system-menu", "title-again"};

// The script; captures go to `out`. Times after the new game count from kNewGameMs.
std::string WindowScript(const fs::path& out) {
    using tour::Capture;
    std::string s = Capture(out, "logo", 1300) + Capture(out, "title", 5000);
    std::string body = "3000 move 400 300\n" + Capture(out, "page", 5500);
    // The system menu at the pointer; its first entry goes back to the title, confirmed.
    body += "6000 move 100 100\n6020 move 101 100\n6100 button right down\n6150 button right up\n";
    body += Capture(out, "system-menu", 6900) + tour::Click(6950, 160, 129) + tour::Yes(7700);
    // The title once its buttons stand (the lines after the wait move with it), then its end.
    body += tour::WaitForTitle(9000, 0) + Capture(out, "title-again", 9050);
    return s + FromNewGame(body) + QuitAtTitle(9300);
}

TEST(WindowedRun, TheSdlWindowShowsTheHeadlessFramesFromTheLogoToTheEnd) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    kest_test::TempDir window, headless;
    for (const kest_test::TempDir* dir : {&window, &headless}) {
        MakeLayoutFolder(*dir, "folders");
        fs::create_directories(*dir / "out");
        kest_test::WriteFile(*dir / "script.txt", WindowScript(*dir / "out"));
    }
    const std::string env = "KEST_DEBUG=1 KEST_CLOCK=virtual KEST_SCRIPT='";
    // The two runs share nothing (each its folder and runtime folder): they run side by side.
    std::future<GameRun> headlessRun =
        std::async(std::launch::async, [&] { return RunGame(headless, env + (headless / "script.txt").string() + "'"); });
    const GameRun shown = RunGameInWindow(window, env + (window / "script.txt").string() + "'");
    const GameRun reference = headlessRun.get();
    ExpectCleanRun(shown, "folders");
    for (const char* line : {"platform: SDL could not start", "platform: no sound output"}) {
        EXPECT_EQ(shown.err.find(line), std::string::npos) << shown.err.substr(0, 4000);
    }
    ExpectCleanRun(reference, "folders");
    for (const char* shot : kWindowShots) {
        const std::string file = std::string(shot) + ".png";
        const CapturedFrame a = ReadCapture(window / "out" / file), b = ReadCapture(headless / "out" / file);
        ASSERT_EQ(a.pixels.size(), 800u * 600u) << file;
        EXPECT_TRUE(a.pixels == b.pixels) << file << " differs between the window and the headless run";
    }
    // The captures show what they are named for: the title's new-game face; the page (its sky
    // light) with the system menu over it from the pointer (100, 100) down (its face dark).
    EXPECT_EQ(ReadCapture(window / "out/title.png").At(kDemoTitleButtonX + 5, kDemoTitleButtonY(0) + 5), 0x3A5A90u);
    const CapturedFrame page = ReadCapture(window / "out/page.png"), menu = ReadCapture(window / "out/system-menu.png");
    EXPECT_GT(page.At(250, 320) & 0xFF, 0xC0u);
    EXPECT_LT(menu.At(250, 320) & 0xFF, 0x80u);
    EXPECT_EQ(menu.At(600, 300), page.At(600, 300)) << "beside the menu the page stays";
    EXPECT_EQ(ReadCapture(window / "out/title-again.png").At(kDemoTitleButtonX + 5, kDemoTitleButtonY(0) + 5), 0x3A5A90u);
}

}  // namespace
