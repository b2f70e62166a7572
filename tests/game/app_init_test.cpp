// The game's init step, headless on the demo data: the settings node, the archive aliases and
// add-ons, the folders that data may not leave, the system sounds and the icons.
#include <filesystem>

#include "app_fakes.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/window.h"
#include "data/cdb.h"
#include "data/stream_mng.h"
#include "game_fixture.h"
#include "platform/icon.h"
#include "tests/core/app_fakes.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

std::string TextAt(IKCDBNode* node, const char* path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path) : nullptr;
    return value != nullptr ? value->Get() : "<none>";
}

// A missing value reads as -999, outside the values the tests expect (1, 128 and 96), so a setting
// that was never written fails its comparison.
int32_t LongAt(IKCDBNode* node, const char* path) {
    IKCDBDataLong* value = node != nullptr ? node->FindLong(path) : nullptr;
    return value != nullptr ? value->Get() : -999;
}

bool Opens(const char* name) { return KestOpenStream(name).get() != nullptr; }

std::string Contents(const char* name) {
    ref_ptr<IKStream> s = KestOpenStream(name);
    if (s.get() == nullptr) return "<none>";
    std::string text(s->GetSize(), '\0');
    s->Read(text.data(), static_cast<uint32_t>(text.size()));
    return text;
}

TEST(InitGame, SettingsNodeAndFirstRun) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    KestGameSetup game(GameDir(dir).string());
    std::string error;
    // Taken before Start, so the difference below covers everything Start runs. Both readings come
    // from the headless clock, not from real time.
    const uint32_t start = kp::headless::Now();
    ASSERT_TRUE(game.Start(error)) << error;
    EXPECT_GE(kp::headless::Now() - start, 900u) << "the logo's fade";
    EXPECT_GE(game.InitResult(), 0);
    IKScPlayer* player = AvgGetScPlayer();
    ASSERT_NE(player, nullptr);
    // The global accessor and the application must hand out the same player, or the settings read
    // below would belong to another object.
    ASSERT_EQ(player, game.App()->GetPlayer());
    IKCDBNode* settings = player->GetSettingsNode();
    const struct {
        const char* key;
        const char* text;
    } texts[] = {
        {"app/name", "Halvenne"},
        {"savestream/path", "savestream"},
        {"global_savedata/filename", "save/data0000.sav"},
        {"folder/scenario", "data/scenario"},
        {"folder/pic", "data/pic"},
        {"folder/se", "data/se"},
        {"folder/voice", "data/voice"},
        {"folder/music", "data/music"},
        {"folder/parts", "data/pic/parts/"},
        {"folder/score", "data/score"},
    };
    for (const auto& t : texts) EXPECT_EQ(TextAt(settings, t.key), t.text) << t.key;
    EXPECT_EQ(LongAt(settings, "savedata/thumbnail"), 1);
    EXPECT_EQ(LongAt(settings, "savedata/thumbnail_size_cx"), 128);
    EXPECT_EQ(LongAt(settings, "savedata/thumbnail_size_cy"), 96);
    // No global save yet: no name was entered before.
    EXPECT_EQ(TextAt(player->GetGlobalNode(), "namemod/last_enter/first"), "");
    EXPECT_EQ(TextAt(player->GetGlobalNode(), "namemod/last_enter/last"), "");
    // The add-on's background answers under the picture alias.
    EXPECT_TRUE(Opens("pic/bg/bg001.png"));
    EXPECT_TRUE(Opens("pic/bg/bg002.png"));
}

// The "add" setting is a comma-separated list of folders, and each folder's own "alias" file names
// the alias its files answer under. Every case writes all the folders, so only the setting decides
// what opens: with "data/two" alone, two/b.txt opens and one/a.txt does not.
TEST(InitGame, AddOnsAreAddedUnderTheTextOfTheirAliasMember) {
    const struct {
        const char* add;
        std::vector<std::pair<const char*, bool>> opens;
    } cases[] = {
        {"data/one,data/two", {{"one/a.txt", true}, {"two/b.txt", true}}},
        {"data/two", {{"one/a.txt", false}, {"two/b.txt", true}}},
        {"data/none,data/two", {{"two/b.txt", true}}},
        {"data/crlf", {{"crlf/c.txt", true}}},
        {"data/empty,data/long,data/two", {{"long/c.txt", false}, {"two/b.txt", true}}},
        {"", {{"one/a.txt", false}}},
    };
    // A new folder and a new game for each case keep the aliases of one case from answering in the
    // next. The game is declared after the folder, so it is destroyed before it.
    for (const auto& c : cases) {
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        const fs::path data = GameDir(dir) / "data";
        kest_test::WriteFile(data / "one/alias", "one");
        kest_test::WriteFile(data / "one/a.txt", "A");
        kest_test::WriteFile(data / "two/alias", "two\n");
        kest_test::WriteFile(data / "two/b.txt", "B");
        // This folder has no alias file. Its case checks that such an entry does not keep the
        // later data/two from being added.
        kest_test::WriteFile(data / "none/b.txt", "none");
        // Blanks, tabs and line ends after the name are trimmed: "crlf \t\r\n" becomes "crlf", so
        // crlf/c.txt opens.
        kest_test::WriteFile(data / "crlf/alias", "crlf \t\r\n");
        kest_test::WriteFile(data / "crlf/c.txt", "C");
        kest_test::WriteFile(data / "empty/alias", " \r\n");
        // Longer than an alias may be, even though its text would trim to "long".
        kest_test::WriteFile(data / "long/alias", "long" + std::string(300, ' '));
        // The file itself exists, so long/c.txt can fail to open only because its alias was
        // refused: 4 letters and 300 blanks make 304 characters.
        kest_test::WriteFile(data / "long/c.txt", "L");
        SetIniValue(GameDir(dir) / "config.cfg", "add", c.add);
        KestGameSetup game(GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game.Start(error)) << error;
        for (const auto& [name, opens] : c.opens) EXPECT_EQ(Opens(name), opens) << c.add << " " << name;
        if (std::string(c.add) == "data/two") {
            EXPECT_EQ(Contents("two/b.txt"), "B");
        }
    }
}

