// kesttool game gallery end to end on a demo game folder: what it prints for a fresh global
// save and with every picture and scene marked, and the three captures it writes.
#include <filesystem>
#include <regex>

#include "game_fixture.h"
#include "platform/present.h"
#include "tools/common/demo_gallery.h"
#include "tools/common/demo_save.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The buttons' heights follow the label font, so the rows after the first are compared
// without their places.
const char* const kMusic =
    "music 1 bgm01.wav \"朝の調べ\" at 120,110 off\n"
    "music 2 m01.wav \"思い出\" at y on\n"
    "music 3 m02.wav \"広場の午後\" at y off\n"
    "music 4 m03.wav \"夜の帰り道\" at y off\n";

std::string WithoutLaterPlaces(const std::string& printed) {
    return std::regex_replace(printed, std::regex("(music [2-9][^\n]*) at 120,[0-9]+"), "$1 at y");
}

TEST(KesttoolGallery, ListsWhatEachModeShows) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    const std::string game = GameDir(dir).string();
    const struct {
        const char* args;
        std::string printed;
        bool thumbnails;
    } cases[] = {
        {"",
         std::string("pictures 9 groups 6 percent 0\n"
                     "scenes 2 percent 0\nscene 1 q47_event unread\nscene 2 q47_start.home unread\n") +
             kMusic,
         false},
        {" --all-seen",
         std::string("pictures 9 groups 6 percent 100\n"
                     "group 0 numbers 1 seen 1 thumb cg/ev001_s.pgx frame full\n"
                     "group 1 numbers 10,11,12 seen 10,11,12 thumb cg/ev10_t.pgx frame full\n"
                     "group 2 numbers 20,21 seen 20,21 thumb cg/ev20_t.pgx frame full\n"
                     "group 3 numbers 30 seen 30 thumb cg/ev30_t.pgx frame full\n"
                     "group 4 numbers 40 seen 40 thumb cg/ev40_t.pgx frame full\n"
                     "group 5 numbers 10111 seen 10111 thumb ov/10111_base_s.pgx frame full\n"
                     "scenes 2 percent 100\nscene 1 q47_event read\nscene 2 q47_start.home read\n") +
             kMusic,
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path out = dir / ("out" + std::to_string(n++));
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "game gallery '" + game + "' '" + out.string() + "'" + c.args);
        ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
        EXPECT_EQ(WithoutLaterPlaces(run.out), c.printed) << c.args;
        for (const char* png : {"pictures.png", "scenes.png", "music.png"}) {
            std::vector<uint32_t> pixels;
            int32_t w = 0, h = 0;
            ASSERT_TRUE(kp::ReadPng((out / png).string(), pixels, w, h)) << png;
            ASSERT_EQ(w, 800);
            if (std::string(png) == "music.png") continue;
            // The first item's thumbnail in the list's first cell, only when listed: picture 1's
            // (teal) for the pictures, scene 1's picture 20 (green) for the scenes.
            const uint32_t probe = pixels[static_cast<size_t>(kDemoGalleryList[1] + 50) * w + kDemoGalleryList[0] + 70];
            const uint32_t colour = std::string(png) == "pictures.png" ? (kDemoEventThumbColour & 0xFFFFFFu) : 0x40B040u;
            EXPECT_EQ((probe & 0xFFFFFFu) == colour, c.thumbnails) << png << c.args << std::hex << probe;
        }
    }
    const kest_test::ToolRun bad = kest_test::Kesttool(dir, "game gallery '" + game + "' '" + (dir / "x").string() + "' --global /none.sav");
    EXPECT_EQ(bad.status, 1);
}

// --global takes the global save data the game wrote, from wherever it lies: a run that marked
// everything seen keeps its data in the folder, which is then moved out of it. A file that does
// not load is named with its cause and left where it is.
TEST(KesttoolGallery, GlobalTakesTheGamesOwnSaveData) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    const std::string game = GameDir(dir).string();
    const std::string out = (dir / "out").string();
    ASSERT_EQ(kest_test::Kesttool(dir, "game gallery '" + game + "' '" + out + "' --all-seen --keep-saves").status, 0);
    const fs::path saved = dir / "data0000.sav";
    fs::rename(GameDir(dir) / "save/data0000.sav", saved);
    kest_test::ToolRun run = kest_test::Kesttool(dir, "game gallery '" + game + "' '" + out + "' --global " + saved.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("pictures 9 groups 6 percent 100\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("scene 1 q47_event read\n"), std::string::npos) << run.out;

    const std::string bytes = kest_test::ReadFile(saved);
    kest_test::WriteFile(dir / "cut.sav", bytes.substr(0, bytes.size() / 2));
    run = kest_test::Kesttool(dir, "game gallery '" + game + "' '" + out + "' --global " + (dir / "cut.sav").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kesttool: the global save data does not load: " + (dir / "cut.sav").string() +
                           ": it does not unseal (cut or damaged)\n");
    EXPECT_TRUE(fs::exists(dir / "cut.sav"));
    EXPECT_FALSE(fs::exists(dir / "cut.sav.damaged"));
}

}  // namespace
