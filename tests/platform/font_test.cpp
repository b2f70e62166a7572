// The glyph family: faces, heights and metrics, the CP932 code table, 1-bit glyph bitmaps.
// Tests check properties of what FreeType renders, never stored bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/text.h"

namespace {

constexpr kp::MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

kp::LOGFONT Desc(int32_t height, const char* utf8Face) {
    kp::LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = kp::FW_NORMAL;
    lf.lfCharSet = kp::SHIFTJIS_CHARSET;
    kp::CopyFaceName(lf.lfFaceName, kp::Lit(utf8Face));
    return lf;
}

// A font selected into a memory context, both deleted at the end.
struct Selected {
    HFONT font = nullptr;
    HDC dc = nullptr;
    explicit Selected(const kp::LOGFONT& lf) {
        font = kp::CreateFontIndirect(&lf);
        dc = kp::CreateCompatibleDC(nullptr);
        if (font) kp::SelectObject(dc, font);
    }
    ~Selected() {
        kp::DeleteDC(dc);
        if (font) kp::DeleteObject(font);
    }
};

class GlyphFamily : public ::testing::Test {
protected:
    void SetUp() override {
        kp::LOGFONT lf = Desc(96, "ＭＳ ゴシック");
        HFONT probe = kp::CreateFontIndirect(&lf);
        ASSERT_NE(probe, nullptr) << "no IPA font found: install the Debian packages fonts-ipafont-gothic and "
                                     "fonts-ipafont-mincho";
        kp::DeleteObject(probe);
    }
    void TearDown() override {
        EXPECT_EQ(kp::LiveFontCount(), 0);
        EXPECT_EQ(kp::LiveDCCount(), 0);
    }
};

TEST_F(GlyphFamily, FaceNamesMapToFamilies) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},  {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},    {"ipamincho", "IPAMincho"},        {"No Such Face 123", "IPAGothic"},
        {"", "IPAGothic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        kp::LOGFONT lf = Desc(24, c.face);
        HFONT font = kp::CreateFontIndirect(&lf);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(kp::FontFamilyName(font), c.family);
        EXPECT_EQ(kp::DeleteObject(font), 1);
    }
}

TEST_F(GlyphFamily, LongFaceNamesAreCutBetweenCharacters) {
    // 15 double-byte characters and one more: 31 bytes keep 15 of them, never half of one.
    std::string face;
    for (int i = 0; i < 16; ++i) face += kp::Lit("あ");
    char field[kp::LF_FACESIZE];
    kp::CopyFaceName(field, ("x" + face).c_str());
    EXPECT_EQ(std::strlen(field), 31u);
    kp::CopyFaceName(field, face.c_str());
    EXPECT_EQ(std::strlen(field), 30u);
}

TEST_F(GlyphFamily, HeightsAndMetrics) {
    // A positive height is the cell: 96 = 1802 + 401 units of 2048 scaled.
    {
        Selected s(Desc(96, "ＭＳ ゴシック"));
        kp::TEXTMETRIC tm{};
        ASSERT_EQ(kp::GetTextMetrics(s.dc, &tm), 1);
        EXPECT_EQ(tm.tmHeight, 96);
        EXPECT_EQ(tm.tmAscent, 79);
        EXPECT_EQ(tm.tmDescent, 17);
        EXPECT_EQ(tm.tmMaxCharWidth, 89);
        EXPECT_EQ(tm.tmCharSet, kp::SHIFTJIS_CHARSET);
        // The em is about 93 % of the cell: a full-width glyph advances by about 89 pixels.
        kp::GLYPHMETRICS gm{};
        ASSERT_NE(kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity), kp::GDI_ERROR);
        EXPECT_NEAR(gm.gmCellIncX, 89, 1);
    }
    // A negative height is the em.
    {
        Selected s(Desc(-64, "ＭＳ 明朝"));
        kp::TEXTMETRIC tm{};
        ASSERT_EQ(kp::GetTextMetrics(s.dc, &tm), 1);
        EXPECT_EQ(tm.tmHeight, 64 * (1802 + 455) / 2048 + 1);  // 70.5 rounds to 71
        kp::GLYPHMETRICS gm{};
        ASSERT_NE(kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity), kp::GDI_ERROR);
        EXPECT_EQ(gm.gmCellIncX, 64);
    }
    // No font for a height of 0 or beyond the largest.
    for (int32_t h : {0, kp::kMaxFontHeight + 1, -kp::kMaxFontHeight - 1}) {
        kp::LOGFONT lf = Desc(h, "ＭＳ ゴシック");
        EXPECT_EQ(kp::CreateFontIndirect(&lf), nullptr) << h;
    }
    kp::TEXTMETRIC tm{};
    HDC empty = kp::CreateCompatibleDC(nullptr);
    EXPECT_EQ(kp::GetTextMetrics(empty, &tm), 0);
    kp::DeleteDC(empty);
}

