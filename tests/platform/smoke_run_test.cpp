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

}  // namespace
