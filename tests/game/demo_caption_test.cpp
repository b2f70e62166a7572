// The demo pictures' captions (tools/common/demo_caption.h): the digit strips show ten
// different digits, each inked inside its own cell, and a frame showing them is read back digit
// by digit over any ground; a caption too wide for its button is made
// smaller until it fits, a readable one no smaller than its least height; a text the face
// cannot draw is reported, not skipped in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"

namespace {

struct Ink {
    int32_t left = 1 << 30, right = -1, pixels = 0;
};

// The inked columns and pixel count of the picture's columns [from, to).
Ink InkIn(const KestDemoPicture& p, int32_t from, int32_t to) {
    Ink ink;
    for (int32_t y = 0; y < p.Height(); ++y) {
        for (int32_t x = from; x < to; ++x) {
            if ((p.At(x, y) >> 24) == 0) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ++ink.pixels;
        }
    }
    return ink;
}

class DemoCaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (KestGetInterfaceMng() == nullptr) manager_.emplace();
        std::string error;
        ASSERT_TRUE(text_.Ready(error)) << error;
    }
    std::optional<KestInterfaceMng> manager_;
    KestDemoCaptions text_;
};

TEST_F(DemoCaptionTest, DigitStripsHoldTenDifferentDigitsEachInItsCell) {
    // The cell sizes of the save screen's two strips, the gallery's and the minigame's.
    const struct {
        int32_t w, h;
    } strips[] = {{8, 12}, {10, 16}, {10, 14}, {19, 24}};
    for (const auto& s : strips) {
        const KestDemoPicture strip = KestDemoDigitStrip(text_, s.w, s.h, 0xFFFFFFFF);
        ASSERT_EQ(strip.Width(), 10 * s.w);
        std::set<std::vector<uint32_t>> faces;
        for (int32_t d = 0; d < 10; ++d) {
            const Ink ink = InkIn(strip, d * s.w, (d + 1) * s.w);
            EXPECT_GT(ink.pixels, s.h) << s.w << "x" << s.h << " digit " << d;
            // The digit and its shadow stay inside the cell: the neighbours' edges are clear.
            EXPECT_GE(ink.left, d * s.w) << s.w << "x" << s.h << " digit " << d;
            std::vector<uint32_t> face;
            for (int32_t y = 0; y < s.h; ++y)
                for (int32_t x = 0; x < s.w; ++x) face.push_back(strip.At(d * s.w + x, y));
            faces.insert(face);
        }
        EXPECT_EQ(faces.size(), 10u) << s.w << "x" << s.h << ": two digits look alike";
        std::string error;
        EXPECT_TRUE(text_.Check(error)) << error;
    }
}

TEST_F(DemoCaptionTest, ShownDigitsAreReadByTheirStrokesOverAnyGround) {
    // A frame of 10 x 19 columns: the number 9081726354 drawn over a dark, a light and a noisy
    // ground (the strip's pixels laid over it as a sprite would), then one cell left empty.
    const KestDemoPicture strip = KestDemoDigitStrip(text_, 19, 24, 0xFFFFFFFF);
    const int32_t number[10] = {9, 0, 8, 1, 7, 2, 6, 3, 5, 4};
    for (const uint32_t ground : {0xFF101820u, 0xFFD0D0D0u, 0u}) {
        KestDemoPicture frame(190, 30, ground == 0 ? 0xFF000000u : ground);
        for (int32_t y = 0; y < 30 && ground == 0; ++y)
            for (int32_t x = 0; x < 190; ++x) frame.Fill(x, y, x + 1, y + 1, 0xFF000000u | static_cast<uint32_t>((x * 7919 + y * 104729) & 0xFFFFFF));
        for (int32_t i = 0; i < 10; ++i)
            for (int32_t y = 0; y < 24; ++y)
                for (int32_t x = 0; x < 19; ++x) frame.Blend(19 * i + x, 3 + y, strip.At(19 * number[i] + x, y), 255);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 190; ++x) pixels.push_back(frame.At(x, y));
        for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(KestDemoShownDigit(strip, pixels.data(), 190, 30, 19 * i, 3), number[i]) << std::hex << ground << " cell " << i;
        // A cell a row off, one beyond the frame, an empty ground.
        EXPECT_EQ(KestDemoShownDigit(strip, pixels.data(), 190, 30, 19, 4), -1) << std::hex << ground;
        EXPECT_EQ(KestDemoShownDigit(strip, pixels.data(), 190, 30, 180, 3), -1) << std::hex << ground;
        const std::vector<uint32_t> none(19 * 24, ground == 0 ? 0xFF000000u : ground);
        EXPECT_EQ(KestDemoShownDigit(strip, none.data(), 19, 24, 0, 0), -1) << std::hex << ground;
    }
}

TEST_F(DemoCaptionTest, FittedCaptionsShrinkToTheirButton) {
    const struct {
        const char* caption;
        int32_t width, height, margin;
        bool shrinks;
    } cases[] = {
        {"はい", 90, 18, 8, false},
        {"名前を入力する", 90, 18, 8, true},
        {"オート・スキップを止める", 120, 16, 4, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_.Width(c.caption, c.height) > c.width - 2 * c.margin, c.shrinks) << c.caption;
        KestDemoPicture p(c.width, 40, 0x00000000);
        text_.Fitted(p, c.caption, {0, 0, c.width, 40}, c.height, c.margin, 0xFFFFFFFF);
        const Ink ink = InkIn(p, 0, c.width);
        EXPECT_GT(ink.pixels, 0) << c.caption;
        EXPECT_GE(ink.left, c.margin - 1) << c.caption;
        EXPECT_LE(ink.right, c.width - c.margin) << c.caption;
    }
    std::string error;
    EXPECT_TRUE(text_.Check(error)) << error;
}

// A readable caption shrinks no further than its smallest height: one too wide even there is
// left undrawn and reported, so that no button carries a caption too small to read.
TEST_F(DemoCaptionTest, ReadableCaptionsStopAtTheirSmallestHeight) {
    const struct {
        const char* caption;
        int32_t width;
        bool fits;
    } cases[] = {
        {"セーブ", 40, true},         // drawn smaller than 16, no smaller than 12
        {"Q\nセーブ", 40, true},      // two lines, each whole words
        {"メニュー", 40, false},      // a word too wide for the button at 12
        {"音量\n－\n＋", 40, false},  // three lines too high
    };
    for (const auto& c : cases) {
        KestDemoCaptions text;
        std::string error;
        ASSERT_TRUE(text.Ready(error)) << error;
        KestDemoPicture p(c.width, 40, 0x00000000);
        text.Readable(p, c.caption, {0, 0, c.width, 40}, 16, 12, 3, 0xFFFFFFFF);
        const Ink ink = InkIn(p, 0, c.width);
        EXPECT_EQ(text.Check(error), c.fits) << c.caption << ": " << error;
        EXPECT_EQ(ink.pixels > 0, c.fits) << c.caption;
        if (c.fits) {
            EXPECT_GE(ink.left, 2) << c.caption;
            EXPECT_LE(ink.right, c.width - 3) << c.caption;
        } else {
            EXPECT_NE(error.find(c.caption), std::string::npos) << error;
        }
    }
}

TEST_F(DemoCaptionTest, ATextWithoutACodePageFormIsReported) {
    KestDemoPicture p(100, 30, 0x00000000);
    text_.Centred(p, "OK \xF0\x9F\x98\x80", {0, 0, 100, 30}, 18, 0xFFFFFFFF);
    std::string error;
    EXPECT_FALSE(text_.Check(error));
    EXPECT_NE(error.find("CP932"), std::string::npos) << error;
}

}  // namespace
