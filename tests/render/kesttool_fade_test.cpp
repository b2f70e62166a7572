// kesttool amap make/png and kesttool fade, end to end on small generated 4:3 pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/mem_stream.h"
#include "platform/picture_codec.h"
#include "fade_fixture.h"
#include "support/support.h"

namespace {

// kesttool run with the temporary folder as its working folder, so that the arguments can
// name files there by their plain names.
kest_test::ToolRun Tool(const kest_test::TempDir& dir, const std::string& args) {
    // The working folder belongs to the whole process, so it is saved here and put back right
    // after the run. Otherwise later tests would start in this test's temporary folder.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    kest_test::ToolRun run = kest_test::Kesttool(dir, args);
    std::filesystem::current_path(was);
    return run;
}

// Fills the picture with a pattern that depends on the seed, so that pictures of one size differ.
// The pixel at (1,0) is 37 * seed: 111 for seed 3 and 259 for seed 7. The pixel at (0,0) is 0 for
// every seed, and the mask keeps the top byte clear.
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

// Returns the whole content of the stream as bytes. The seek is needed because a stream that was
// just written to need not stand at its start. It leaves the position moved.
std::string StreamText(IKStream* stream) {
    std::string out(stream->GetSize(), '\0');
    stream->Seek(0);
    stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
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
    // White, black and mid grey, then pure red, green and blue, which show each weight of the grey
    // rule by itself. Their map values 76, 149 and 29 add up to 254, which is also what white
    // gives.
    grey.pixels = {0xFFFFFF, 0, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0, 0, 0xFFFFFF};
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(grey, png));
    kest_test::WriteFile(dir / "grey.png", std::string(png.begin(), png.end()));
    auto run = Tool(dir, "amap make grey.png rule.amap");
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the start of the line is fixed here; what follows the size is left open.
    EXPECT_EQ(run.out.substr(0, 5), "4x3, ");
    EXPECT_EQ(kest_test::ReadFile(dir / "rule.amap").substr(0, 4), "AMAP");
    run = Tool(dir, "amap png rule.amap back.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4x3\n");
    const kp::PictureData back = ReadPicture(dir / "back.png");
    // The map holds 254, 0, 127, 76, 149, 29, ...: each shown one level up, which the grey rule
    // takes back down; black stays black.
    const uint8_t expected[12] = {255, 0, 128, 77, 150, 30, 0, 0, 0, 0, 0, 255};
    ASSERT_EQ(back.pixels.size(), 12u);
    // The multiplication repeats the grey level in the three colour bytes: 77 is 0x4D and becomes
    // 0x4D4D4D. The mask drops the top byte, which ReadPicture leaves as decoded.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(back.pixels[i] & 0xFFFFFF, expected[i] * 0x010101u) << i;
}

// Rule-map files of the engine's own writer.
using KesttoolAmapFile = kest_fade_test::EngineFixture;

// "amap png" then "amap make" gives back the map wherever the grey rule can give the value:
// every value from 0 to 254 (its weights give at most 254), so a second trip changes nothing.
TEST_F(KesttoolAmapFile, PngThenMakeGivesTheMapBack) {
    // Each of the 256 values occurs once, at the index equal to the value, so the check below can
    // compare GetBits()[v] with v.
    const ref_ptr<IKAlphaMap> map = kest_fade_test::MakeMap(16, 16, [](int x, int y) { return y * 16 + x; });
    ref_ptr<KestMemStream> saved(new KestMemStream);
    ASSERT_EQ(map->Save(saved.get()), S_OK);
    kest_test::WriteFile(dir / "all.amap", StreamText(saved.get()));

    // The four runs are two full trips, each reading the file that the one before wrote. In the
    // first, 127 is shown as 128 and comes back as 127, while 255 has no level above it and comes
    // back as 254. The second starts from a map without 255, so its file must match byte for byte.
    ASSERT_EQ(Tool(dir, "amap png all.amap one.png").status, 0);
    ASSERT_EQ(Tool(dir, "amap make one.png one.amap").status, 0);
    ASSERT_EQ(Tool(dir, "amap png one.amap two.png").status, 0);
    ASSERT_EQ(Tool(dir, "amap make two.png two.amap").status, 0);
    const std::string once = kest_test::ReadFile(dir / "one.amap");
    ref_ptr<KestAlphaMap> back(new KestAlphaMap);
    // The stream constructor takes a pointer to non-const char, hence the cast. The bytes of once
    // must stay unchanged, as they are compared with the second trip's file below.
    ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(once.data()), static_cast<uint32_t>(once.size())));
    ASSERT_EQ(back->Load(in.get()), S_OK);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(back->GetBits()[v], v == 255 ? 254 : v) << v;
    EXPECT_EQ(kest_test::ReadFile(dir / "two.amap"), once);
    EXPECT_NE(Tool(dir, "amap png --help").out.find("a value of 255 comes back as 254"), std::string::npos);
}

