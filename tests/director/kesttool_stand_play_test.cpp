// kesttool scenario play with two characters' standing-picture files made by kesttool stx make:
// a stand fades in at the centre, a second enters and the two spread to -200 and 200, one
// leaves, an event picture hides them. The frames late in each page show every stand where the
// layout put it once its move ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"
#include "tests/director/play_folder_fixture.h"

namespace {

constexpr uint32_t kBg = 0x286428;
constexpr uint32_t kCg = 0x2828C8;
constexpr uint32_t kRed = 0xE01010;
constexpr uint32_t kBlue = 0x1010E0;

class KesttoolStandPlay : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        kest_test::CopyBuiltModules(Game());
        fs::create_directories(Game() / "pic");
        Solid(dir / "bg.png", 800, 600, kBg);
        Solid(dir / "cg.png", 800, 600, kCg);
        for (const char* name : {"bg", "cg"}) {
            const kest_test::ToolRun run = kest_test::Kesttool(
                dir, "pgx make " + (dir / (std::string(name) + ".png")).string() + " " +
                         (Game() / ("pic/" + std::string(name) + "1.pgx")).string());
            ASSERT_EQ(run.status, 0) << run.err;
        }
        // Each character: an 800 x 600 canvas with a 200 x 500 body at (300, 100) and a
        // one-layer face.
        Character("a", kRed);
        Character("b", kBlue);
        Write("scenario/_project.csv", "%filename%\nmain\n");
        Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n");
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n1,cg1.pgx,\n");
        Write("scenario/_stand.csv",
              "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%\n"
              "%face_no%,,,,1,\n"
              "%def_begin%,a,stand/a.stx,c,0,\n"
              "%def_end%,b,stand/b.stx,c,0,\n");
        Write("scenario/main.csv",
              "%line%,%seq%,%bg%,%cg%,%name%,%text%,%st0_name%,%st0_face%,%st1_name%,%st1_face%\n"
              "1,@start,,,,,,,,\n"
              "2,,1,,,one,a,1,,\n"
              "3,,,,,two,a,1,b,1\n"
              "4,,,,,three,,,b,1\n"
              "5,,,1,,picture,,,b,1\n");
    }

    std::filesystem::path Game() const { return dir / "game"; }

    static void Solid(const std::filesystem::path& path, int32_t w, int32_t h, uint32_t rgb) {
        director_test::WriteSolidPng(path, w, h, rgb);
    }

    void Character(const std::string& id, uint32_t rgb) {
        const std::filesystem::path folder = dir / ("chara-" + id);
        std::filesystem::create_directories(folder);
        Solid(folder / "body.png", 200, 500, rgb);
        Solid(folder / "face.png", 40, 20, 0xFFFFFF);
        kest_test::WriteFile(folder / "info.txt",
                             "StxInfo/rect = 0,0,800,600\n"
                             "StxInfo/face/0 = 0\n"
                             "StxInfo/base/0/cloth/c = \"body\",\n"
                             "StxInfo/base/0/face/0 = \"face\",\n"
                             "LayerInfo/body/0/filename = \"body.png\"\n"
                             "LayerInfo/body/0/rect = 300,100,500,600\n"
                             "LayerInfo/face/0/filename = \"face.png\"\n"
                             "LayerInfo/face/0/rect = 380,140,420,160\n");
        std::filesystem::create_directories(Game() / "pic/stand");
        const kest_test::ToolRun run = kest_test::Kesttool(
            dir, "stx make " + folder.string() + " " + (Game() / ("pic/stand/" + id + ".stx")).string());
        ASSERT_EQ(run.status, 0) << run.err;
    }

    void Write(const std::string& name, const std::string& utf8) {
        ASSERT_TRUE(kest_test::WriteTable(Game() / name, utf8)) << utf8;
    }

    // The colour at (x, y) of a frame.
    uint32_t At(const std::string& name, int32_t x, int32_t y) {
        std::vector<uint32_t> pixels;
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_TRUE(kp::ReadPng((dir / "out" / name).string(), pixels, w, h)) << name;
        if (w != 800 || h != 600) return 0xFFFFFFFFu;
        return pixels[size_t(y) * 800 + size_t(x)] & 0xFFFFFFu;
    }

    kest_test::TempDir dir;
};

TEST_F(KesttoolStandPlay, StandsEnterSpreadLeaveAndHideUnderAPicture) {
    std::string script = "100 move 400 300\n";
    for (int i = 1; i <= 4; ++i) script += std::to_string(i * 3000) + " button left down\n+50 button left up\n";
    kest_test::WriteFile(dir / "input.txt", script);
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "scenario play " + Game().string() + " " + (dir / "out").string() +
                                     " --frames-every 5 --script " + (dir / "input.txt").string());
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("[picture]"), std::string::npos) << run.out;

    // The layouts at x 200 (a stand at -200), 400 (at 0) and 600 (at 200), in the order the
    // pages bring them; each must be reached, fully opaque, after the one before.
    struct Layout {
        const char* what;
        uint32_t left, centre, right;
    };
    const Layout layouts[] = {
        {"a alone at the centre", kBg, kRed, kBg},
        {"a and b spread", kRed, kBg, kBlue},
        {"a gone, b at the centre", kBg, kBlue, kBg},
        {"the event picture over them", kCg, kCg, kCg},
    };
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0) frames.push_back(name);
    }
    std::sort(frames.begin(), frames.end());
    size_t next = 0;
    for (const Layout& k : layouts) {
        while (next < frames.size() && !(At(frames[next], 200, 300) == k.left && At(frames[next], 400, 300) == k.centre &&
                                         At(frames[next], 600, 300) == k.right)) {
            ++next;
        }
        ASSERT_LT(next, frames.size()) << "never reached: " << k.what;
    }
    // The first page's face is drawn into the body.
    EXPECT_EQ(At("page-0001.png", 400, 150), 0xFFFFFFu);
}

}  // namespace
