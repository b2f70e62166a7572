// The ".pgx" format: the engine's writer and reader, and kesttool's pgx commands read back by
// the loader module.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "data/cdb.h"
#include "data/picture_pgx.h"
#include "picture_fixture.h"
#include "platform/text.h"
#include "support/support.h"

using namespace kest_picture_test;

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

// Checks the .pgx layout from both ends: pictures go through KestEncodePgx and KestDecodePgx
// directly, then through kesttool runs whose output is read back by the loader module or by the
// PNG decoder. Le32 picks single header fields out of the raw bytes, lowest byte first and without
// a bounds check, so the buffer must reach four bytes past the offset. The tool tests exchange
// files through their own temporary folder and judge a run by its exit status, its output text and
// the files it leaves.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

}  // namespace

TEST(PgxFormat, WriterAndReaderAgree) {
    // A picture with long runs and noise, so that the codec both matches and copies.
    kp::PictureData picture = Pattern(300, 200, true);
    // Every third pixel gets the same value, so 20000 of the 60000 repeat and the rest keep their
    // hashed colours. The size check below relies on this repetition: the whole file must be
    // smaller than the 240000 bytes of raw pixels.
    for (size_t i = 0; i < picture.pixels.size(); i += 3) picture.pixels[i] = 0x80FF8000u;
    const std::vector<uint8_t> info = {'C', 'D', 'B', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> file;
    ASSERT_EQ(KestEncodePgx(picture, info.data(), 16, file), S_OK);
    EXPECT_EQ(Str(std::vector<uint8_t>(file.begin(), file.begin() + 4)), "KPGX");
    EXPECT_EQ(Le32(file, 4), 1u);
    EXPECT_EQ(Le32(file, 8), 300u);
    EXPECT_EQ(Le32(file, 12), 200u);
    EXPECT_EQ(Le32(file, 16), KEST_PGX_FLAG_ALPHA);
    EXPECT_EQ(Le32(file, 20), 16u);
    // The layout is a 32-byte header, then the description, then the packed pixels. The header
    // stores the description size at offset 20 and the packed size at offset 24, and nothing may
    // follow the pixels.
    EXPECT_EQ(file.size(), 32u + 16u + Le32(file, 24));
    EXPECT_LT(file.size(), picture.pixels.size() * 4);

    kp::PictureData back;
    const uint8_t* description = nullptr;
    uint32_t descriptionSize = 0;
    ASSERT_EQ(KestDecodePgx(file.data(), file.size(), back, &description, &descriptionSize), S_OK);
    EXPECT_EQ(back.width, 300);
    EXPECT_EQ(back.height, 200);
    EXPECT_TRUE(back.alpha);
    EXPECT_EQ(back.pixels, picture.pixels);
    // The description is not copied: the pointer leads into the file buffer, right after the
    // header, so it is usable only while that buffer stays alive and unchanged.
    EXPECT_EQ(description, file.data() + 32);
    EXPECT_EQ(descriptionSize, 16u);

    // Pictures the format cannot hold are refused by the writer.
    kp::PictureData wrong = picture;
    // Leaves 59999 pixels for a size of 300 x 200, which needs 60000.
    wrong.pixels.pop_back();
    EXPECT_EQ(KestEncodePgx(wrong, nullptr, 0, file), E_INVALIDARG);
    wrong = Pattern(1, 1, false);
    wrong.width = 20000;
    EXPECT_EQ(KestEncodePgx(wrong, nullptr, 0, file), E_INVALIDARG);
}

TEST(PgxFormat, KesttoolMakeThenTheLoaderGivesBackPixelsAndDescription) {
    kest_test::TempDir dir;
    // The loader module is loaded from the build folder before the game folder becomes the
    // temporary one. The scope is declared ahead of the picture below, so the picture is released
    // before the interface manager is.
    LoaderScope scope(dir.str());
    const kp::PictureData picture = Pattern(32, 6, true);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(dir / "in.png", Str(png));
    kest_test::WriteFile(dir / "in.txt",
                         "# four cells of 8 x 6\n"
                         "PgxInfo/num = 4\n"
                         "PgxInfo/width = 8\r\n"
                         "PgxInfo/height = 6\n"
                         "\n"
                         "LayerInfo/%text/0/rect = 20, 440, 780, -580\n"
                         "LayerInfo/%text/0/option = \"false;true\"\n"
                         "LayerInfo/%名前/0/option = \"名前 \\\"引用\\\" \\\\\"\n");
    const std::string p = dir.str();
    ToolRun run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/out.pgx " + p + "/in.txt");
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<uint8_t> file = Bytes(kest_test::ReadFile(dir / "out.pgx"));
    ref_ptr<IKBg> bg = LoadWith(CLSID_KestLoaderPgx, file);
    ASSERT_TRUE(bg.get());
    EXPECT_TRUE(bg->GetAlphaChannel());
    // The comparison covers all 32 bits of each pixel, so premultiplying the colours by alpha
    // anywhere on the way would fail here.
    EXPECT_EQ(PixelsOf(bg.get()), picture.pixels);
    IKCDBNode* info = bg->GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetLong("PgxInfo/num")->Get(), 4);
    EXPECT_EQ(info->GetLong("PgxInfo/width")->Get(), 8);
    EXPECT_EQ(info->GetLong("PgxInfo/height")->Get(), 6);
    IKCDBDataLongArray* rect = info->GetLongArray("LayerInfo/%text/0/rect");
    // The count is asserted before the elements are read, so a short array ends the test instead
    // of being indexed past its end.
    ASSERT_EQ(rect->GetCount(), 4);
    EXPECT_EQ(rect->GetAt(0), 20);
    EXPECT_EQ(rect->GetAt(3), -580);
    EXPECT_STREQ(info->GetString("LayerInfo/%text/0/option")->Get(), "false;true");
    const std::string layer = std::string("LayerInfo/%") + kp::Lit("名前") + "/0/option";
    // The expected value has plain quotes around the second word and one single backslash at the
    // end, since each escaped pair in the text stands for one character.
    EXPECT_EQ(std::string(info->GetString(layer.c_str())->Get()), std::string(kp::Lit("名前")) + " \"" + kp::Lit("引用") + "\" \\");

    run = Kesttool(dir, "pgx info " + p + "/out.pgx");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("size: 32 x 6\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("alpha: yes\n"), std::string::npos);
    EXPECT_NE(run.out.find("PgxInfo"), std::string::npos);
    EXPECT_NE(run.out.find("名前"), std::string::npos);  // the dump is printed as UTF-8

    run = Kesttool(dir, "pgx png " + p + "/out.pgx " + p + "/back.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> back = Bytes(kest_test::ReadFile(dir / "back.png"));
    kp::PictureData decoded;
    ASSERT_TRUE(kp::DecodePng(back.data(), back.size(), decoded));
    EXPECT_TRUE(decoded.alpha);
    EXPECT_EQ(decoded.pixels, picture.pixels);
}

TEST(PgxFormat, KesttoolWithoutDescriptionAndItsFailures) {
    kest_test::TempDir dir;
    const kp::PictureData opaque = Pattern(3, 3, false);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(opaque, png));
    kest_test::WriteFile(dir / "in.png", Str(png));
    const std::string p = dir.str();
    ASSERT_EQ(Kesttool(dir, "pgx make " + p + "/in.png " + p + "/plain.pgx").status, 0);
    const std::vector<uint8_t> file = Bytes(kest_test::ReadFile(dir / "plain.pgx"));
    // Guards the two Le32 reads that follow, which need the file to hold at least a full header.
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(Le32(file, 16), 0u);  // no alpha
    EXPECT_EQ(Le32(file, 20), 0u);  // no description
    const ToolRun info = Kesttool(dir, "pgx info " + p + "/plain.pgx");
    // The whole output is compared, so a line added to the info command or reworded there has to
    // be changed here too.
    EXPECT_EQ(info.out, "size: 3 x 3\nalpha: no\ndescription: 0 bytes\n");

    kest_test::WriteFile(dir / "bad.txt", "PgxInfo/num = 4\nPgxInfo/width = 4x\n");
    kest_test::WriteFile(dir / "open.txt", "LayerInfo/a/0/option = \"never closed\n");
    kest_test::WriteFile(dir / "noeq.txt", "PgxInfo/num 4\n");
    struct Case {
        std::string args;
        std::string error;
        int status = 1;  // a failed run; 2 for a usage mistake
    };
    // Each run breaks one thing: the description's syntax, a missing input, a file of the wrong
    // format, or an unknown command. Only the last counts as a usage mistake and exits with 2.
    const Case cases[] = {
        {"pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/bad.txt", "description line 2"},
        {"pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/open.txt", "description line 1"},
        {"pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/noeq.txt", "description line 1"},
        {"pgx make " + p + "/missing.png " + p + "/x.pgx", "cannot read"},
        {"pgx make " + p + "/plain.pgx " + p + "/x.pgx", "PNG"},
        {"pgx info " + p + "/in.png", "not a valid .pgx"},
        {"pgx png " + p + "/in.png " + p + "/x.png", "not a valid .pgx"},
        {"pgx frobnicate", "usage", 2},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kesttool(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.args << ": " << run.err;
    }
    // All the failing make runs above name x.pgx as their output, so this holds only if none of
    // them leaves a file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.pgx"));
}

// A damaged file is named with the field and value that no picture can have.
TEST(PgxFormat, KesttoolNamesTheFieldOfADamagedFile) {
    kest_test::TempDir dir;
    std::vector<uint8_t> good;
    ASSERT_EQ(KestEncodePgx(Pattern(3, 3, false), nullptr, 0, good), S_OK);
    // Returns a copy of the good file with one header field overwritten, lowest byte first, so
    // each case has a single damaged field. For example, with(12, 9000) stores 0x2328 as the bytes
    // 28 23 00 00 in the height.
    const auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    // This file has no description, so everything after the 32-byte header is packed pixels.
    const std::string packed = std::to_string(good.size() - 32);
    // The expected texts follow from the layout: 3 x 3 pixels of 4 bytes make 36 bytes, and a
    // claimed description of 100 bytes moves the end of the pixels to 32 + 100 + packed, which is
    // 100 past the real end.
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 20), "its header ends after 20 of its 32 bytes"},
        {with(4, 2), "its version is 2 (1)"},
        {with(16, 6), "its flags are 6 (0 or 1)"},
        {with(8, 0), "its size is 0 x 3 (1 to 8192 each)"},
        {with(12, 9000), "its size is 3 x 9000 (1 to 8192 each)"},
        {with(24, 3), "its packed pixels of 3 bytes cannot expand to the 36 bytes of 3 x 3"},
        {with(20, 100), "its description of 100 bytes and pixels of " + packed + " bytes end at " +
                            std::to_string(132 + good.size() - 32) + ", past its " + std::to_string(good.size()) + " bytes"},
    };
    const std::string p = dir.str();
    for (const auto& [bytes, cause] : cases) {
        kest_test::WriteFile(dir / "d.pgx", Str(bytes));
        const ToolRun png = Kesttool(dir, "pgx png " + p + "/d.pgx " + p + "/x.png");
        EXPECT_EQ(png.status, 1) << cause;
        // Standard error must match to the last character, so an extra warning or a changed prefix
        // fails as well.
        EXPECT_EQ(png.err, "kesttool: " + p + "/d.pgx is not a valid .pgx picture: " + cause + "\n");
    }
    // The commands that take any picture name it too.
    kest_test::WriteFile(dir / "d.pgx", Str(with(4, 2)));
    const ToolRun shrink = Kesttool(dir, "pgx shrink " + p + "/d.pgx " + p + "/x.png 2x2");
    EXPECT_EQ(shrink.status, 1);
    // The cause is worded as in the png command, but the sentence around it differs, so the two
    // messages have to be kept in step separately.
    EXPECT_EQ(shrink.err, "kesttool: " + p + "/d.pgx: the picture is damaged: its version is 2 (1)\n");
}
