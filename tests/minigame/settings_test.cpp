// AvgLoadMinigameSettings: "game.ini" section "GAME" copied into the player's global node.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/cdb.h"
#include "game/app_class.h"
#include "game/game_fixture.h"
#include "minigame/key_check.h"
#include "minigame/minigame.h"
#include "scenario/sc_player.h"

namespace {

using game_test::GameDir;

std::vector<int32_t> Stored() {
    IKCDBNode* node = AvgGetScPlayer()->GetGlobalNode();
    std::vector<int32_t> out;
    for (const char* path : {"game/key0", "game/key1", "game/key2", "game/key3", "game/key4", "game/key5", "game/ckey",
                             "game/rank", "game/effect"})
        out.push_back(node->GetLong(path)->Get());
    return out;
}

TEST(MinigameSettings, CopiedAsTheIniReaderReadsThem) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    KestGameSetup game(GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    const std::filesystem::path ini = GameDir(dir) / "game.ini";
    const std::vector<int32_t> defaults = {50, 51, 99, 98, 97, 49, 108, 1, 1};
    const struct {
        const char* name;
        const char* text;  // null: no file
        std::vector<int32_t> want;
    } cases[] = {
        {"no file", nullptr, defaults},
        {"the demo's values", "[GAME]\nkey0=50\nkey1=51\nkey2=99\nkey3=98\nkey4=97\nkey5=49\ncombo=108\nrank=1\neffect=1\n",
         defaults},
        {"other section", "[OTHER]\nkey0=7\nrank=0\n", defaults},
        {"odd values",
         "[GAME]\nkey0=256\nkey1=0\nkey2=abc\nkey3=-1\nkey4= 7 \nkey5=0x41\ncombo=\nrank=0\neffect=2x\n",
         {256, 0, 0, -1, 7, 65, 108, 0, 2}},
        {"names in mixed case", "[game]\nKEY0=65\nKey5=66\nCombo=1\nRANK=2\neFFect=0\n", {65, 51, 99, 98, 97, 66, 1, 2, 0}},
        {"back to no file", nullptr, defaults},  // every call overwrites the stored values
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        if (c.text) kest_test::WriteFile(ini, c.text);
        AvgLoadMinigameSettings();
        EXPECT_EQ(Stored(), c.want) << c.name;
    }

    // The key reader takes each stored key's low byte; a low byte of 0 gives the lane's default.
    kest_test::WriteFile(ini, "[GAME]\nkey0=256\nkey1=0\nkey2=0x141\nkey3=-1\nkey4=65\n");
    AvgLoadMinigameSettings();
    ref_ptr<ZB_KeyCheck> keys(new ZB_KeyCheck());
    const uint8_t want[kZbLanes] = {50, 51, 0x41, 0xFF, 65, 49};
    for (int lane = 0; lane < kZbLanes; ++lane) EXPECT_EQ(keys->GetKey(lane), want[lane]) << lane;
}

}  // namespace
