// Whole minigame games in process: the game set-up on a demo game folder, headless (the real
// music and sound managers on the virtual sound device, the virtual clock), plus fixtures of
// the test's own: a short PCM song "music/fx.wav" with charts "score/fx_h.zbs" and
// "fx_e.zbs" under table row 150, the staff-roll pictures and row 5132 that mode 0 needs, and
// the title music that free play restarts. A hook runs after every frame of the application,
// and the game's event lines are collected.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/pattern_button.h"
#include "minigame/character.h"
#include "minigame/displays.h"
#include "minigame/events.h"
#include "minigame/free_play.h"
#include "minigame/key_check.h"
#include "minigame/result_numbers.h"
#include "minigame/snow_ball.h"
#include "minigame/staff_roll.h"
#include "platform/headless.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "tests/game/game_fixture.h"
#include "tests/game/in_process_game.h"
#include "tools/common/chart_writer.h"
#include "tools/common/demo_picture.h"
#include "tools/common/wave_writer.h"

namespace minigame_run_test {

// The application with a hook after each frame.
class HookApp : public AppClass {
public:
    std::function<void()> hook;
    HRESULT Step() override {
        const HRESULT result = AppClass::Step();
        if (hook) hook();
        return result;
    }
};

constexpr int kFixtureSong = 150;
constexpr int kFixtureSongMs = 2000;
constexpr int kNoNotesSong = 151;  // the same music with a chart of no notes

// The game objects in the root job as "<order> <kind>" with runs collapsed ("23 gate x6").
inline std::string RootLayout(KestRootJob* root) {
    std::vector<std::string> items;
    KestJobEnumHandle e = root->BeginEnum();
    for (KestJob* job = root->NextEnum(e); job != nullptr; job = root->NextEnum(e)) {
        const char* kind = dynamic_cast<ZB_KeyCheck*>(job)          ? "keys"
                           : dynamic_cast<ZB_Gate*>(job)            ? "gate"
                           : dynamic_cast<ZB_ComboBall*>(job)       ? "combo"
                           : dynamic_cast<ZB_Cutin*>(job)           ? "cutin"
                           : dynamic_cast<ZB_Score*>(job)           ? "score"
                           : dynamic_cast<ZB_ScoreNum*>(job)        ? "digits"
                           : dynamic_cast<ZBC_Main*>(job)           ? "dancer"
                           : dynamic_cast<ZB_StaffRoll_Text*>(job)  ? "staff"
                           : dynamic_cast<ZB_StaffRoll_Skip*>(job)  ? "skip"
                           : dynamic_cast<SnowBall*>(job)           ? "note"
                           : dynamic_cast<EndingNum*>(job)          ? "numbers"
                           : dynamic_cast<RankingNum*>(job)         ? "rank"
                           : dynamic_cast<ZB_SongSp*>(job)          ? "row"
                           : dynamic_cast<PatternButton*>(job)      ? "button"
                           : dynamic_cast<KestSpriteBg*>(job)       ? "picture"
                                                                    : nullptr;
        if (kind != nullptr) items.push_back(std::to_string(job->GetOrder()) + " " + kind);
    }
    root->EndEnum(e);
    std::string out;
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        while (j < items.size() && items[j] == items[i]) ++j;
        if (!out.empty()) out += "|";
        out += items[i] + (j - i > 1 ? " x" + std::to_string(j - i) : "");
        i = j;
    }
    return out;
}

template <class T>
std::vector<T*> RootChildren(KestRootJob* root) {
    std::vector<T*> out;
    KestJobEnumHandle e = root->BeginEnum();
    for (KestJob* job = root->NextEnum(e); job != nullptr; job = root->NextEnum(e)) {
        if (T* t = dynamic_cast<T*>(job)) out.push_back(t);
    }
    root->EndEnum(e);
    return out;
}

// The cell a picture sprite shows, for pictures of cells `width` wide.
inline int Cell(KestSpriteBg* s, int width) {
    RECT r{};
    s->GetSourceRect(&r);
    return r.left / width;
}

