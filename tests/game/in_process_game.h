// The demo game started inside the test's process (not as a program), with a test's own
// application class, for tests that drive it frame by frame:
//
//   std::optional<KestGameSetup> game; HookedApp* app; IKScPlayer* player;
//   game_test::StartInProcess(game, dir, app, player);
//   app->onFrame = [&] { ... };  KestRunFrame();
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/app_class.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "tests/game/game_fixture.h"
#include "tools/common/game_setup.h"

namespace game_test {

// The application with a hook before each frame; it counts the frames.
class HookedApp : public AppClass {
public:
    HRESULT Step() override {
        ++frames;
        if (onFrame) onFrame();
        return AppClass::Step();
    }
    std::function<void()> onFrame;
    int32_t frames = 0;
};

// Starts the game of the test's folder with an application of class App, past the logo's
// frozen screen: the application and the scenario player.
template <class App>
void StartInProcess(std::optional<KestGameSetup>& game, const kest_test::TempDir& dir, App*& app, IKScPlayer*& player) {
    game.emplace(GameDir(dir).string(), [] { return new App(); });
    std::string error;
    ASSERT_TRUE(game->Start(error)) << error;
    app = static_cast<App*>(game->App());
    player = AvgGetScPlayer();
    ASSERT_NE(player, nullptr);
    KestSkipFade();
}

}  // namespace game_test
