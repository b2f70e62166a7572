// The demo game started headless on a fresh copy of the build's demo folder (the whole start,
// or only the engine), for the game and screen benchmarks. `error` is empty when the game
// started; `NeedPlayer()` also wants the scenario player, and `Ready()` then skips the logo's
// fade, for benchmarks that open a screen over the game.
#pragma once
#include <cstdlib>
#include <string>

#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "tools/common/bench_engine.h"
#include "tools/common/game_setup.h"

struct KestBenchStartedDemo {
    explicit KestBenchStartedDemo(const char* tag, bool engineOnly = false) : copy(tag), game(Headless(copy.path.string())) {
        if (!(engineOnly ? game.StartEngine(error) : game.Start(error)) && error.empty()) error = "the game did not start";
    }
    void NeedPlayer() {
        if (error.empty() && AvgGetScPlayer() == nullptr) error = "no player";
    }
    void Ready() {
        NeedPlayer();
        if (error.empty()) KestSkipFade();
    }
    static std::string Headless(std::string folder) {
        setenv("KEST_PLATFORM", "headless", 1);
        return folder;
    }
    KestBenchDemoCopy copy;
    KestGameSetup game;
    std::string error;
};
