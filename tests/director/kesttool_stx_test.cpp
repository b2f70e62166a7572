// kesttool stx make|info|png and kesttool defocus on generated files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"
#include "tests/director/stx_fixture.h"

namespace {

using kest_test::Kesttool;

// An EXPECT is used here because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failed decode is therefore recorded while the caller still receives
// the picture; the blink test asserts the width before it indexes any pixels.
kp::PictureData ReadPicture(const std::filesystem::path& path) {
    const std::string bytes = kest_test::ReadFile(path);
    kp::PictureData picture;
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture));
    return picture;
}

// A character folder: a body and a three-layer eye face, plus the info text.
void WriteFolder(const kest_test::TempDir& dir, const std::string& info) {
    // Encodes a picture and stores it under chara/. The string is built from the iterator pair, so
    // its length comes from the vector and zero bytes inside the PNG do not cut it short.
    auto put = [&](const char* name, const kp::PictureData& p) {
        const std::vector<uint8_t> png = stx_test::Png(p);
        kest_test::WriteFile(dir / ("chara/" + std::string(name)), std::string(png.begin(), png.end()));
    };
    put("body.png", stx_test::Picture(40, 60, 1));
    // The three eye pictures have the same size but different seeds (5, 6, 7), which lets a test
    // tell from the pixels alone which layer was drawn. The size has to agree with the rects in
    // kInfo: 22 - 12 = 10 wide and 14 - 8 = 6 high.
    put("e0.png", stx_test::Picture(10, 6, 5, true));
    put("e1.png", stx_test::Picture(10, 6, 6, true));
    put("e2.png", stx_test::Picture(10, 6, 7, true));
    kest_test::WriteFile(dir / "chara/info.txt", info);
}

const char* const kInfo =
    "StxInfo/rect = 0,0,40,60\n"
    "StxInfo/face/0 = 0\n"
    "StxInfo/base/0/cloth/casual = \"body\",\n"
    "StxInfo/base/0/face/0 = \"e0\", \"e1\", \"e2\"\n"
    "LayerInfo/body/0/filename = \"body.png\"\n"
    "LayerInfo/body/0/rect = 0,0,40,60\n"
    "LayerInfo/e0/0/filename = \"e0.png\"\n"
    "LayerInfo/e0/0/rect = 12,8,22,14\n"
    "LayerInfo/e0/0/option = \"eye\"\n"
    "LayerInfo/e1/0/filename = \"e1.png\"\n"
    "LayerInfo/e1/0/rect = 12,8,22,14\n"
    "LayerInfo/e2/0/filename = \"e2.png\"\n"
    "LayerInfo/e2/0/rect = 12,8,22,14\n";

TEST(KesttoolStx, MakeInfoAndPng) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    WriteFolder(dir, kInfo);
    kest_test::ToolRun run = Kesttool(dir, "stx make " + p + "/chara " + p + "/a.stx");
    ASSERT_EQ(run.status, 0) << run.err;
    // The five members are the folder's five files: four PNGs and info.txt.
    EXPECT_EQ(run.out, p + "/a.stx: 5 members, 4 layers, 1 faces\n");

    run = Kesttool(dir, "stx info " + p + "/a.stx");
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole listing is compared, so order and wording count. The option is written under layer
    // e0 in the description but is reported on the line of the face that uses e0. The size comes
    // out equal to the rect's extent, as in 22 - 12 by 14 - 8 for 10x6.
    EXPECT_EQ(run.out,
              "canvas 0,0,40,60\n"
              "face 0 base 0\n"
              "base 0 cloth casual layer body\n"
              "base 0 face 0 layers e0,e1,e2 option eye\n"
              "layer body member body.png rect 0,0,40,60 size 40x60\n"
              "layer e0 member e0.png rect 12,8,22,14 size 10x6\n"
              "layer e1 member e1.png rect 12,8,22,14 size 10x6\n"
              "layer e2 member e2.png rect 12,8,22,14 size 10x6\n");

    // The first blink of the schedule from the start state: 2000 + 41 ms of open eyes.
    struct Case {
        int32_t at;
        int32_t shows;
        uint32_t seed;  // of the picture expected at the eye
    };
    // The times sit on the edges of the schedule: 2040 is the last millisecond of layer 0, 2041
    // the first of layer 1, and 2091, 50 ms later, already shows layer 2. An off-by-one in the
    // schedule fails the first or second case.
    for (const Case& k : {Case{2040, 0, 5}, Case{2041, 1, 6}, Case{2091, 2, 7}}) {
        run = Kesttool(dir, "stx png " + p + "/a.stx " + p + "/out.png --cloth casual --face 0 --at " +
                                std::to_string(k.at));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "canvas 0,0,40,60 base body faces 3 option eye shows " + std::to_string(k.shows) + "\n");
        const kp::PictureData out = ReadPicture(dir / "out.png");
        // Must stop the test on a mismatch, since the loops below index the pixels with a row
        // length of 40.
        ASSERT_EQ(out.width, 40);
        ASSERT_TRUE(out.alpha);
        const kp::PictureData eye = stx_test::Picture(10, 6, k.seed, true);
        const kp::PictureData body = stx_test::Picture(40, 60, 1);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 10; ++x) {
                // The eye's pixel (0,0) lands on the canvas at (12,8), index 8 * 40 + 12 = 332.
                // Where the eye's alpha is zero the body must show through; with any other alpha
                // the eye's own colour is expected, unblended. The mask leaves the canvas alpha
                // out of the comparison.
                const uint32_t e = eye.pixels[y * 10 + x];
                const uint32_t expected = (e >> 24) ? e : body.pixels[(y + 8) * 40 + x + 12];
                ASSERT_EQ(out.pixels[(y + 8) * 40 + x + 12] & 0x00FFFFFFu, expected & 0x00FFFFFFu) << k.at;
            }
        }
        // The corner lies outside the eye's rect, so it must be the body's pixel unchanged, alpha
        // included.
        EXPECT_EQ(out.pixels[0], body.pixels[0]);
    }

    // A face or cloth the file lacks is named as the check and the game's log name it, with what
    // the file has; the output is not written.
    for (const char* asked : {"--cloth casual --face 2", "--cloth swim --face 0"}) {
        run = Kesttool(dir, "stx png " + p + "/a.stx " + p + "/none.png " + asked);
        EXPECT_EQ(run.status, 1) << asked;
        EXPECT_NE(run.err.find(p + "/a.stx: the standing picture has no "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(it has the cloths \"casual\" and the faces 0"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "none.png")) << asked;
    }
}