// Tries a path that climbs out, an absolute path and an empty value. Start must succeed with each
// of them; a refused folder leaves its aliases without files instead of stopping the game.
TEST(InitGame, FolderValuesNeverLeaveTheGameFolder) {
    for (const char* pic : {"../outside", "/outside", ""}) {
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        kest_test::WriteFile(dir / "outside/bg/bg001.png", "outside");
        kest_test::WriteFile(dir / "outside/parts/p.png", "outside");
        kest_test::WriteFile(GameDir(dir) / "pic/parts/p.png", "inside");
        SetIniValue(GameDir(dir) / "config.cfg", "pic", pic);
        KestGameSetup game(GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game.Start(error)) << error;
        EXPECT_FALSE(Opens("pic/bg/bg001.png")) << pic;
        // An empty picture folder makes "parts" the game folder's pic/parts/, never "/parts/".
        EXPECT_EQ(Contents("parts/p.png"), std::string(pic).empty() ? "inside" : "<none>") << pic;
        if (std::string(pic).empty()) {
            // The parts folder is derived from the picture folder: "data/pic" gives
            // "data/pic/parts/", and the empty value gives "pic/parts/" without a leading slash.
            EXPECT_EQ(TextAt(AvgGetScPlayer()->GetSettingsNode(), "folder/parts"), "pic/parts/");
        }
    }
}

TEST(InitGame, SystemSoundsAndIcons) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    KestGameSetup game(GameDir(dir).string());
    std::string error;
    // Only the engine is started here, so the fake sound manager can be registered before
    // InitGame, called by hand below, looks for one.
    ASSERT_TRUE(game.StartEngine(error)) << error;
    ref_ptr<app_test::FakeSeMng> se(new app_test::FakeSeMng());
    KestRegisterInstance(IID_KestSeMngInstance, se.get());
    // The call list is shared by the fakes. Clearing it leaves only what InitGame does for the
    // exact comparison, which also fixes the order of the two sounds.
    app_test::Calls().clear();
    game.App()->InitGame();
    EXPECT_EQ(app_test::Calls(), (std::vector<std::string>{"se.Register(0,se/se_select01.wav,1)",
                                                           "se.Register(1,se/se_confirm01.wav,1)"}));

    const HWND hwnd = game.App()->GetWindow()->GetHandle();
    const struct {
        WPARAM which;
        int32_t side;
    } icons[] = {{kp::ICON_BIG, 32}, {kp::ICON_SMALL, 16}};
    for (const auto& icon : icons) {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(kp::GetIconPixels(kp::GetWindowIcon(hwnd, icon.which), w, h, &px)) << icon.side;
        EXPECT_EQ(w, icon.side);
        EXPECT_EQ(h, icon.side);
        // The top byte of a pixel is its alpha, and the pixels lie row by row. The middle of the
        // 32 icon is 16 * 32 + 16 = 528, that of the 16 icon 8 * 16 + 8 = 136.
        EXPECT_EQ(px[0] >> 24, 0u) << "a transparent corner";
        EXPECT_EQ(px[static_cast<size_t>(icon.side / 2) * icon.side + icon.side / 2] >> 24, 255u) << "an opaque middle";
    }
}

}  // namespace

namespace {

// Start has already run the init step when the marks are written, so SetMinigameFlags is called
// again directly to pick them up.
TEST(InitGame, MinigameFlagsFollowTheReadMarks) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    KestGameSetup game(GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    IKScPlayer* player = AvgGetScPlayer();
    EXPECT_EQ(player->GetVariable("%memory%"), 0);
    for (const char* flag : {"%%battle1_clear", "%%battle2_clear", "%%battle3_clear", "%%battle4_clear", "%%battle5_clear"}) {
        EXPECT_EQ(player->GetVariable(flag), 0) << flag;  // defined by the demo's tables, no mark yet
    }
    IKCDBNode* global = player->GetGlobalNode();
    // The first battle's mark is the label 0003.won, unlike the battle3_game pattern of the third.
    // The flag becomes 1, not 12: the mark's value is not copied.
    global->GetLong("labels/0003.won")->Set(12);
    global->GetLong("labels/battle3_game.won")->Set(0);  // a mark counts by being there
    global->GetString("labels/battle4_game.won")->Set("x");  // only a long is a mark
    // 5 is neither the initial 0 nor the 1 that a mark gives, so both a reset and an overwrite
    // would show.
    player->SetVariable("%%battle2_clear", 5);  // a set flag stays as it is
    game.App()->SetMinigameFlags();
    const struct {
        const char* flag;
        int32_t value;
    } cases[] = {{"%%battle1_clear", 1}, {"%%battle2_clear", 5}, {"%%battle3_clear", 1}, {"%%battle4_clear", 0},
                 {"%%battle5_clear", 0}};
    for (const auto& c : cases) EXPECT_EQ(player->GetVariable(c.flag), c.value) << c.flag;
}

}  // namespace