TEST_F(GlyphFamily, CodeTable) {
    const struct {
        uint32_t code;
        uint32_t ch;
    } cases[] = {
        {0x5C, 0x5C},     {0xB1, 0xFF71},   {0x8160, 0xFF5E}, {0x8161, 0x2225}, {0x817C, 0xFF0D},
        {0x8740, 0x2460}, {0x8ABF, 0x6F22}, {0x41, 0x41},     {0x80, 0},        {0xA0, 0},
        {0xFD, 0},        {0x9880, 0},      {0x9887, 0},      {0x81, 0},        {0x8100, 0},
        {0, 0},           {0x10000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kp::Cp932ToUnicode(c.code), c.ch) << std::hex << c.code;
}

TEST_F(GlyphFamily, BlankAndMissingGlyphs) {
    Selected s(Desc(96, "ＭＳ ゴシック"));
    for (uint32_t blank : {0x20u, 0x8140u}) {
        kp::GLYPHMETRICS gm{};
        EXPECT_EQ(kp::GetGlyphOutline(s.dc, blank, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity), 0u) << blank;
        EXPECT_GT(gm.gmCellIncX, 0);
    }
    // No character (0x9880), a character the face lacks (0xF040, private use), another format,
    // another matrix.
    kp::GLYPHMETRICS gm{};
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0x9880, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity), kp::GDI_ERROR);
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0xF040, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity), kp::GDI_ERROR);
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0x8ABF, 2, &gm, 0, nullptr, &kIdentity), kp::GDI_ERROR);
    kp::MAT2 twice = kIdentity;
    twice.eM11.value = 2;
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, 0, nullptr, &twice), kp::GDI_ERROR);
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, 0, nullptr, nullptr), kp::GDI_ERROR);
}

TEST_F(GlyphFamily, SizeQueryThenFill) {
    Selected s(Desc(96, "ＭＳ ゴシック"));
    kp::GLYPHMETRICS gm{};
    const uint32_t size = kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(size, kp::GDI_ERROR);
    ASSERT_GT(gm.gmBlackBoxX, 0u);
    ASSERT_GT(gm.gmBlackBoxY, 0u);
    const uint32_t pitch = ((gm.gmBlackBoxX + 31) / 32) * 4;
    EXPECT_EQ(size, pitch * gm.gmBlackBoxY);
    // The black box sits in the cell: above the baseline mostly, inside the advance.
    EXPECT_GT(gm.gmptGlyphOrigin.y, 0);
    EXPECT_LE(gm.gmptGlyphOrigin.x + static_cast<int32_t>(gm.gmBlackBoxX), gm.gmCellIncX + 1);

    // A short buffer is refused and left as it was.
    std::vector<uint8_t> shortBuf(size - 1, 0xAA);
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, size - 1, shortBuf.data(), &kIdentity),
              kp::GDI_ERROR);
    EXPECT_EQ(shortBuf, std::vector<uint8_t>(size - 1, 0xAA));

    // A larger buffer gets the bitmap: ink in every edge row and column of the black box,
    // nothing in the padding bits.
    std::vector<uint8_t> bits(size + 16, 0xAA);
    EXPECT_EQ(kp::GetGlyphOutline(s.dc, 0x8ABF, kp::GGO_BITMAP, &gm, size + 16, bits.data(), &kIdentity), size);
    auto bit = [&](uint32_t x, uint32_t y) { return (bits[y * pitch + x / 8] >> (7 - x % 8)) & 1; };
    uint32_t ink = 0;
    bool top = false, bottom = false, left = false, right = false;
    for (uint32_t y = 0; y < gm.gmBlackBoxY; ++y) {
        for (uint32_t x = 0; x < pitch * 8; ++x) {
            if (!bit(x, y)) continue;
            ASSERT_LT(x, gm.gmBlackBoxX) << "ink in the padding";
            ++ink;
            top |= y == 0;
            bottom |= y == gm.gmBlackBoxY - 1;
            left |= x == 0;
            right |= x == gm.gmBlackBoxX - 1;
        }
    }
    EXPECT_TRUE(top && bottom && left && right);
    EXPECT_GT(ink, gm.gmBlackBoxX * gm.gmBlackBoxY / 8);
    EXPECT_EQ(bits[size], 0xAA);  // nothing past the bitmap
}

TEST_F(GlyphFamily, RowsCopiedTopFirstWhateverThePitch) {
    // Two rows of 10 bits: row 0 = 0xFF 0xC0, row 1 = 0x80 0x40 (padding bits set on purpose).
    const uint8_t down[] = {0xFF, 0xFF, 0x80, 0x7F};
    const uint8_t up[] = {0x80, 0x7F, 0xFF, 0xFF};  // bottom row first
    // Output rows of 4 bytes, and of 12 (padding wider than one word).
    for (const uint32_t outPitch : {4u, 12u}) {
        for (const auto& [bits, pitch] : {std::pair{down, 2}, std::pair{up, -2}}) {
            uint8_t out[24];
            std::memset(out, 0x55, sizeof out);
            kp::CopyMonoRows(bits, pitch, 10, 2, out, outPitch);
            uint8_t want[24];
            std::memset(want, 0x55, sizeof want);
            std::memset(want, 0, 2 * outPitch);
            want[0] = 0xFF, want[1] = 0xC0, want[outPitch] = 0x80, want[outPitch + 1] = 0x40;
            EXPECT_EQ(std::memcmp(out, want, sizeof out), 0) << pitch << " " << outPitch;
        }
    }
}

TEST_F(GlyphFamily, SelectedFontsOutliveDeleteUntilTheContextGoes) {
    kp::LOGFONT lf = Desc(24, "ＭＳ ゴシック");
    HFONT font = kp::CreateFontIndirect(&lf);
    HDC dc = kp::CreateCompatibleDC(nullptr);
    EXPECT_EQ(kp::SelectObject(dc, font), nullptr);
    EXPECT_EQ(kp::DeleteObject(font), 0);  // still selected
    EXPECT_EQ(kp::LiveFontCount(), 1);
    kp::DeleteDC(dc);
    EXPECT_EQ(kp::DeleteObject(font), 1);
}

}  // namespace