TEST(KesttoolStx, MakeRefusesBrokenInfoUnlessRaw) {
    struct Case {
        const char* what;
        std::string info;
        const char* reason;
    };
    const std::string base(kInfo);
    // Returns the description less one line; the argument carries its newline so no blank line is
    // left behind. The text must occur in kInfo: otherwise find gives npos and erase throws
    // std::out_of_range, so a stale case cannot pass unnoticed.
    auto without = [&](const std::string& line) {
        std::string s = base;
        s.erase(s.find(line), line.size());
        return s;
    };
    const Case cases[] = {
        {"no rect", without("StxInfo/rect = 0,0,40,60\n"), "StxInfo/rect"},
        {"filename naming no member", without("LayerInfo/e2/0/filename = \"e2.png\"\n") + "LayerInfo/e2/0/filename = \"e3.png\"\n",
         "LayerInfo/e2/0/filename names no file of the folder"},
    };
    for (const Case& k : cases) {
        kest_test::TempDir dir;
        const std::string p = dir.str();
        WriteFolder(dir, k.info);
        // The plain run comes first and must fail; the same folder and output path are then
        // accepted with --raw, which shows that only the check stood in the way.
        kest_test::ToolRun run = Kesttool(dir, "stx make " + p + "/chara " + p + "/a.stx");
        EXPECT_EQ(run.status, 1) << k.what;
        EXPECT_NE(run.err.find(k.reason), std::string::npos) << k.what << ": " << run.err;
        run = Kesttool(dir, "stx make " + p + "/chara " + p + "/a.stx --raw");
        EXPECT_EQ(run.status, 0) << k.what << run.err;
    }
    // A face naming a layer that has no LayerInfo node.
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // Face 1 is added beside the intact face 0, so the missing layer is the only thing wrong with
    // the description.
    WriteFolder(dir, base + "StxInfo/face/1 = 0\nStxInfo/base/0/face/1 = \"ghost\",\n");
    kest_test::ToolRun run = Kesttool(dir, "stx make " + p + "/chara " + p + "/a.stx");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("names the layer ghost, which has no LayerInfo/ghost/0/filename"), std::string::npos) << run.err;
    // Made anyway, then refused by the reader where it matters.
    ASSERT_EQ(Kesttool(dir, "stx make " + p + "/chara " + p + "/bad.stx --raw").status, 0);
    EXPECT_EQ(Kesttool(dir, "stx png " + p + "/bad.stx " + p + "/out.png --cloth casual --face 1").status, 1);
    kest_test::WriteFile(dir / "junk.stx", std::string(300, 'x'));
    run = Kesttool(dir, "stx info " + p + "/junk.stx");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kesttool: " + p + "/junk.stx is not a standing-picture file (or made with other keys)\n");
}