// A file that is not a rule map is named as such, with the field and value that failed.
TEST_F(KesttoolAmapFile, PngNamesWhatIsWrongWithTheFile) {
    const ref_ptr<IKAlphaMap> map = kest_fade_test::MakeMap(4, 3, [](int x, int) { return x; });
    ref_ptr<KestMemStream> saved(new KestMemStream);
    ASSERT_EQ(map->Save(saved.get()), S_OK);
    const std::string good = StreamText(saved.get());
    // Overwrites bytes of the good file from offset at and keeps its length, so that a case breaks
    // a single field. The replaced range must lie inside the file, as substr throws when it starts
    // past the end.
    const auto with = [&](size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
    WritePicture(dir, "picture.png", 4, 3, 1);
    // The width is at offset 4, the height at 6 and the plain size at 16, low byte first: 01 40
    // reads as 0x4001, or 16385, one above the limit. The two zero bytes are built with a count
    // because a literal would end at its first zero. The last case drops one byte, so the header
    // promises size - 20 bytes while size - 21 follow it.
    const std::pair<std::string, std::string> cases[] = {
        {kest_test::ReadFile(dir / "picture.png"), "it does not begin with \"AMAP\""},
        {"AMAP", "its header ends after 4 of its 20 bytes"},
        {"a short text\n", "it does not begin with \"AMAP\""},
        {with(4, std::string(2, '\0')), "its width is 0 (1 to 16384)"},
        {with(6, "\x01\x40"), "its height is 16385 (1 to 16384)"},
        {with(16, "\x0D"), "its plain size is 13 where its width x height is 12"},
        {good.substr(0, good.size() - 1), "its packed size is " + std::to_string(good.size() - 20) + " where " +
                                              std::to_string(good.size() - 21) + " bytes follow its header"},
    };
    for (const auto& [bytes, cause] : cases) {
        kest_test::WriteFile(dir / "bad.amap", bytes);
        const auto run = Tool(dir, "amap png bad.amap x.png");
        EXPECT_EQ(run.status, 1) << cause;
        // The whole error text is compared, so a failed run must print this one line and no usage
        // after it.
        EXPECT_EQ(run.err, "kesttool: bad.amap is not an AMAP rule map: " + cause + "\n");
    }
}

TEST(KesttoolFade, EveryTypeWritesItsFrames) {
    kest_test::TempDir dir;
    WritePicture(dir, "from.png", 16, 12, 3);
    WritePicture(dir, "to.png", 16, 12, 7);
    WritePicture(dir, "rule.png", 16, 12, 5);
    // One rule case below takes this map and another takes the picture itself, so both forms of
    // the map argument are covered.
    ASSERT_EQ(Tool(dir, "amap make rule.png rule.amap").status, 0);
    struct Case {
        std::string args;
        // The number of frame files expected. The value 10 stands for the default count, and such
        // a case runs without --frames.
        int frames;
        // False for the rotate cases, whose last frame is read back but not compared with the new
        // picture.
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
    // Read back through the decoder rather than computed again, so both sides of the comparison
    // below have been through the same encoding.
    const kp::PictureData to = ReadPicture(dir / "to.png");
    int n = 0;
    for (const Case& c : cases) {
        // A folder of its own for each case keeps frames of an earlier, longer run out of the file
        // count.
        const std::string folder = "out" + std::to_string(n++);
        const std::string frames = c.frames == 10 ? "" : " --frames " + std::to_string(c.frames);
        const auto run = Tool(dir, "fade " + c.args + " from.png to.png " + folder + frames);
        ASSERT_EQ(run.status, 0) << c.args << ": " << run.err;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / folder)) files += entry.is_regular_file();
        EXPECT_EQ(files, size_t(c.frames)) << c.args;
        char last[32];
        // Frames are numbered from 0 with three digits, so a run of 4 ends with frame-003.png.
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
    // Same 4:3 shape as a.png but half its width and height, so the first case is about the size
    // and not the proportions.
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
