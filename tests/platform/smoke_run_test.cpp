// The smoke program under the headless backend: two captures, then close and confirm.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/present.h"
#include "support/support.h"

namespace {

TEST(SmokeProgram, HeadlessScriptCapturesTwoDifferentFramesAndExits) {
    kest_test::TempDir dir;
    std::string script = kest_test::ReadFile(std::string(KEST_SOURCE_DIR) + "/tools/play/headless-smoke.txt");
    for (size_t at; (at = script.find("@OUT@")) != std::string::npos;) script.replace(at, 5, dir.str());
    kest_test::WriteFile(dir / "script.txt", script);
    const std::string command = "KEST_PLATFORM=headless KEST_SCRIPT='" + (dir / "script.txt").string() + "' '" +
                                std::string(KEST_BIN_DIR) + "/kest-smoke' > '" + (dir / "out.txt").string() +
                                "' 2> '" + (dir / "err.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << kest_test::ReadFile(dir / "err.txt");
    EXPECT_NE(kest_test::ReadFile(dir / "err.txt").find("messagebox: kest-smoke: "), std::string::npos);
    std::vector<uint32_t> a, b;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng((dir / "frame-0300.png").string(), a, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    ASSERT_TRUE(kp::ReadPng((dir / "frame-0800.png").string(), b, w, h));
    EXPECT_NE(a, b) << "the pattern moves";
}

// The program's script holds a capture and a key due before the first frame (the display's
// switch to the window takes about 200 ms) until the frame shows: the capture is written and
// the key moves the box one step, with no word on standard error.
TEST(SmokeProgram, LinesBeforeTheFirstFrameWaitForIt) {
    kest_test::TempDir dir;
    kest_test::WriteFile(dir / "script.txt", "0 capture " + (dir / "early.png").string() +
                                                 "\n0 key right down\n20 key right up\n"
                                                 "600 capture " + (dir / "later.png").string() + "\n700 answer ok\n700 close\n");
    const std::string command = "KEST_PLATFORM=headless KEST_SCRIPT='" + (dir / "script.txt").string() + "' '" +
                                std::string(KEST_BIN_DIR) + "/kest-smoke' --stepped > /dev/null 2> '" + (dir / "err.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << kest_test::ReadFile(dir / "err.txt");
    EXPECT_EQ(kest_test::ReadFile(dir / "err.txt").find("script: "), std::string::npos) << kest_test::ReadFile(dir / "err.txt");
    std::vector<uint32_t> early, later;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng((dir / "early.png").string(), early, w, h));
    EXPECT_EQ(w * 10000 + h, 8000600);
    ASSERT_TRUE(kp::ReadPng((dir / "later.png").string(), later, w, h));
    ASSERT_EQ(w * 10000 + h, 8000600);
    // The box moved one step (16 px) from the left: its left edge is white.
    EXPECT_EQ(later[290 * 800 + 17] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(later[290 * 800 + 15] & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