// A description an editor saved with a UTF-8 byte-order mark first: stx make and pgx make name the
// mark at line 1, in the words the tables use, and write nothing.
TEST(KesttoolStx, ADescriptionWithAByteOrderMarkIsNamedAtLine1) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const std::string mark = "\xEF\xBB\xBF";
    WriteFolder(dir, mark + kInfo);
    kest_test::WriteFile(dir / "d.txt", mark + "PgxInfo/num = 1\n");
    const std::vector<uint8_t> png = stx_test::Png(stx_test::Picture(4, 4, 1));
    kest_test::WriteFile(dir / "in.png", std::string(png.begin(), png.end()));
    // The advice in the message fits the mark's length: tail -c +4 starts its output at the fourth
    // byte, dropping the first three.
    const std::string words = ": description line 1: the file starts with a UTF-8 byte-order mark, which is read as part "
                              "of the first line's path; remove its three bytes: tail -c +4 <file> > <new file>\n";
    const struct {
        std::string args;
        std::string err;
        const char* output;
    } cases[] = {
        {"stx make " + p + "/chara " + p + "/a.stx", "kesttool: " + p + "/chara/info.txt" + words, "a.stx"},
        {"pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/d.txt", "kesttool: " + p + "/d.txt" + words, "x.pgx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const kest_test::ToolRun run = Kesttool(dir, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(dir / c.output));
    }
}

// The PNG chunk sum (CRC-32 of the chunk's type and data).
uint32_t ChunkSum(const std::string& bytes, size_t from, size_t to) {
    // The register starts as all ones and is complemented at the end, as CRC-32 requires. The
    // range is half open: the byte at "to" is not summed.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < to; ++i) {
        // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to
        // 0xFFFFFFFF and disturb the upper 24 bits too.
        c ^= static_cast<uint8_t>(bytes[i]);
        // One step per bit, lowest bit first, which is why the polynomial appears in its reflected
        // form and the register shifts right.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// A layer's picture with a good header and damaged picture data: packed on request only, and every
// command that reads the file names the member instead of showing a box that names none. Nothing is
// written: no file, no folder, an existing picture kept.
TEST(KesttoolStx, DamagedPictureDataIsNamed) {
    kest_test::TempDir source;
    WriteFolder(source, kInfo);
    const std::string png = kest_test::ReadFile(source / "chara/e1.png");
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const size_t data = idat + 4;
    // A PNG chunk is a four-byte big-endian length, the type, the data and the sum, so the length
    // sits just before "IDAT". Each byte goes through uint8_t first so that a negative char does
    // not spread ones over the higher bytes.
    const size_t length = (size_t(uint8_t(png[idat - 4])) << 24) | (size_t(uint8_t(png[idat - 3])) << 16) |
                          (size_t(uint8_t(png[idat - 2])) << 8) | size_t(uint8_t(png[idat - 1]));
    // Keeps the damage inside the data: with the smallest accepted length, 9, the middle is at
    // offset 4, and the byte after it, which one case may use, is still in the chunk.
    ASSERT_GT(length, 8u);
    const size_t middle = data + length / 2;
    auto flipped = [&](size_t at, char to) {
        std::string s = png;
        s[at] = to;
        return s;
    };
    std::string resummed = flipped(middle, char(~png[middle]));
    // The sum starts at the type, not at the data, and is stored big-endian right behind the data:
    // i = 0 writes bits 24 to 31 and i = 3 the lowest eight. With a matching sum the damage can
    // only show in the compressed data itself.
    const uint32_t sum = ChunkSum(resummed, idat, data + length);
    for (int i = 0; i < 4; ++i) resummed[data + length + i] = char(sum >> (24 - 8 * i));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a byte inverted", flipped(middle, char(~png[middle]))},
        {"a zero byte", flipped(png[middle] != 0 ? middle : middle + 1, 0)},
        {"cut in its data", png.substr(0, middle)},
        {"inverted under a good chunk sum", resummed},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        kest_test::TempDir dir;
        const std::string p = dir.str();
        WriteFolder(dir, kInfo);
        kest_test::WriteFile(dir / "chara/e1.png", k.bytes);
        kest_test::ToolRun run = Kesttool(dir, "stx make " + p + "/chara " + p + "/a.stx");
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can only match at the start, so this is a prefix test. The text
        // after "PNG: " is left open because the cases damage the file in different ways.
        EXPECT_EQ(run.err.rfind("kesttool: " + p + "/chara/info.txt: description line 10: LayerInfo/e1/0/filename "
                                "names a picture that does not decode whole, so nothing of the layer shows: e1.png: "
                                "the picture is damaged: PNG: ", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "a.stx"));
        // The three reading commands below need this file, so the case ends here if it was not
        // made.
        ASSERT_EQ(Kesttool(dir, "stx make " + p + "/chara " + p + "/a.stx --raw").status, 0);

        const std::string named = "kesttool: " + p + "/a.stx: the layer e1's picture does not decode whole: e1.png: "
                                  "the picture is damaged: PNG: ";
        run = Kesttool(dir, "stx info " + p + "/a.stx");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(named, 0), 0u) << run.err;
        // Stands in the output's place to show that a failing stx png leaves an existing file as
        // it was.
        kest_test::WriteFile(dir / "keep.png", "kept");
        run = Kesttool(dir, "stx png " + p + "/a.stx " + p + "/keep.png --cloth casual --face 0");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(named, 0), 0u) << run.err;
        EXPECT_EQ(kest_test::ReadFile(dir / "keep.png"), "kept");
        run = Kesttool(dir, "stx members " + p + "/a.stx " + p + "/back");
        EXPECT_EQ(run.status, 1);
        // Here the member is expected in capitals, E1.PNG, while stx info and stx png above name
        // it e1.png.
        EXPECT_NE(run.err.find("LayerInfo/e1/0/filename names a picture that does not decode whole, so nothing of the "
                               "layer shows: E1.PNG: the picture is damaged: PNG: "),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "back"));
    }
}