class MinigameRun : public ::testing::Test {
protected:
    void SetUp() override {
        game_test::MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        const std::filesystem::path data = game_test::GameDir(dir) / "data";
        const kestwave::Bytes song = kestwave::PcmWave16(
            kestwave::Sine(44100 * kFixtureSongMs / 1000, 2, 44100, 440.0, 3000.0), 2, 44100);
        kest_test::WriteFile(data / "music" / "fx.wav", std::string(song.begin(), song.end()));
        kest_test::WriteFile(data / "music" / "dravin_song_short_offvocal.wav", std::string(song.begin(), song.end()));
        Chart("fx_h.zbs", {{1000, 0}, {1500, 1}});
        Chart("fx_e.zbs", {{1200, 2}});
        Chart("none_h.zbs", {});
        StaffRollPictures();

        game_test::StartInProcess(game, dir, app, player);
        if (HasFatalFailure()) return;
        root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
        Song(kFixtureSong, "fx.wav", "fx");
        Song(kNoNotesSong, "fx.wav", "none");
        player->GetTableNode()->GetString("bg/5132/filename")->Set("bg/zb_story.pgx");
        ZbSetEventSink([this](const std::string& line) { events.push_back(line); });
    }
    void TearDown() override {
        ZbSetEventSink(nullptr);
        if (app != nullptr) app->hook = nullptr;
        game.reset();
    }

    void Chart(const std::string& name, const std::vector<KestChartRecord>& records) {
        const std::vector<uint8_t> zbs = KestWriteChart(records);
        kest_test::WriteFile(game_test::GameDir(dir) / "data" / "score" / name, std::string(zbs.begin(), zbs.end()));
    }
    void StaffRollPictures() {
        std::optional<KestInterfaceMng> local;
        if (KestGetInterfaceMng() == nullptr) local.emplace();
        std::vector<std::pair<std::string, KestDemoPicture>> pictures;
        KestDemoPicture text(800, 1400, 0xFF000000);
        text.Add({"%bg", 0, 0, 0, 800, 1400});
        pictures.emplace_back("parts/staffroll/text.pgx", text);
        pictures.emplace_back("parts/staffroll/skip.pgx", KestDemoPicture(120, 30, 0xFFFFFFFF));
        std::vector<KestDemoFile> files;
        std::string error;
        ASSERT_TRUE(KestDemoEncodePictures(pictures, files, error)) << error;
        for (const KestDemoFile& f : files) {
            kest_test::WriteFile(game_test::GameDir(dir) / "data" / "pic" / f.name, std::string(f.bytes.begin(), f.bytes.end()));
        }
    }
    // A table row "music/<n>/" with its strings.
    void Song(int n, const char* file, const char* score, const char* title = nullptr) {
        IKCDBNode* table = player->GetTableNode();
        const std::string at = "music/" + std::to_string(n) + "/";
        if (file) table->GetString((at + "filename").c_str())->Set(file);
        if (score) table->GetString((at + "score").c_str())->Set(score);
        if (title) table->GetString((at + "title").c_str())->Set(title);
        if (!file && !score && !title) table->CreateNode(at.c_str());
    }
    // Input script lines at ms after now (added to the lines still waiting).
    void Script(const std::vector<std::pair<int, std::string>>& lines) {
        std::string text;
        for (const auto& [ms, line] : lines) text += std::to_string(ms) + " " + line + "\n";
        ASSERT_TRUE(kp::headless::LoadScriptText(text));
    }
    // Space pressed every 400 ms from `from` ms on for `span` ms: answers every wait for a press
    // without touching the lanes, Esc or the stock key.
    void PressesFrom(int from, int span = 30000) {
        std::vector<std::pair<int, std::string>> lines;
        for (int t = from; t < from + span; t += 400) {
            lines.emplace_back(t, "key 32 down");
            lines.emplace_back(t + 50, "key 32 up");
        }
        Script(lines);
    }
    bool Saw(const std::string& line) const { return std::find(events.begin(), events.end(), line) != events.end(); }
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
    ZB_Score* Score() {
        auto s = RootChildren<ZB_Score>(root);
        return s.empty() ? nullptr : s.front();
    }

    kest_test::TempDir dir;
    std::optional<KestGameSetup> game;
    HookApp* app = nullptr;
    IKScPlayer* player = nullptr;
    KestRootJob* root = nullptr;
    std::vector<std::string> events;
};

}  // namespace minigame_run_test
