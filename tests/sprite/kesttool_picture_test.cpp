// kesttool sprite render, pgx zoom and pgx shrink: pictures made by kesttool pgx make, shown
// through a picture sprite or built into frames, and the lines they print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;

class KesttoolPicture : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // A PNG of w x h whose pixel (x, y) is opaque (x, y, 0x40) as red, green, blue.
    void Png(const std::string& name, int32_t w, int32_t h) {
        kp::PictureData p;
        p.width = w;
        p.height = h;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) p.pixels.push_back(0xFF000040u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(kp::EncodePng(p, bytes));
        kest_test::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    void Pgx(const std::string& name, int32_t w, int32_t h, const std::string& description) {
        Png(name + ".png", w, h);
        kest_test::WriteFile(dir / (name + ".txt"), description);
        const auto run = Kesttool(dir, "pgx make " + Path(name + ".png") + " " + Path(name + ".pgx") + " " +
                                           Path(name + ".txt"));
        ASSERT_EQ(run.status, 0) << run.err;
    }
    kp::PictureData Read(const std::string& name) {
        const std::string bytes = kest_test::ReadFile(dir / name);
        kp::PictureData p;
        EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p)) << name;
        return p;
    }
    static uint32_t At(const kp::PictureData& p, int32_t x, int32_t y) {
        return p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
    }

    kest_test::TempDir dir;
};