TEST(KesttoolStx, Defocus) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    kp::PictureData flat;
    flat.width = 800;
    flat.height = 600;
    // Blurring a uniform picture cannot alter it, so any change in the output comes from the tone
    // table alone and one pixel is enough to check it.
    flat.pixels.assign(800 * 600, 0x00646464u);  // 100 in every channel
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(flat, png));
    kest_test::WriteFile(dir / "in.png", std::string(png.begin(), png.end()));
    kest_test::ToolRun run = Kesttool(dir, "defocus " + p + "/in.png " + p + "/out.png --stage");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "margins 92,69 half 400x300\n");
    const kp::PictureData stage = ReadPicture(dir / "out.png");
    EXPECT_EQ(stage.width, 800);
    EXPECT_EQ(stage.pixels[12345] & 0x00FFFFFFu, 0x00696969u);  // T[100] = 105
    run = Kesttool(dir, "defocus " + p + "/in.png " + p + "/r.png --radius 3");
    ASSERT_EQ(run.status, 0) << run.err;
    // Pixel 0 is a corner, where part of the blur window falls outside the picture; it must still
    // come out as 105, so the border may not darken the result.
    EXPECT_EQ(ReadPicture(dir / "r.png").pixels[0] & 0x00FFFFFFu, 0x00696969u);
    // Status 2 sets a wrong command line apart from the status 1 that the other tests expect for
    // bad input files.
    EXPECT_EQ(Kesttool(dir, "defocus " + p + "/in.png " + p + "/r.png --radius 65").status, 2);  // a usage mistake
}

}  // namespace

namespace {

// A layer whose name ends in a lead byte: a path joined from its name ("LayerInfo/f\x9a/0/rect")
// finds nothing, since the lead byte takes the "/" after it. stx members names the layer rather
// than following such a path.
using KesttoolStxFile = stx_test::StxTest;

TEST_F(KesttoolStxFile, MembersOfALayerNameEndingInALeadByte) {
    stx_test::StxBuilder b;
    b.Layer("body", {0, 0, 40, 60}, stx_test::Picture(40, 60, 1));
    b.Layer("f0", {10, 10, 20, 20}, stx_test::Picture(10, 10, 3, true));
    b.Cloth(0, "casual", "body");
    b.Face(0, 0, {"f0"});
    // The node is built one level at a time, since a joined path would lose the "/" after the lead
    // byte and not reach it.
    IKCDBNode* odd = b.info->CreateNode("LayerInfo")->CreateNode("f\x9a");
    ASSERT_NE(odd, nullptr);
    IKCDBNode* first = odd->CreateNode("0");
    first->GetString("filename")->Set("odd.png");
    IKCDBDataLongArray* rect = first->GetLongArray("rect");
    // Gives the rect 10,10,20,20: the first two values are 10 and the last two 20, matching the
    // 10x10 picture added below.
    for (int32_t i = 0; i < 4; ++i) rect->SetAt(i < 2 ? 10 : 20, i);
    b.members.push_back({"odd.png", stx_test::Png(stx_test::Picture(10, 10, 11))});
    WriteFile("odd.stx", b.Bytes(true));
    const std::string p = dir.str();
    const kest_test::ToolRun run = Kesttool(dir, "stx members " + p + "/odd.stx " + p + "/back");
    EXPECT_EQ(run.status, 1);
    // The expected text stops at "f", before the lead byte, so the test does not fix how that byte
    // is printed. No cloth or face uses this layer, which is what the complaint reports.
    EXPECT_NE(run.err.find("is never shown: no cloth or face names the layer f"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "back"));
}

}  // namespace
