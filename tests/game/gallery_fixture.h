// Fixtures of the gallery's in-process tests: the game set-up on a copy of the built demo
// folder, an application whose every frame calls a hook first (scripted input and per-frame
// probes), a replay fixture with a scenario of its own, and a log of the screen's cross fades.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "platform/headless.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "scenario/sc_player.h"
#include "tests/game/game_fixture.h"
#include "tests/game/in_process_game.h"
#include "tests/game/root_jobs.h"

namespace gallery_test {

using game_test::HookedApp;

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_test::MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        StartGame();
    }
    void StartGame() { game_test::StartInProcess(game, dir, app, player); }
    void TearDown() override {
        if (app != nullptr) app->onFrame = nullptr;
        game.reset();
    }
    KestRootJob* Root() { return game_test::RootJob(); }
    int32_t RootChildren() { return static_cast<int32_t>(UnderRoot<KestJob>().size()); }
    template <class T>
    std::vector<T*> UnderRoot() {
        return game_test::JobsUnderRoot<T>();
    }
    void Seen(int32_t cg) { player->GetGlobalNode()->GetLong(("/cg/" + std::to_string(cg)).c_str())->Set(1); }
    void Read(const char* label) { player->GetGlobalNode()->GetLong((std::string("labels/") + label).c_str())->Set(5); }

    kest_test::TempDir dir;
    std::optional<KestGameSetup> game;
    HookedApp* app = nullptr;
    IKScPlayer* player = nullptr;
};

// A replay on a script of its own: the scene "ev" shows one page, goes on into "ev2" (so that
// "ev2" is read during a replay of "ev") and returns; "ev2" alone shows its page and returns.
// Scene 2's picture 99 has no thumbnail.
class GalleryReplayTest : public GalleryTest {
protected:
    void SetUp() override {
        game_test::MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        kest_test::WriteFile(game_test::GameDir(dir) / "data/scenario/q47.csv",
                             "%line%,%seq%,%music%,%voice%,%bg%,%truename%,%name%,%text%\r\n"
                             "1,@q47_start,,,,,,\r\n2,,,,1,,,(start)\r\n3,$exit,,,,,,\r\n"
                             "4,@ev,,,,,,\r\n5,,,,2,,,(scene)\r\n6,$go ev2,,,,,,\r\n"
                             "7,@ev2,,,,,,\r\n8,,,,1,,,(more)\r\n9,$event_return,,,,,,\r\n");
        kest_test::WriteFile(game_test::GameDir(dir) / "data/scenario/_event.csv",
                             "%no%,%label%,%cg%,%comment%\r\n1,ev,20,\r\n2,ev2,99,\r\n");
        StartGame();
    }
};

// The screen's cross fades as the scene fader runs them: one span per transition, from the
// first frame that blends to the first that no longer does, in virtual milliseconds.
struct FadeLog {
    struct Span {
        uint32_t start = 0;
        uint32_t length = 0;
    };
    // Called once per frame.
    void Sample(uint32_t ms) {
        IKSceneFader* fader = KestGetSceneFader();
        const bool fading = fader != nullptr && fader->IsRunning() && !fader->IsStarted();
        if (fading && !open) {
            open = true;
            spans.push_back({ms, 0});
        } else if (!fading && open) {
            open = false;
            spans.back().length = ms - spans.back().start;
        }
    }
    std::vector<uint32_t> Lengths() const {
        std::vector<uint32_t> out;
        for (const Span& s : spans) out.push_back(s.length);
        return out;
    }
    std::vector<Span> spans;
    bool open = false;
};

// Timed input for a frame hook: each event is injected in the first frame at or after its
// time (in the hook's own milliseconds).
struct InputScript {
    void At(uint32_t ms, std::function<void()> event) {
        events.push_back({ms, std::move(event)});
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // A left click: the pointer there, the button down, up 50 ms later.
    void Click(uint32_t ms, int32_t x, int32_t y) {
        At(ms, [x, y] {
            kp::headless::InjectMouseMove(x, y);
            kp::headless::InjectButton(0, true);
        });
        At(ms + 50, [] { kp::headless::InjectButton(0, false); });
    }
    // A button (0 left, 1 right) or a key held for 50 ms.
    void Button(uint32_t ms, int32_t button) {
        At(ms, [button] { kp::headless::InjectButton(button, true); });
        At(ms + 50, [button] { kp::headless::InjectButton(button, false); });
    }
    void Key(uint32_t ms, uint32_t vk) {
        At(ms, [vk] { kp::headless::InjectKey(vk, true); });
        At(ms + 50, [vk] { kp::headless::InjectKey(vk, false); });
    }
    void Run(uint32_t ms) {
        while (next < events.size() && ms >= events[next].first) events[next++].second();
    }
    // Injects what is left (the releases after a loop that ended first).
    void Flush() { Run(UINT32_MAX); }
    std::vector<std::pair<uint32_t, std::function<void()>>> events;
    size_t next = 0;
};

// The virtual milliseconds since `start`.
inline uint32_t Since(uint32_t start) { return kp::headless::Now() - start; }

}  // namespace gallery_test
