// kesttool ft make / info / png, end to end.
#include <gtest/gtest.h>

#include <string>

#include "data/file_stream.h"
#include "platform/picture_codec.h"
#include "support/support.h"
#include "font_fixture.h"

using namespace kest_font_test;

namespace {

using kest_test::Kesttool;

// Runs the command-line tool on files in a temporary directory and checks its exit status, its
// exact messages and the files it writes. The first test is a chain: the font made from a
// character list feeds the info and png commands and is then loaded through the library and
// compared with the system face. The second covers refusals, where status 1 means an unreadable
// font and 2 a usage mistake.
class KesttoolFt : public FontFixture {};

TEST_F(KesttoolFt, MakeInfoPng) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // Three characters, a repeat, line ends, and one the face lacks (U+E000 is 0xF040).
    kest_test::WriteFile(dir / "chars.txt", "漢あA\r\nあ\n\xEE\x80\x80\n");
    const auto made = Kesttool(dir, "ft make 'ＭＳ ゴシック' 24 " + p + "/chars.txt " + p + "/text.ft");
    ASSERT_EQ(made.status, 0) << made.err;
    // The data size is the file less its 28-byte header and three 20-byte entries, 60 bytes. The
    // repeated あ counts once, and the left-out code is listed without failing the run.
    EXPECT_EQ(made.out, p + "/text.ft: 3 glyphs, " + std::to_string(std::filesystem::file_size(dir / "text.ft") - 28 - 60) +
                            " data bytes, 1 codes left out\n0xF040\n");

    const auto info = Kesttool(dir, "ft info " + p + "/text.ft");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("glyphs: 3\n"), std::string::npos) << info.out;
    // The lowest and highest codes, A and 漢 in Shift-JIS; あ, 0x82A0, lies between them.
    EXPECT_NE(info.out.find("codes: 0x0041-0x8ABF\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("heights: 24\n"), std::string::npos) << info.out;

    const auto png = Kesttool(dir, "ft png " + p + "/text.ft " + p + "/sheet.png");
    ASSERT_EQ(png.status, 0) << png.err;
    const std::string bytes = kest_test::ReadFile(dir / "sheet.png");
    kp::PictureData sheet;
    ASSERT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sheet, nullptr));
    // All three glyphs sit in one row, so the sheet is as high as the font.
    EXPECT_EQ(sheet.height, 24);
    EXPECT_EQ(png.out, p + "/sheet.png: " + std::to_string(sheet.width) + " x 24, 3 glyphs\n");

    // The file reads back into a font that serves the same glyphs as the system font.
    ref_ptr<KestFileStream> file(new KestFileStream());
    ASSERT_TRUE(file->OpenHostPath((dir / "text.ft").string(), "rb"));
    ref_ptr<KestFont> back(new KestFont());
    ASSERT_EQ(back->LoadFromStream(file.get()), S_OK);
    ref_ptr<KestFont> system = SystemFont(24);
    IKBuffer* a = nullptr;
    IKBuffer* b = nullptr;
    ASSERT_EQ(back->GetGlyphMask(0x8ABF, &a, nullptr), S_OK);
    ASSERT_EQ(system->GetGlyphMask(0x8ABF, &b, nullptr), S_OK);
    EXPECT_EQ(MaskBytes(a), MaskBytes(b));
    a->Release();
    b->Release();
}

TEST_F(KesttoolFt, Refusals) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // Longer than the 28-byte header, so the magic is what gets refused, not the length.
    kest_test::WriteFile(dir / "bad.ft", "KFNX and then some bytes past the header");
    const auto info = Kesttool(dir, "ft info " + p + "/bad.ft");
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "kesttool: " + p + "/bad.ft is not a glyph font (magic)\n");
    EXPECT_EQ(Kesttool(dir, "ft png " + p + "/bad.ft " + p + "/x.png").status, 1);
    EXPECT_EQ(Kesttool(dir, "ft make 'ＭＳ ゴシック' 0 all " + p + "/x.ft").status, 2);  // usage mistakes
    EXPECT_EQ(Kesttool(dir, "ft make 'ＭＳ ゴシック' 24").status, 2);
}

}  // namespace
