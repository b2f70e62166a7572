// KestFont: bound pictures, system glyphs and their reduction, the ".ft" reader and writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "data/buffer.h"
#include "data/lzss_buffer.h"
#include "platform/path.h"
#include "render/bg.h"
#include "sprite/font_reduce.h"
#include "support/support.h"
#include "font_fixture.h"

using namespace kest_font_test;

namespace {

// Checks glyph requests served from three sources: pictures bound to a code, glyphs drawn from a
// system face, and glyphs read from a stored file. The plain tests feed literal or generated input
// to the steps that need no font: sub-pixel reduction, rounding and the choice to pack. The
// fixture tests set up a font, then ask it for a mask, a picture or metrics. Damaged files are
// built in memory and must leave the font reset, while written files are checked field by field
// and then read back. Masks and pictures come with a reference that the test releases or attaches
// to a ref_ptr.
class FontTest : public FontFixture {};

// --- Reduction ----------------------------------------------------------------------------

TEST(GlyphReduction, SubPixelsToCoverage) {
    // A 4 x 4 black box (rows of 4 bytes); origin and ascent place it over output pixel (0, 0)
    // unless a case moves it.
    const struct {
        const char* name;
        uint8_t rows[4];  // the first byte of each bitmap row
        int32_t originX;
        // The box's top sub-pixel row is ascent minus originY, so 8 - 6 = 2 leaves two of its four
        // rows in output row 0: 8 of 16 sub-pixels, coverage 128.
        int32_t originY;  // with ascent 8: 8 puts the box's top row at output row 0
        uint8_t want;     // coverage of output pixel (0, 0)
    } cases[] = {
        {"16 of 16 sub-pixels", {0xF0, 0xF0, 0xF0, 0xF0}, 0, 8, 255},
        {"8 of 16", {0xF0, 0xF0, 0x00, 0x00}, 0, 8, 128},
        {"1 of 16", {0x80, 0x00, 0x00, 0x00}, 0, 8, 16},
        {"box 2 columns right: half outside", {0xF0, 0xF0, 0xF0, 0xF0}, 2, 8, 128},
        {"box 2 rows down: half outside", {0xF0, 0xF0, 0xF0, 0xF0}, 0, 6, 128},
        {"bits past the box width add nothing", {0xFF, 0xFF, 0xFF, 0xFF}, 0, 8, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t bits[16] = {};
        // Bitmap rows are padded to 4 bytes, so row r starts at r * 4 even though a 4-pixel row
        // needs only half a byte.
        for (int r = 0; r < 4; ++r) bits[r * 4] = c.rows[r];
        kp::GLYPHMETRICS gm{};
        gm.gmBlackBoxX = 4;
        gm.gmBlackBoxY = 4;
        gm.gmptGlyphOrigin = POINT{c.originX, c.originY};
        // Starts at 1 rather than 0, so that a pixel the reduction fails to write cannot pass for
        // an empty one.
        uint8_t mask[4] = {1, 1, 1, 1};
        KestReduceGlyphBitmap(bits, sizeof bits, gm, 4, 8, 2, 2, mask);
        EXPECT_EQ(mask[0], c.want);
        // Only the unmoved box lies wholly inside pixel (0, 0). A moved one spills into a
        // neighbour, so the zero check would not hold for it.
        if (c.originX == 0 && c.originY == 8) {
            EXPECT_EQ(mask[1] + mask[2] + mask[3], 0);
        }
    }
    // A bitmap shorter than its metrics state contributes nothing.
    uint8_t bits[8];
    // The metrics call for 4 rows of 4 bytes, 16 in all, and only 8 are passed. The two complete
    // rows are all ones, yet they must not count either: the result is 0, not 128.
    std::memset(bits, 0xFF, sizeof bits);
    kp::GLYPHMETRICS gm{};
    gm.gmBlackBoxX = 4;
    gm.gmBlackBoxY = 4;
    gm.gmptGlyphOrigin = POINT{0, 8};
    uint8_t mask[1] = {1};
    KestReduceGlyphBitmap(bits, sizeof bits, gm, 4, 8, 1, 1, mask);
    EXPECT_EQ(mask[0], 0);
}

// The reduction against its one-pixel-at-a-time reference: random bitmaps (sparse, dense and
// glyph-like runs) at every oversampling, the box placed inside, across and outside the output.
TEST(GlyphReduction, MatchesTheReference) {
    const struct {
        // The box, origin and ascent are in sub-pixels, the advance and height in output pixels.
        // In the first case an advance of 24 at s = 4 spans 96 sub-pixel columns, and the box
        // covers columns 4 to 91.
        int32_t s, boxW, boxH, originX, originY, ascent, advance, height;
    } cases[] = {
        {4, 88, 90, 4, 86, 88, 24, 24},   // a 24-pixel kanji
        {4, 3, 5, 0, 8, 8, 2, 2},         // smaller than a byte
        {4, 33, 40, -6, 50, 44, 12, 12},  // the box starts left of the cell and ends past it
        {4, 70, 70, 30, 100, 88, 24, 24}, // the box runs past the right and bottom edges
        {1, 17, 9, 2, 9, 9, 20, 10},
        {2, 40, 31, 1, 29, 30, 22, 17},
        {3, 65, 64, 5, 60, 63, 24, 22},
        {8, 129, 96, 7, 90, 95, 18, 14},
        {16, 200, 160, 11, 150, 159, 15, 11},
        {5, 64, 20, 400, 8, 8, 6, 3},     // the box wholly right of the cell
        {4, 64, 20, 0, 300, 8, 6, 3},     // wholly below it
        {4, 150, 37, 3, 35, 33, 40, 10},  // several 16-pixel groups, columns off by 3 bits
        {4, 61, 9, 1, 7, 8, 17, 3},       // off by one bit, one pixel past a group
        {4, 97, 12, -5, 12, 12, 33, 4},   // starting left of the cell by a bit count not a multiple of 4
        {4, 8, 4, 2, 4, 4, 16, 1},        // one byte wide
        {4, 90, 12, 77, 12, 12, 30, 3},   // starting far right of the cell's left edge
        {4, 1100, 8, 2, 8, 8, 280, 2},    // wider than 256 pixels
        {4, 40, 8, 3000, 8, 8, 6, 2},     // far past the right edge
    };
    // A fixed seed, carried on from case to case, gives each bitmap different bits but makes a
    // failure repeat exactly on the next run.
    uint32_t seed = 54;
    for (const auto& c : cases) {
        // Rows are rounded up to whole 32-bit words: a box 33 wide takes 8 bytes a row, one 88
        // wide takes 12.
        const int64_t rowBytes = ((c.boxW + 31) / 32) * 4;
        for (int density = 0; density < 3; ++density) {
            SCOPED_TRACE(testing::Message() << "s " << c.s << " box " << c.boxW << "x" << c.boxH << " density "
                                            << density);
            std::vector<uint8_t> bits(size_t(rowBytes * c.boxH));
            for (size_t i = 0; i < bits.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                const uint8_t r = uint8_t(seed >> 16);
                // Density 0 keeps at most the two end bits of each byte, density 1 keeps all the
                // random bits, and density 2 makes solid runs of 8 or 4 set pixels with gaps
                // between them, closer to the strokes of a glyph.
                bits[i] = density == 0 ? (r & 0x81) : density == 1 ? r : uint8_t((r & 1) ? 0xFF : (r & 2) ? 0x0F : 0);
            }
            kp::GLYPHMETRICS gm{};
            gm.gmBlackBoxX = uint32_t(c.boxW);
            gm.gmBlackBoxY = uint32_t(c.boxH);
            gm.gmptGlyphOrigin = POINT{c.originX, c.originY};
            const size_t n = size_t(c.advance) * c.height;
            // The two outputs start with different values, so a pixel that either function, or
            // both, leaves unwritten shows up as a mismatch.
            std::vector<uint8_t> want(n, 1), got(n, 2);
            KestReduceGlyphBitmapReference(bits.data(), uint32_t(bits.size()), gm, c.s, c.ascent, c.advance, c.height,
                                           want.data());
            KestReduceGlyphBitmap(bits.data(), uint32_t(bits.size()), gm, c.s, c.ascent, c.advance, c.height,
                                  got.data());
            EXPECT_EQ(got, want);
        }
    }
}

TEST(GlyphReduction, NearestWholePixel) {
    // Each case is value, divisor, result. Halves go up: 6 / 4 = 1.5 gives 2 and 2 / 4 = 0.5 gives
    // 1, while 5 / 4 = 1.25 gives 1.
    const int32_t cases[][3] = {{5, 4, 1}, {6, 4, 2}, {7, 4, 2}, {0, 4, 0}, {1, 4, 0}, {2, 4, 1}, {9, 1, 9}};
    for (const auto& c : cases) EXPECT_EQ(KestOversampleRound(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

// --- Bound pictures ------------------------------------------------------------------------

ref_ptr<IKBg> Picture(int32_t w, int32_t h, uint32_t pixel) {
    ref_ptr<IKBg> bg = KestCreateBg();
    bg->Create(w, h, true, false);
    bg->Fill(pixel, nullptr);
    return bg;
}

TEST_F(FontTest, BoundPictureComesFirst) {
    const std::vector<uint8_t> mask(4 * 4, 200);
    ref_ptr<KestFont> fileFont(new KestFont());
    // The file holds its own 4 x 4 glyph for the same code, so the binding has to win over a glyph
    // that exists, not just fill a gap.
    ASSERT_EQ(fileFont->LoadFromStream(StreamOf(MakeFt({{0x8ABF, 4, 4, 3, 0, 4, 0, 16, 0}}, mask)).get()), S_OK);
    ref_ptr<KestFont> systemFont = SystemFont(24);
    // The top byte of the pixel is its alpha, 0x7F, which is the value expected throughout the
    // mask below.
    ref_ptr<IKBg> sign = Picture(20, 18, 0x7F123456);
    for (KestFont* font : {fileFont.get(), systemFont.get()}) {
        ASSERT_EQ(font->SetCharPicture(0x8ABF, sign.get(), nullptr), S_OK);
        IKBg* picture = nullptr;
        KestGlyphMetrics m;
        ASSERT_EQ(font->GetGlyphPicture(0x8ABF, &picture, &m), S_OK);
        EXPECT_EQ(picture, sign.get());  // the bound picture itself
        picture->Release();
        // No metrics were given, so the font derives them from the picture's size, 20 x 18.
        EXPECT_TRUE(SameMetrics(m, KestGlyphMetrics{20, 18, 16, 1, 18}));
        IKBuffer* alpha = nullptr;
        ASSERT_EQ(font->GetGlyphMask(0x8ABF, &alpha, nullptr), S_OK);
        EXPECT_EQ(MaskBytes(alpha), std::vector<uint8_t>(20 * 18, 0x7F));
        alpha->Release();
        // Given metrics are kept; a null picture removes the binding.
        const KestGlyphMetrics given{9, 8, 7, 6, 5};
        font->SetCharPicture(0x8ABF, sign.get(), &given);
        // Either output may be left out: here only the metrics are asked for and no buffer is
        // handed back.
        ASSERT_EQ(font->GetGlyphMask(0x8ABF, nullptr, &m), S_OK);
        EXPECT_TRUE(SameMetrics(m, given));
        // After the unbinding the request must still succeed, now with the font's own glyph, hence
        // a different picture.
        font->SetCharPicture(0x8ABF, nullptr, nullptr);
        ASSERT_EQ(font->GetGlyphPicture(0x8ABF, &picture, &m), S_OK);
        EXPECT_NE(picture, sign.get());
        picture->Release();
    }
    // Reset drops bindings.
    systemFont->SetCharPicture(0x81A5, sign.get(), nullptr);
    systemFont->Reset();
    // The request fails outright after Reset, so neither the binding nor the face that the font
    // was opened with answers any more.
    EXPECT_EQ(systemFont->GetGlyphMask(0x81A5, nullptr, nullptr), E_FAIL);
}

// --- System glyphs -------------------------------------------------------------------------

TEST_F(FontTest, SystemFontNumbers) {
    ref_ptr<KestFont> font = SystemFont(24);
    EXPECT_EQ(font->GetCellSize()->cx, 23);
    EXPECT_EQ(font->GetCellSize()->cy, 24);
    EXPECT_TRUE(font->IsSystemFont());
    EXPECT_TRUE(font->CanRenderChar(0x8ABF));
    EXPECT_STREQ(font->GetFaceName(), kp::Lit("ＭＳ ゴシック"));
    KestGlyphMetrics m;
    ASSERT_EQ(font->GetGlyphMask(0x8ABF, nullptr, &m), S_OK);
    EXPECT_EQ(m.height, 24);
    EXPECT_EQ(m.ascent, 20);
    EXPECT_NEAR(m.advance, 22, 1);

    // The glyph: coverage only inside the black box, some of it full.
    IKBuffer* raw = nullptr;
    ASSERT_EQ(font->GetGlyphMask(0x8ABF, &raw, nullptr), S_OK);
    ref_ptr<IKBuffer> mask;
    // attach takes over the reference that GetGlyphMask handed out, so there is no Release here.
    // The buffer has to stay alive because c points into it until the end of the test.
    mask.attach(raw);
    // One byte per pixel, with rows exactly advance bytes apart and no padding. The index y *
    // advance + x below relies on this.
    ASSERT_EQ(mask->GetSize(), uint32_t(m.advance) * 24);
    const uint8_t* c = mask->GetData();
    EXPECT_EQ(*std::max_element(c, c + mask->GetSize()), 255);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < m.advance; ++x) {
            // One column of slack on each side, since the edges of the outline need not fall on
            // whole pixels. With a bearing of 1 and a black width of 20, columns 0 to 21 may hold
            // coverage.
            if (x < m.bearing - 1 || x > m.bearing + m.blackWidth) {
                EXPECT_EQ(c[y * m.advance + x], 0) << x << "," << y;
            }
        }
    }
    // The picture is white with the coverage as alpha.
    IKBg* picture = nullptr;
    ASSERT_EQ(font->GetGlyphPicture(0x8ABF, &picture, nullptr), S_OK);
    uint32_t* const* rows = picture->GetRowTable();
    for (int32_t i = 0; i < m.advance * 24; ++i) {
        // Colour stays full white even where coverage is 0; only the top byte varies. Coverage 128
        // gives 0x80FFFFFF.
        ASSERT_EQ(rows[i / m.advance][i % m.advance], (uint32_t{c[i]} << 24) | 0xFFFFFF);
    }
    picture->Release();
}

TEST_F(FontTest, BlankAndMissingSystemGlyphs) {
    ref_ptr<KestFont> font = SystemFont(24);
    // The ASCII space and the full-width space of Shift-JIS. A blank is a real glyph: the request
    // succeeds with an all-zero mask of the full advance, so text can still move on past it.
    for (uint16_t blank : {uint16_t{0x20}, uint16_t{0x8140}}) {
        IKBuffer* raw = nullptr;
        KestGlyphMetrics m;
        ASSERT_EQ(font->GetGlyphMask(blank, &raw, &m), S_OK) << blank;
        ref_ptr<IKBuffer> mask;
        mask.attach(raw);
        EXPECT_GT(m.advance, 0);
        EXPECT_EQ(MaskBytes(mask.get()), std::vector<uint8_t>(size_t(m.advance) * 24, 0));
    }
    // Unlike a blank, a code the face has no glyph for fails, and the outputs stay null, so a
    // caller must check the result before using or releasing them.
    for (uint16_t missing : {uint16_t{0x9880}, uint16_t{0xF040}, uint16_t{0}}) {
        IKBuffer* mask = nullptr;
        IKBg* picture = nullptr;
        EXPECT_EQ(font->GetGlyphMask(missing, &mask, nullptr), E_FAIL);
        EXPECT_EQ(font->GetGlyphPicture(missing, &picture, nullptr), E_FAIL);
        EXPECT_EQ(font->GetGlyphPicture(missing, nullptr, nullptr), E_FAIL);
        EXPECT_EQ(mask, nullptr);
        EXPECT_EQ(picture, nullptr);
    }
}

TEST_F(FontTest, OpenBounds) {
    // Oversampling outside 1..16 is taken as 4; heights outside 1..1024 give a font whose
    // glyph requests fail.
    ref_ptr<KestFont> font(new KestFont());
    for (int32_t s : {0, -3, 17}) {
        // The bad factor is replaced silently, so the value in use has to be read back with
        // GetOversampling.
        font->Create(12, nullptr, s);
        EXPECT_EQ(font->GetOversampling(), 4);
    }
    for (int32_t h : {0, -5, 1025}) {
        // Create reports S_OK even for a height it cannot use. The failure shows only at the first
        // glyph request, so its return value alone does not prove that the font works.
        EXPECT_EQ(font->Create(h, nullptr, 4), S_OK);
        EXPECT_EQ(font->GetGlyphMask(0x8ABF, nullptr, nullptr), E_FAIL) << h;
    }
    // A long face name is cut between characters.
    std::string face;
    for (int i = 0; i < 20; ++i) face += kp::Lit("あ");
    font->Create(12, face.c_str(), 4);
    EXPECT_EQ(std::strlen(font->GetFaceName()), 30u);
}

// --- The ".ft" file ------------------------------------------------------------------------

TEST_F(FontTest, FileGlyphs) {
    // 0x41: plain 2 x 3; 0x42 twice (the later wins); an entry of code 0.
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9, 7, 7};
    // Each entry is code, advance, height, three further metrics, then offset and size in the data
    // block and the packed flag. The last two entries share the bytes 7, 7 at offset 12, so
    // entries may overlap in the data.
    const std::vector<FtEntry> entries = {
        {0x41, 2, 3, 2, 0, 2, 0, 6, 0},
        {0x42, 2, 3, 2, 0, 2, 6, 6, 0},
        {0, 1, 2, 1, 0, 1, 12, 2, 0},
        {0x42, 1, 2, 1, 1, 1, 12, 2, 0},
    };
    ref_ptr<KestFont> font(new KestFont());
    ASSERT_EQ(font->LoadFromStream(StreamOf(MakeFt(entries, data)).get()), S_OK);
    IKBuffer* raw = nullptr;
    KestGlyphMetrics m;
    ASSERT_EQ(font->GetGlyphMask(0x41, &raw, &m), S_OK);
    EXPECT_EQ(MaskBytes(raw), std::vector<uint8_t>({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(SameMetrics(m, KestGlyphMetrics{2, 3, 2, 0, 2}));
    raw->Release();
    ASSERT_EQ(font->GetGlyphMask(0x42, &raw, &m), S_OK);
    EXPECT_EQ(MaskBytes(raw), std::vector<uint8_t>({7, 7}));
    EXPECT_TRUE(SameMetrics(m, KestGlyphMetrics{1, 2, 1, 1, 1}));
    raw->Release();
    // An entry of code 0 does not make the file invalid, but its glyph is never served.
    EXPECT_EQ(font->GetGlyphMask(0, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(font->GetGlyphMask(0x43, nullptr, nullptr), E_FAIL);
    IKBg* picture = nullptr;
    ASSERT_EQ(font->GetGlyphPicture(0x41, &picture, nullptr), S_OK);
    // Row 2, column 1 of a mask 2 wide is byte 2 * 2 + 1 = 5, whose value 6 becomes the alpha.
    EXPECT_EQ(picture->GetRowTable()[2][1], 0x06FFFFFFu);
    picture->Release();

    // The state of a file font.
    EXPECT_STREQ(font->GetFaceName(), kp::Lit("ＭＳ ゴシック"));
    EXPECT_EQ(font->GetCellSize()->cx, 0);
    EXPECT_EQ(font->GetCellSize()->cy, 0);
    EXPECT_FALSE(font->IsSystemFont());
    // CanRenderChar answers for a system face only. It is false even for 0x41, which this file
    // holds, so it cannot tell whether a glyph request will succeed.
    EXPECT_FALSE(font->CanRenderChar(0x41));
    EXPECT_FALSE(font->CanRenderChar(0x8ABF));
}

TEST_F(FontTest, PackedGlyphMustFillTheMask) {
    ref_ptr<IKBuffer> packed;
    const std::vector<uint8_t> plain(30, 0x40);
    ASSERT_EQ(KestLZSSEncodeToBuffer(packed, plain.data(), 30), S_OK);
    std::vector<uint8_t> data(packed->GetData(), packed->GetData() + packed->GetSize());
    // The entry's size field is 16 bits wide. Both entries below name the same packed bytes and
    // differ only in the mask size they claim.
    const uint16_t n = static_cast<uint16_t>(data.size());
    ref_ptr<KestFont> font(new KestFont());
    // 5 x 6 = 30 bytes: fine. 6 x 6 = 36: the data runs out, the request fails.
    ASSERT_EQ(font->LoadFromStream(
                  StreamOf(MakeFt({{0x41, 5, 6, 5, 0, 5, 0, n, 1}, {0x42, 6, 6, 5, 0, 5, 0, n, 1}}, data)).get()),
              S_OK);
    IKBuffer* raw = nullptr;
    ASSERT_EQ(font->GetGlyphMask(0x41, &raw, nullptr), S_OK);
    EXPECT_EQ(MaskBytes(raw), plain);
    raw->Release();
    // The released pointer is cleared so that the null check below shows the failed request wrote
    // nothing.
    raw = nullptr;
    // Loading accepted this entry: a packed glyph's unpacked length is tested only when the glyph
    // is requested, not when the file is read.
    EXPECT_EQ(font->GetGlyphMask(0x42, &raw, nullptr), E_FAIL);
    EXPECT_EQ(raw, nullptr);
}

TEST_F(FontTest, DamagedFilesAreRefusedAndTheFontReset) {
    const std::vector<uint8_t> six(6, 1);
    const FtEntry good{0x41, 2, 3, 2, 0, 2, 0, 6, 0};
    auto with = [&](FtEntry e) { return MakeFt({e}, six); };
    std::vector<uint8_t> badMagic = MakeFt({good}, six);
    // The short-header case reuses these bytes cut to 27, one less than the 28-byte header, so it
    // also shows that the length is tested before the magic.
    badMagic[0] = 'X';
    std::vector<uint8_t> badId = MakeFt({good}, six);
    // Flips one bit in the last byte of the 16-byte identifier, which follows the 4-byte magic, so
    // a comparison that stops early would be caught.
    badId[19] ^= 1;
    std::vector<uint8_t> shortData = MakeFt({good}, six);
    // The header still claims 6 data bytes, but only 5 remain.
    shortData.pop_back();
    // A refused number is named with its field and value.
    const struct {
        const char* check;
        std::vector<uint8_t> bytes;
        // The sums must not wrap at 32 bits. A count of 0x7FFFFFFF at 20 bytes an entry needs
        // 42949672940 bytes, and offset 0xFFFFFFFF plus 6 would wrap to 5 and seem to fit the
        // 6-byte block.
        const char* detail;
    } cases[] = {
        {"short header", std::vector<uint8_t>(badMagic.begin(), badMagic.begin() + 27), ""},
        {"magic", badMagic, ""},
        {"identifier", badId, ""},
        {"glyph count", MakeFt({good}, six, 0x7FFFFFFF),
         "its glyph count 2147483647 needs 42949672940 bytes of index where 26 follow the header"},
        {"glyph count", MakeFt({good}, six, 2), "its glyph count 2 needs 40 bytes of index where 26 follow the header"},
        {"data size", MakeFt({good}, six, 1, 0x7FFFFFFF),
         "its data size 2147483647 is more than the 6 bytes that follow the index"},
        {"data size", shortData, "its data size 6 is more than the 5 bytes that follow the index"},
        {"glyph size", with({0x41, 0, 3, 2, 0, 2, 0, 6, 0}), "glyph 0x0041's advance is 0 (1 to 1024)"},
        {"glyph size", with({0x41, 2, 1025, 2, 0, 2, 0, 6, 0}), "glyph 0x0041's height is 1025 (1 to 1024)"},
        {"glyph size", with({0x41, -2, 3, 2, 0, 2, 0, 6, 0}), "glyph 0x0041's advance is -2 (1 to 1024)"},
        {"glyph range", with({0x41, 2, 3, 2, 0, 2, 1, 6, 0}),
         "glyph 0x0041's 6 bytes at offset 1 end past the data block of 6 bytes"},
        {"glyph range", with({0x41, 2, 3, 2, 0, 2, 0xFFFFFFFF, 6, 1}),
         "glyph 0x0041's 6 bytes at offset 4294967295 end past the data block of 6 bytes"},
        {"plain size", with({0x41, 2, 2, 2, 0, 2, 0, 6, 0}),
         "glyph 0x0041's stored size is 6 where its unpacked mask of 2 x 2 takes 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        KestFontFileImage image;
        // Filled beforehand so that the checks without numbers, which expect an empty detail,
        // prove that the reader clears it.
        std::string detail = "left over";
        const char* failed = KestReadFontFile(StreamOf(c.bytes).get(), image, &detail);
        ASSERT_NE(failed, nullptr);
        EXPECT_STREQ(failed, c.check);
        EXPECT_EQ(detail, c.detail);
        ref_ptr<KestFont> font(new KestFont());
        // A good file goes in first. Without it the checks after the refusal could not tell a
        // reset font from one that never held a glyph.
        ASSERT_EQ(font->LoadFromStream(StreamOf(MakeFt({good}, six)).get()), S_OK);
        EXPECT_EQ(font->LoadFromStream(StreamOf(c.bytes).get()), E_FAIL);
        EXPECT_TRUE(font->IsSystemFont());
        EXPECT_EQ(font->GetGlyphMask(0x41, nullptr, nullptr), E_FAIL);
    }
    ref_ptr<KestFont> font(new KestFont());
    EXPECT_EQ(font->LoadFromFile("no/such.ft"), E_FAIL);
}

TEST(FontFilePacking, StoredPackedBelowEightTenths) {
    // Each case is plain size, packed size, and whether the packed form is stored. The limit is
    // strict: 79 of 100 is packed, 80 is not. A packed size of 0 is refused as well.
    const uint32_t cases[][3] = {{100, 80, 0}, {100, 79, 1}, {100, 100, 0}, {1, 0, 0}, {10, 7, 1}, {10, 8, 0}};
    for (const auto& c : cases) EXPECT_EQ(KestFontStorePacked(c[0], c[1]), c[2] == 1) << c[0] << " " << c[1];
}

TEST_F(FontTest, WriterLayout) {
    ref_ptr<KestFont> font = SystemFont(16);
    // Out of order on purpose: the writer keeps the order given; the tool and SaveToFile
    // hand it ascending codes.
    const std::vector<uint16_t> codes = {0x20, 0x41, 0x82A0, 0x8ABF, 0x9880};
    KestFontFileBuild build;
    // A character the face lacks does not fail the build. It is listed in leftOut and not counted,
    // so five codes give four glyphs.
    ASSERT_EQ(KestBuildFontFile(font.get(), codes, build), S_OK);
    EXPECT_EQ(build.count, 4u);
    EXPECT_EQ(build.leftOut, std::vector<uint16_t>({0x9880}));
    ref_ptr<KestMemStream> out(new KestMemStream());
    ASSERT_EQ(KestWriteFontFile(build, out.get()), S_OK);
    std::vector<uint8_t> bytes(out->GetSize());
    // Writing leaves the stream at its end, so it has to go back to the start before the read.
    out->Seek(0);
    out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const uint8_t head[20] = {'K', 'F', 'N', 'T', 0x50, 0x31, 0x54, 0x07, 0xE5, 0x28,
                              0xB1, 0x42, 0xAD, 0x29, 0x6E, 0x73, 0xE4, 0x34, 0x49, 0xC5};
    ASSERT_EQ(std::memcmp(bytes.data(), head, 20), 0);
    EXPECT_EQ(KestGetLe32(&bytes[20]), 4u);
    const uint32_t dataSize = KestGetLe32(&bytes[24]);
    // The file is a 28-byte header, 20 bytes for each of the 4 entries, then the data block, with
    // nothing after it.
    EXPECT_EQ(bytes.size(), 28u + 4 * 20 + dataSize);
    uint32_t offset = 0;
    uint16_t previous = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* e = &bytes[28 + 20 * i];
        EXPECT_GT(KestGetLe16(e), previous);
        previous = KestGetLe16(e);
        // Glyph data is laid end to end in index order: each offset equals the sum of the sizes
        // before it, and the total is the header's data size.
        EXPECT_EQ(KestGetLe32(e + 12), offset);
        offset += KestGetLe16(e + 16);
        // Only bit 0, the packed flag, may be set in this field.
        EXPECT_EQ(KestGetLe16(e + 18) & ~1u, 0u);
    }
    EXPECT_EQ(offset, dataSize);

    // A short write fails.
    std::vector<uint8_t> small(40);
    // 40 bytes hold the header and 12 bytes of the index, whose four entries would end at byte
    // 108, so the write runs out of room partway.
    ref_ptr<KestMemStream> fixed(new KestMemStream(small.data(), 40));
    EXPECT_EQ(KestWriteFontFile(build, fixed.get()), E_FAIL);
}

TEST_F(FontTest, SaveToFileRoundTrip) {
    kest_test::TempDir dir;
    // SaveToFile and LoadFromFile resolve plain names against this directory. It is process-wide
    // state, so it is put back at the end.
    kp::SetGameDir(dir.str());
    ref_ptr<KestFont> font = SystemFont(10);
    EXPECT_EQ(font->SaveToFile("mode1.ft", 1), E_FAIL);
    // The refused mode must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "mode1.ft"));
    // Success is reported as 1, not S_OK, so a caller comparing with S_OK would take it for a
    // failure.
    ASSERT_EQ(font->SaveToFile("whole.ft", 0), 1);

    ref_ptr<KestFont> back(new KestFont());
    ASSERT_EQ(back->LoadFromFile("whole.ft"), S_OK);
    // Every character of the code page the face has comes back with the same mask and metrics.
    int compared = 0;
    for (uint16_t code : KestFontCodePageCodes()) {
        IKBuffer* a = nullptr;
        IKBuffer* b = nullptr;
        KestGlyphMetrics ma, mb;
        const HRESULT ha = font->GetGlyphMask(code, &a, &ma);
        const HRESULT hb = back->GetGlyphMask(code, &b, &mb);
        // The results are compared before the masks, so a code the face lacks has to be missing
        // from the file as well.
        ASSERT_EQ(ha, hb) << std::hex << code;
        if (SUCCEEDED(ha)) {
            ASSERT_EQ(MaskBytes(a), MaskBytes(b)) << std::hex << code;
            ASSERT_TRUE(SameMetrics(ma, mb)) << std::hex << code;
            a->Release();
            b->Release();
            ++compared;
        }
    }
    // Guards against a loop that passes because nearly every request failed on both sides.
    EXPECT_GT(compared, 7000);
    kp::SetGameDir("");
}

}  // namespace
