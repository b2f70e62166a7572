// The game end to end: build/game/halvenne run headless on a freshly generated folder (its
// modules copied in) with an input script, debug output and the audio written to a file;
// then the same in the archives layout, and in a window under a virtual X server.
//
// The runs play the first pages of the story, then close the window, and check the pages'
// backgrounds, text and name plate, the music in the written sound, the close box, the settings
// written at the end, the missing-file report and that both layouts give the same frames.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "game_fixture.h"
#include "run_checks.h"
#include "platform/present.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The logo (before the title); then, from the new game's start: the first page (first
// background, narration); a click that finishes its text and one that turns the page; the
// second page (a speaker); then through the third page to the fourth (the add-on's background,
// narration); then the close box answered with OK. Clicks count only with the pointer inside;
// the captures wait for the scene fades (600 ms at the default screen effect) to end.
const char* const kLogo =
    "300 capture @OUT@/frame-0300.png\n"
    "1000 capture @OUT@/frame-1000.png\n";
const char* const kGame =
    "3000 move 400 300\n"
    "4500 capture @OUT@/frame-4500.png\n"
    "5000 button left down\n"
    "5050 button left up\n"
    "5400 button left down\n"
    "5450 button left up\n"
    "6500 capture @OUT@/frame-6500.png\n"
    "7000 button left down\n"
    "7050 button left up\n"
    "7400 button left down\n"
    "7450 button left up\n"
    "7800 button left down\n"
    "7850 button left up\n"
    "8200 button left down\n"
    "8250 button left up\n"
    "9500 capture @OUT@/frame-9500.png\n"
    "10000 answer ok\n"
    "10000 close\n";

// The frames of a run: the demo background each shows (0 for none checked) and whether its
// page has a speaker (the plate shows).
const struct {
    const char* name;
    int32_t background;
    bool plate;
} kFrames[] = {{"frame-1000.png", 0, false}, {"frame-4500.png", 1, false}, {"frame-6500.png", 1, true}, {"frame-9500.png", 2, false}};

// A pixel of the name plate clear of the name, and the text area's rows.
constexpr int32_t kPlateX = 200, kPlateY = 420;
constexpr int32_t kTextTop = 446, kTextBottom = 584;

// The demo's folder in the layout, with the build's modules.
void Generate(const kest_test::TempDir& dir, const std::string& layout) {
    MakeLayoutFolder(dir, layout);
    std::string script = std::string(kLogo) + FromNewGame(kGame);
    for (size_t at; (at = script.find("@OUT@")) != std::string::npos;) script.replace(at, 5, (dir / "frames").string());
    fs::create_directories(dir / "frames");
    kest_test::WriteFile(dir / "script.txt", script);
}

GameRun RunScripted(const kest_test::TempDir& dir) {
    return RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "' KEST_AUDIO_OUT='" +
                            (dir / "audio.wav").string() + "'");
}

TEST(GameRun, ClosingWithTheBoxAnsweredOkInBothLayouts) {
    std::vector<uint32_t> firstFrame;
    for (const char* layout : {"folders", "archives"}) {
        kest_test::TempDir dir;
        Generate(dir, layout);
        const GameRun run = RunScripted(dir);
        // The close box is the only box; the not-found lines are those of the allowlist.
        ExpectCleanRun(run, layout, {"messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"});
        EXPECT_NE(kest_test::ReadFile(GameDir(dir) / "config.cfg").find("\npos="), std::string::npos);
        EXPECT_TRUE(fs::exists(dir / "audio.wav")) << "the sound device wrote what it played";
        // The first page (shown by 3800 ms into the new game) starts the music: before the first
        // click (and the voice of the second page) the sound is not silent.
        EXPECT_GT(WavePeak(dir / "audio.wav", kNewGameMs + 3600, kNewGameMs + 4000), 300) << layout << ": the music plays";
        EXPECT_TRUE(fs::exists(GameDir(dir) / "save" / "data0000.sav")) << layout << ": the global save data";
        std::vector<uint32_t> frames;
        for (const auto& f : kFrames) {
            std::vector<uint32_t> frame;
            int32_t w = 0, h = 0;
            ASSERT_TRUE(kp::ReadPng((dir / "frames" / f.name).string(), frame, w, h)) << layout << " " << f.name;
            ASSERT_EQ(w, 800);
            ASSERT_EQ(h, 600);
            if (f.background != 0) {
                // Probe pixels away from where a text window goes: the picture's own colour.
                const std::vector<uint32_t> bg = KestDemoBackground(f.background);
                for (const auto& [x, y] : {std::pair{400, 100}, std::pair{100, 300}}) {
                    EXPECT_EQ(frame[y * 800 + x] & 0xFFFFFFu, bg[y * 800 + x] & 0xFFFFFFu)
                        << layout << " " << f.name << " at " << x << "," << y;
                }
                // The plate only on a page with a speaker.
                const size_t plate = kPlateY * 800 + kPlateX;
                EXPECT_EQ((frame[plate] & 0xFFFFFFu) != (bg[plate] & 0xFFFFFFu), f.plate) << layout << " " << f.name;
            }
            frames.insert(frames.end(), frame.begin(), frame.end());
        }
        // Each page shows its own text.
        const size_t frameSize = 800 * 600;
        for (size_t a = 1; a < std::size(kFrames); ++a) {
            for (size_t b = a + 1; b < std::size(kFrames); ++b) {
                bool differ = false;
                for (size_t at = kTextTop * 800; at < kTextBottom * 800 && !differ; ++at) {
                    differ = frames[a * frameSize + at] != frames[b * frameSize + at];
                }
                EXPECT_TRUE(differ) << layout << ": " << kFrames[a].name << " and " << kFrames[b].name;
            }
        }
        if (firstFrame.empty()) {
            firstFrame = frames;
        } else {
            EXPECT_EQ(frames, firstFrame) << "the layouts show the same frames";
        }
    }
}

TEST(GameRun, InAWindowUnderAVirtualXServer) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    kest_test::TempDir dir;
    Generate(dir, "folders");
    const GameRun run = RunGameInWindow(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The game loads its glyph files before its window shows: the late frames only.
    for (const char* frame : {"frames/frame-4500.png", "frames/frame-9500.png"}) EXPECT_TRUE(fs::exists(dir / frame)) << frame;
}

}  // namespace