TEST_F(KesttoolPicture, SpriteRenderPrintsTheSourceSizeAndPath) {
    Pgx("strip", 256, 32,
        "PgxInfo/num = 4\nPgxInfo/width = 64\nPgxInfo/height = 32\nLayerInfo/%parts/0/rect = 4,2,20,10\n");
    Png("plain.png", 200, 100);
    struct Case {
        const char* file;
        const char* options;
        const char* out;
    } cases[] = {
        {"strip.pgx", "--cell 3", "source 192,0,256,32 size 64x32 path blt\n"},
        {"strip.pgx", "", "source 0,0,64,32 size 64x32 path blt\n"},
        {"strip.pgx", "--layer %parts", "source 4,2,20,10 size 16x8 path blt\n"},
        {"strip.pgx", "--rect 10,0,30,32 --size 80x64 --pos 5,6", "source 10,0,30,32 size 80x64 path blt\n"},
        {"plain.png", "--rotate 0.5,0,0 --pos 100,100", "source 0,0,200,100 size 200x100 path affine\n"},
        {"plain.png", "--matrix 1,0,0.5,1,100,100", "source 0,0,200,100 size 200x100 path affine\n"},
        {"plain.png", "--matrix 2,0,0,1,100,100", "source 0,0,200,100 size 200x100 path blt\n"},
        {"plain.png", "--rotate 0,1,0 --depth 1 --pos 400,300", "source 0,0,200,100 size 200x100 path quad\n"},
        {"plain.png", "--rotate 0,0,1 --depth 2 --pos 400,300", "source 0,0,200,100 size 200x100 path quad\n"},
    };
    for (const Case& c : cases) {
        const auto run = Kesttool(dir, "sprite render " + Path(c.file) + " " + Path("frame.png") + " " + c.options);
        EXPECT_EQ(run.status, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.options;
    }
    // A cell past the strip is refused with the cells there are, not drawn as the nearest one.
    const auto past = Kesttool(dir, "sprite render " + Path("strip.pgx") + " " + Path("frame.png") + " --cell 4");
    EXPECT_EQ(past.status, 2);
    EXPECT_NE(past.err.find("--cell takes 0 to 3"), std::string::npos) << past.err;
    // So are a layer the picture lacks and an entry past its layer's, which would draw nothing.
    for (const auto& [options, said] :
         {std::pair<std::string, std::string>{"--layer %parts,1", "--layer %parts takes the entries 0 to 0 (" + Path("strip.pgx") +
                                                                      " has 1 entry of %parts): %parts,1"},
          {"--layer %eyes", "--layer takes one of the layers of " + Path("strip.pgx") + " (%parts): %eyes"}}) {
        const auto run = Kesttool(dir, "sprite render " + Path("strip.pgx") + " " + Path("frame.png") + " " + options);
        EXPECT_EQ(run.status, 2) << options;
        EXPECT_EQ(run.err, "kesttool: " + said + "\n");
    }
    // The frame of the last cell: the cell at the top-left corner of a black screen.
    ASSERT_EQ(Kesttool(dir, "sprite render " + Path("strip.pgx") + " " + Path("frame.png") + " --cell 3 --pos 10,5").status, 0);
    const kp::PictureData frame = Read("frame.png");
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    EXPECT_EQ(At(frame, 10, 5) & 0xFFFFFFu, 0xC00040u);    // column 192, row 0
    EXPECT_EQ(At(frame, 73, 36) & 0xFFFFFFu, 0xFF1F40u);   // column 255, row 31
    EXPECT_EQ(At(frame, 74, 5) & 0xFFFFFFu, 0u);
    EXPECT_EQ(At(frame, 9, 5) & 0xFFFFFFu, 0u);
}

TEST_F(KesttoolPicture, SpriteRenderRefusals) {
    Png("plain.png", 4, 4);
    kest_test::WriteFile(dir / "text.txt", "not a picture");
    const std::string frame = " " + Path("frame.png");
    // Pictures that cannot be read fail the run (1); the rest are usage mistakes (2).
    const std::pair<std::string, int> refusals[] = {
        {Path("missing.png") + frame, 1},
        {Path("text.txt") + frame, 1},
        {Path("plain.png") + frame + " --cell 0 --rect 0,0,1,1", 2},
        {Path("plain.png") + frame + " --cell x", 2},
        {Path("plain.png") + frame + " --alpha 256", 2},
        {Path("plain.png") + frame + " --matrix 1,0,0,1,0,0 --scale 2,2", 2},
        {Path("plain.png") + frame + " --size", 2},
        {Path("plain.png") + frame + " --bogus 1", 2},
    };
    for (const auto& [args, status] : refusals) {
        const auto run = Kesttool(dir, "sprite render " + args);
        EXPECT_EQ(run.status, status) << args;
        EXPECT_EQ(run.err.rfind("kesttool: ", 0), 0u) << args << ": " << run.err;
    }
}

TEST_F(KesttoolPicture, PgxZoomAndShrink) {
    Pgx("frame", 64, 48,
        "LayerInfo/%zoom/0/rect = 8,8,56,40\nLayerInfo/%zoom/0/option = \"false;true\"\n");
    Pgx("cells", 64, 48, "PgxInfo/num = 2\nPgxInfo/width = 32\nPgxInfo/height = 48\n");
    Pgx("bad", 64, 48, "LayerInfo/%zoom/0/rect = 8,8,70,40\n");
    Png("plain.png", 8, 8);
    struct Case {
        const char* command;
        const char* file;
        const char* size;
        int status;
        const char* out;
    } cases[] = {
        {"zoom", "frame.pgx", "100x60", 0, "borders 8,8,8,8 edges tile centre stretch\n"},
        {"zoom", "cells.pgx", "100x60", 0, "no %zoom layer\n"},
        {"zoom", "plain.png", "100x60", 1, ""},  // no description
        {"zoom", "bad.pgx", "100x60", 1, ""},
        {"zoom", "frame.pgx", "0x60", 2, ""},  // a usage mistake
        // Sizes above the picture bound: the layer is still answered, then the size refused
        // before the frame's pixels are allocated.
        {"zoom", "cells.pgx", "16384x16384", 2, "no %zoom layer\n"},
        {"zoom", "frame.pgx", "8193x60", 2, "borders 8,8,8,8 edges tile centre stretch\n"},
        {"shrink", "plain.png", "60x8193", 2, ""},
        {"shrink", "plain.png", "2x2", 0, ""},
        {"shrink", "plain.png", "2", 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = Kesttool(dir, std::string("pgx ") + c.command + " " + Path(c.file) + " " + Path("out.png") +
                                           " " + c.size);
        EXPECT_EQ(run.status, c.status) << c.command << " " << c.file << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.command << " " << c.file;
        if (c.status != 0) {
            EXPECT_EQ(run.err.rfind("kesttool: ", 0), 0u) << c.command << " " << c.file;
        }
    }
    // The last good run: plain.png shrunk to 2 x 2, each pixel the average of a 4 x 4 block.
    const kp::PictureData small = Read("out.png");
    ASSERT_EQ(small.width, 2);
    EXPECT_EQ(At(small, 1, 0) & 0xFFFFFFu, 0x050140u);  // columns 4..7 (5.5), rows 0..3 (1.5)
    ASSERT_EQ(Kesttool(dir, "pgx zoom " + Path("frame.pgx") + " " + Path("out.png") + " 100x60").status, 0);
    const kp::PictureData zoomed = Read("out.png");
    ASSERT_EQ(zoomed.width, 100);
    EXPECT_EQ(At(zoomed, 99, 59) & 0xFFFFFFu, 0x3F2F40u);  // the bottom-right corner at its own size
    EXPECT_EQ(At(zoomed, 8 + 48, 3) & 0xFFFFFFu, 0x080340u);  // the top edge tiles
}

// png pixel prints a pixel as a wait line's colour: (x, y, 0x40) of the fixture, the alpha of one
// that is not opaque; a place outside the picture and malformed words are refused.
TEST_F(KesttoolPicture, PngPixelPrintsTheColourOfAWaitLine) {
    Png("frame.png", 300, 4);
    kp::PictureData clear;
    clear.width = clear.height = 1;
    clear.alpha = true;
    clear.pixels = {0x80123456u};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(kp::EncodePng(clear, bytes));
    kest_test::WriteFile(dir / "clear.png", std::string(bytes.begin(), bytes.end()));
    struct Case {
        std::string args;
        int status;
        std::string out;
    } cases[] = {
        {"frame.png 0 0", 0, "000040\n"},
        {"frame.png 255 3", 0, "ff0340\n"},
        {"frame.png 299 1", 0, "2b0140\n"},
        {"clear.png 0 0", 0, "123456 alpha 80\n"},
        {"frame.png 300 0", 1, ""},
        {"frame.png 0 4", 1, ""},
        {"missing.png 0 0", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string file = c.args.substr(0, c.args.find(' '));
        const auto run = Kesttool(dir, "png pixel " + Path(file) + c.args.substr(file.size()));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        if (c.status != 0) {
            EXPECT_NE(run.err.find("kesttool: "), std::string::npos);
        }
    }
    for (const char* words : {"png pixel", "png colour frame.png 0 0", "png pixel frame.png -1 0", "png pixel frame.png x 0"}) {
        const auto run = Kesttool(dir, words);
        EXPECT_NE(run.status, 0) << words;
        EXPECT_NE(run.err.find("usage:\n  kesttool png pixel"), std::string::npos) << words;
    }
}

}  // namespace
