// What a writer types and sees in a headless preview does what README says: an input script's
// `answer` decides the quick save's question as it decides a message box, and the picture of a
// page whose text runs past the window shows that text as the frames do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// F7 on the first page asks "クイックセーブします。よろしいですか？" (No chosen first); the
// script's answer decides it, and the quick save is written only on yes (ok counts as yes).
TEST(WriterInputRun, AnswerDecidesTheQuickSavesQuestion) {
    const struct {
        const char* answer;
        bool saved;
    } cases[] = {{"yes", true}, {"ok", true}, {"no", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        kest_test::TempDir dir;
        MakeToolDemoFolder(dir);
        if (HasFatalFailure()) return;
        const std::string body = "500 move 400 300\n" + tour::Key(2500, "f7") + "3000 answer " + c.answer +
                                 "\n6000 answer ok\n6000 close\n";
        kest_test::WriteFile(dir / "script.txt", PlayFromNewGame(body));
        const kest_test::ToolRun run =
            PlayGame(dir, "--events --keep-saves --script '" + (dir / "script.txt").string() + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string events = kest_test::ReadFile(dir / "out/events.txt");
        EXPECT_NE(events.find(std::string(" -> ") + (c.saved ? "yes" : "no")), std::string::npos) << events;
        EXPECT_EQ(fs::exists(GameDir(dir) / "save/quick.sav"), c.saved);
    }
}

// A page of 282 characters under auto play: its reading time is over before its text has come
// out, so the page ends without showing its wait mark and clears the window. Its picture is the
// window full of text, as the frames show it, not the cleared window.
TEST(WriterInputRun, ThePictureOfAPageWhoseTextRunsPastTheWindowShowsTheText) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    std::string text;
    for (int i = 0; i < 28; ++i) text += "あいうえおかきくけこ";
    text += "さし";
    ASSERT_TRUE(AddTestChapter(dir, "%line%,%seq%,%text%\n1,@zz_start,\n2,," + text + "\n3,$exit,\n"));
    const kest_test::ToolRun run = PlayGame(dir, "--auto --label zz_start");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(kp::ReadPng((dir / "out/page-0001.png").string(), pixels, width, height));
    ASSERT_EQ(width * height, 800 * 600);
    // The characters are drawn near white over the dark window; each of the window's four lines
    // shows some.
    for (int32_t line = 0; line < 4; ++line) {
        int32_t light = 0;
        for (int32_t y = 455 + 36 * line; y < 480 + 36 * line; ++y) {
            for (int32_t x = 40; x < 760; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) ++light;
            }
        }
        EXPECT_GT(light, 500) << "line " << line;
    }
}

}  // namespace
