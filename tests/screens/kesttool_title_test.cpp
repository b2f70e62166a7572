// kesttool game title end to end on a folder made by kesttool demo: the layout lines, the
// settings sub-menu's "ミニゲーム設定" starting a stub settings program of the game folder (or
// one log line without it) while the title runs on, and the end button's code.
#include <unistd.h>

#include <filesystem>

#include "tests/game/game_fixture.h"
#include "tools/common/demo_title.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// A click inside the window during the opening (the flash is cut short), the settings button
// once it stands, three steps down its menu to "ミニゲーム設定" and Enter, then the end button.
std::string Script() {
    auto click = [](int t, int x, int y) {
        return std::to_string(t) + " move " + std::to_string(x - 1) + " " + std::to_string(y) + "\n" + std::to_string(t + 20) +
               " move " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(t + 40) + " button left down\n" +
               std::to_string(t + 90) + " button left up\n";
    };
    const int x = kDemoTitleButtonX + kDemoTitleButtonW / 2;
    std::string s = click(2500, 10, 10) + click(5500, x, kDemoTitleButtonY(2) + 20);
    for (int t = 6500; t < 7100; t += 200) s += std::to_string(t) + " key down down\n" + std::to_string(t + 80) + " key down up\n";
    s += "7100 key return down\n7180 key return up\n";
    return s + click(9000, x, kDemoTitleButtonY(4) + 20);
}

TEST(KesttoolTitle, SettingsProgramFromTheSubMenuThenTheEndButton) {
    for (const bool stub : {true, false}) {
        kest_test::TempDir dir;
        const std::string game = GameDir(dir).string();
        MakeToolDemoFolder(dir);
        if (stub) {
            kest_test::WriteFile(GameDir(dir) / "config.exe", "#!/bin/sh\necho started > marker.txt\n");
            fs::permissions(GameDir(dir) / "config.exe", fs::perms::owner_all);
        }
        kest_test::WriteFile(dir / "input.txt", Script());
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "game title '" + game + "' --script '" + (dir / "input.txt").string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("logo 200,60\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("button 2 560,404 180x40 enabled\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("button 3 560,456 180x40 disabled\n"), std::string::npos) << "no true ending yet";
        EXPECT_NE(run.out.find(" menu 2 3:環境設定 4:音量設定 10:ミニゲーム設定 0:閉じる at 540,384 -> 10\n"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(std::string(" start ./config.exe -> ") + (stub ? "started" : "refused") + "\n"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(" code 11\n"), std::string::npos) << "the title ran on to the end button";
        if (stub) {
            for (int i = 0; i < 50 && !fs::exists(GameDir(dir) / "marker.txt"); ++i) usleep(20000);
            EXPECT_TRUE(fs::exists(GameDir(dir) / "marker.txt"));
        } else {
            const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
            EXPECT_NE(log.find("settings program not started: ./config.exe"), std::string::npos) << log;
        }
    }
}

}  // namespace
