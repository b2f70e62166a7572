// kesttool amap make/png and kesttool fade, end to end on small generated 4:3 pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"

namespace {

// kesttool run with the temporary folder as its working folder, so that the arguments can
// name files there by their plain names.
kest_test::ToolRun Tool(const kest_test::TempDir& dir, const std::string& args) {
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    kest_test::ToolRun run = kest_test::Kesttool(dir, args);
    std::filesystem::current_path(was);
    return run;
}

void WritePicture(const kest_test::TempDir& dir, const std::string& name, int32_t w, int32_t h, uint32_t seed) {
    kp::PictureData picture;
    picture.width = w;
    picture.height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) picture.pixels.push_back((uint32_t(x * 37 + y * 11) * seed) & 0xFFFFFF);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(dir / name, std::string(png.begin(), png.end()));
}

kp::PictureData ReadPicture(const std::filesystem::path& path) {
    const std::string bytes = kest_test::ReadFile(path);
    kp::PictureData picture;
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture)) << path;
    return picture;
}

TEST(KesttoolAmap, MakeAndShow) {
    kest_test::TempDir dir;
    kp::PictureData grey;
    grey.width = 4;
    grey.height = 3;
    grey.pixels = {0xFFFFFF, 0, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0, 0, 0xFFFFFF};
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(grey, png));
    kest_test::WriteFile(dir / "grey.png", std::string(png.begin(), png.end()));
    auto run = Tool(dir, "amap make grey.png rule.amap");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 5), "4x3, ");
    EXPECT_EQ(kest_test::ReadFile(dir / "rule.amap").substr(0, 4), "AMAP");
    run = Tool(dir, "amap png rule.amap back.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4x3\n");
    const kp::PictureData back = ReadPicture(dir / "back.png");
    const uint8_t expected[12] = {254, 0, 127, 76, 149, 29, 0, 0, 0, 0, 0, 254};
    ASSERT_EQ(back.pixels.size(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(back.pixels[i] & 0xFFFFFF, expected[i] * 0x010101u) << i;

    kest_test::WriteFile(dir / "bad.amap", "AMAP and nothing sound");
    run = Tool(dir, "amap png bad.amap x.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kesttool: "), std::string::npos);
}

TEST(KesttoolFade, EveryTypeWritesItsFrames) {
    kest_test::TempDir dir;
    WritePicture(dir, "from.png", 16, 12, 3);
    WritePicture(dir, "to.png", 16, 12, 7);
    WritePicture(dir, "rule.png", 16, 12, 5);
    ASSERT_EQ(Tool(dir, "amap make rule.png rule.amap").status, 0);
    struct Case {
        std::string args;
        int frames;
        bool endsOnTheNewPicture;
    };
    const Case cases[] = {
        {"cross ease=0", 10, true},
        {"rule map=rule.amap soft=16 ms=300", 4, true},
        {"rule map=rule.png invert origin=-3,2 soft=0", 3, true},
        {"shadeoff mode=0", 5, true},
        {"shadeoff mode=1 ms=8", 2, true},
        {"shadeoff mode=2", 4, true},
        {"panel pattern=7", 6, true},
        {"rotate flags=37 turns=0.25", 4, false},
        {"rotate", 3, false},
    };
    const kp::PictureData to = ReadPicture(dir / "to.png");
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = "out" + std::to_string(n++);
        const std::string frames = c.frames == 10 ? "" : " --frames " + std::to_string(c.frames);
        const auto run = Tool(dir, "fade " + c.args + " from.png to.png " + folder + frames);
        ASSERT_EQ(run.status, 0) << c.args << ": " << run.err;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / folder)) files += entry.is_regular_file();
        EXPECT_EQ(files, size_t(c.frames)) << c.args;
        char last[32];
        std::snprintf(last, sizeof last, "frame-%03d.png", c.frames - 1);
        const kp::PictureData end = ReadPicture(dir / folder / last);
        if (c.endsOnTheNewPicture) {
            EXPECT_EQ(end.pixels, to.pixels) << c.args;
        }
    }
}

TEST(KesttoolFade, RefusedArguments) {
    kest_test::TempDir dir;
    WritePicture(dir, "a.png", 16, 12, 3);
    WritePicture(dir, "b.png", 8, 6, 3);
    // Usage mistakes answer 2; pictures and maps that cannot be used fail the run with 1.
    const std::pair<const char*, int> cases[] = {
        {"fade cross a.png b.png out", 1},                     // sizes differ
        {"fade cross a.png a.png out --frames 1", 2},
        {"fade cross a.png a.png out --frames 10001", 2},      // above the bound of its usage line
        {"fade cross a.png a.png out --frames 100000000", 2},
        {"fade wipe a.png a.png out", 2},
        {"fade rule a.png a.png out", 2},                      // no map
        {"fade rule map=none.amap a.png a.png out", 1},
        {"fade cross ms=x a.png a.png out", 2},
        {"fade cross a.png out", 2},
    };
    for (const auto& [args, status] : cases) {
        const auto run = Tool(dir, args);
        EXPECT_EQ(run.status, status) << args;
        EXPECT_EQ(run.err.rfind("kesttool: ", 0), 0u) << args << ": " << run.err;
    }
}

}  // namespace
