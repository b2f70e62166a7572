// AvgLoadMinigameSettings: "game.ini" section "GAME" copied into the player's global node; what
// the game cannot use of it, or of the copies kept in the global save data, named in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/cdb.h"
#include "core/report.h"
#include "game/app_class.h"
#include "game/game_fixture.h"
#include "minigame/key_check.h"
#include "minigame/minigame.h"
#include "minigame/settings.h"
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

// A game folder started once for the tests below; the log read afresh for each case.
class MinigameSettingsLog : public ::testing::Test {
protected:
    void SetUp() override {
        game_test::MakeGameFolder(dir);
        game = std::make_unique<KestGameSetup>(GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
    }
    void TearDown() override { std::filesystem::remove(GameDir(dir) / "game.ini"); }

    // The log's lines while `act` runs twice.
    std::string LogOf(const std::function<void()>& act) {
        KestSystemLog().Close();
        std::filesystem::remove(GameDir(dir) / "log_system.txt");
        act();
        act();
        KestSystemLog().Close();
        const std::filesystem::path log = GameDir(dir) / "log_system.txt";
        return std::filesystem::exists(log) ? kest_test::ReadFile(log) : std::string();
    }

    kest_test::TempDir dir;
    std::unique_ptr<KestGameSetup> game;
};

// Each value the game cannot use is named once, as written (escaped), with what the game uses;
// the values stored stay as the INI reader reads them (the test above). Each case has a value of
// its own: the once-per-run guard spans the test program.
TEST_F(MinigameSettingsLog, AValueTheGameCannotUseIsNamedOnceWithWhatItUsesInstead) {
    const std::string named = "settings: game.ini [GAME] ";
    const struct {
        const char* key;
        std::string value;
        std::string line;  // after "settings: game.ini [GAME] <key> "; "" : no line
    } cases[] = {
        {"key0", "xyz", "\"xyz\" is no whole number: the game uses lane 0's default key, 50"},
        {"key1", "65x", "\"65x\" is no whole number: the game uses key 65"},
        {"key1", "99999999999",  // wraps to 0x4876E7FF
         "\"99999999999\" is no whole number: the game uses its low byte, key 255, which the game never reads: no "
         "key plays lane 1"},
        {"key2", "\x1b[31m", "\"\\x1b[31m\" is no whole number: the game uses lane 2's default key, 99"},
        {"key2", "256", "\"256\" is no key code (1 to 255): the game uses lane 2's default key, 99"},
        {"key3", "321", "\"321\" is no key code (1 to 255): the game uses its low byte, key 65"},
        {"key4", "-1",
         "\"-1\" is no key code (1 to 255): the game uses its low byte, key 255, which the game never reads: no key "
         "plays lane 4"},
        {"key5", "0", "\"0\" is no key code (1 to 255): the game uses lane 5's default key, 49"},
        {"key5", "160",  // left Shift: the input reads either Shift as 16
         "\"160\" is a key the game never reads: the game uses it all the same: no key plays lane 5"},
        {"combo", "big", "\"big\" is no whole number: the game uses 0 (no part reads it)"},
        {"rank", "3", "\"3\" is none of 0 (the easy charts), 1 (the hard charts): the game uses the easy charts"},
        {"rank", "1x", "\"1x\" is no whole number: the game uses 1, the hard charts"},
        {"effect", "-5",
         "\"-5\" is none of 0 (the still picture), 1 (the animated character): the game uses the still picture"},
        {"effect", "yes", "\"yes\" is no whole number: the game uses 0, the still picture"},
        // What the game can use: key codes it reads (the mouse's left button among them), in
        // hexadecimal or with a sign or blanks, any whole combo, either rank and effect, empty values.
        {"key0", "65", ""},
        {"key1", "0x41", ""},
        {"key2", "\" +66 \"", ""},
        {"key3", "1", ""},
        {"combo", "-99999", ""},
        {"rank", "0", ""},
        {"effect", "0", ""},
        {"key4", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        kest_test::WriteFile(GameDir(dir) / "game.ini", "[GAME]\n" + std::string(c.key) + "=" + c.value + "\n");
        const std::string log = LogOf([] { AvgLoadMinigameSettings(); });
        EXPECT_EQ(log, c.line.empty() ? "" : named + c.key + " " + c.line + "\n");
    }
}

// A game reads the lane keys and the effect from the global node, where free play finds what an
// earlier run copied: what no copy of this run wrote is named as the global save data's, once.
// A key of 0 is unset (the default key, as before the first copy), and a copied value is named
// only for the file.
TEST_F(MinigameSettingsLog, StoredValuesAGameReadsAreNamedUnlessThisRunCopiedThem) {
    IKCDBNode* node = AvgGetScPlayer()->GetGlobalNode();
    const auto makeKeys = [] { ref_ptr<ZB_KeyCheck> keys(new ZB_KeyCheck()); };
    const struct {
        const char* path;
        int32_t value;
        std::string line;  // "" : no line
    } cases[] = {
        {"game/key1", 512, "settings: global save data game/key1 \"512\" is no key code (1 to 255): the game uses "
                           "lane 1's default key, 51"},
        {"game/key3", 7, "settings: global save data game/key3 \"7\" is a key the game never reads: the game uses it "
                         "all the same: no key plays lane 3"},
        {"game/effect", 4, "settings: global save data game/effect \"4\" is none of 0 (the still picture), 1 (the "
                           "animated character): the game uses the still picture"},
        {"game/key0", 0, ""},
        {"game/key2", 66, ""},
        {"game/rank", 9, ""},  // read only right after a copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AvgLoadMinigameSettings();  // no file: the defaults
        node->GetLong(c.path)->Set(c.value);
        EXPECT_EQ(LogOf(makeKeys), c.line.empty() ? "" : c.line + "\n");
    }

    kest_test::WriteFile(GameDir(dir) / "game.ini", "[GAME]\nkey4=6\n");
    const std::string log = LogOf([&] {
        AvgLoadMinigameSettings();
        makeKeys();
    });
    EXPECT_EQ(log, "settings: game.ini [GAME] key4 \"6\" is a key the game never reads: the game uses it all the same: "
                   "no key plays lane 4\n");
}

}  // namespace
