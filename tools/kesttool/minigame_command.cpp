// kesttool minigame play <game folder> <out-folder>
//                        (--mode 0|1|2 --song N [--bg B] [--easy] [--option 0|1] | --freeplay)
//                        [--script <input script>] [--frames-every N] [--keep-saves]
//
// Plays one game of the minigame (or free play, with --freeplay) headless on the game's own
// set-up (KestGameSetup: the application, its init step, the player), whatever KEST_PLATFORM
// says; input comes from the script alone (the platform's grammar, engine milliseconds since
// the start; KEST_SCRIPT is not read). The game is called as its callers call it: modes 0 and
// 2 load the minigame settings from game.ini first; the background defaults to the caller's
// (5132 in mode 0, 5131 in mode 1; mode 2 needs --bg); the hard chart unless --easy; option 1
// unless --option 0.
//
// Writes the out-folder's events.txt, one line per event of the game in the tools' event
// grammar "<ms> <keyword> <args...>" (virtual ms; the keywords are the minigame's, see
// minigame/events.h), and with --frames-every N (from 1) every N-th presented frame as
// frame-000030.png, ..., counted as `scenario play` counts them. Prints the game's result line
// ("result best <b> better <b> poor <p> combo <c> score <s>", or "zb_result <g> voice <file>"
// in mode 2; one per game in free play), then "ended", or "closed at <ms> ms" when the script
// closed the window (after "stopped waiting: nothing happened for 60000 ms" when the run closed
// it itself: no script line left, no event of the game and no song playing for 60 s, so that a
// song plays to its result however long it is, preview.h); saves the global
// data (the ranking) and exits 0. The run works on a copy of the folder's saves, global data
// and "game.ini"; --keep-saves keeps what it wrote in the folder. A game whose song has no chart
// in the tables, or whose chart cannot be opened, is refused before it runs (a line names the
// song, no result line, status 1); so is a folder that is not a game. A run that showed error
// boxes ends with "kesttool: the run showed <n> error box(es)" and status 1; wrong words answer 2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "game/app_class.h"
#include "data/stream.h"
#include "data/stream_mng.h"
#include "game/screen_fade.h"
#include "minigame/events.h"
#include "minigame/free_play.h"
#include "minigame/minigame.h"
#include "minigame/minigame_run.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "platform/present.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/event_log.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/scenario_trace.h"

namespace {

struct Options {
    int32_t mode = -1;
    int32_t song = -1;
    int32_t bg = -1;
    bool easy = false;
    int32_t option = 1;
    bool freePlay = false;
    uint32_t framesEvery = 0;
    std::string out;
};

std::string Numbered(uint32_t n) {
    std::string number = std::to_string(n);
    if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
    return "frame-" + number + ".png";
}

// The game's application, capturing every N-th presented frame after each of its frames.
class MinigamePlayApp : public kesttool::PreviewApp {
public:
    // No logo: the script's times and the frames' numbers count from the set-up's end.
    void ShowLogo() override { AvgFreezeScreen(); }

    std::string out;
    uint32_t framesEvery = 0;
    bool closed = false;
    uint32_t closedAt = 0;

    HRESULT Step() override {
        const uint32_t before = kp::headless::PresentCount();
        try {
            const HRESULT result = kesttool::PreviewApp::Step();
            AfterFrame(before);
            return result;
        } catch (KestAppQuitException&) {
            AfterFrame(before);
            throw;
        }
    }

    HRESULT RequestQuit(int32_t code) override {
        if (!closed) {
            closed = true;
            closedAt = kp::headless::Now();
        }
        return AppClass::RequestQuit(code);
    }

private:
    void AfterFrame(uint32_t before) {
        if (framesEvery == 0) return;
        for (uint32_t n = before + 1, presents = kp::headless::PresentCount(); n <= presents; ++n) {
            if (n % framesEvery != 0) continue;
            const std::string path = (std::filesystem::path(out) / Numbered(n)).string();
            if (!kp::CaptureFrame(nullptr, path)) kesttool::Warn(kesttool::CannotWrite(path));
        }
    }
};

int Usage() { return kesttool::UsageError("minigame"); }

int Play(const kesttool::Args& words) {
    kesttool::Args a = words;
    kesttool::TakeKeepSaves(a);
    if (a.size() < 3) return Usage();
    Options o;
    std::string script;
    for (size_t i = 3; i < a.size(); ++i) {
        const std::string& flag = a[i];
        auto value = [&](int32_t& v) { return i + 1 < a.size() && kesttool::ParseI32(a[++i], v); };
        if (flag == "--mode") {
            if (!value(o.mode) || o.mode < 0 || o.mode > 2) return kesttool::Misuse("--mode takes 0, 1 or 2");
        } else if (flag == "--song") {
            // A negative number would read as no --song, or no --bg (the caller's default).
            if (!value(o.song) || o.song < 0) return kesttool::Misuse("--song takes a song number from 0");
        } else if (flag == "--bg") {
            if (!value(o.bg) || o.bg < 0) return kesttool::Misuse("--bg takes a background number from 0");
        } else if (flag == "--option") {
            if (!value(o.option) || o.option < 0 || o.option > 1) return kesttool::Misuse("--option takes 0 or 1");
        } else if (flag == "--easy") {
            o.easy = true;
        } else if (flag == "--freeplay") {
            o.freePlay = true;
        } else if (flag == "--frames-every" && i + 1 < a.size()) {
            if (!kesttool::ParseU32(a[++i], o.framesEvery) || o.framesEvery == 0)
                return kesttool::Misuse("--frames-every takes a whole number from 1: " + a[i]);
        } else if (flag == "--script" && i + 1 < a.size()) {
            if (!kesttool::ReadScriptFile(a[++i], script)) return kesttool::Fail(kesttool::CannotRead(a[i]));
        } else {
            return Usage();
        }
    }
    if (o.freePlay == (o.mode >= 0)) return kesttool::Misuse("give either --mode with --song, or --freeplay");
    if (!o.freePlay) {
        if (o.song < 0) return kesttool::Misuse("--mode needs --song");
        if (o.bg < 0) {
            if (o.mode == 2) return kesttool::Misuse("mode 2 needs --bg");
            o.bg = o.mode == 0 ? 5132 : 5131;
        }
    }
    namespace fs = std::filesystem;
    if (const int status = kesttool::MakeOutputFolder(a[2])) return status;
    std::error_code ec;
    const fs::path out = fs::absolute(a[2], ec);
    if (ec) return kesttool::Fail("cannot make " + a[2] + " (" + ec.message() + ")");

    if (!kesttool::UseHeadless()) return kesttool::Fail("minigame play runs on the headless platform only");
    std::string folder;
    if (const int status = kesttool::EnterScenarioFolder(a[1], folder)) return status;
    kesttool::IdleEnd idle;
    if (!kp::headless::LoadScriptText(script)) kesttool::Warn("lines of the script were skipped");

    KestGameSetup game(folder, [] { return new MinigamePlayApp(); });
    // A game that cannot play its chart is refused before it runs, so that no result is printed
    // for it (free play checks each chart as its song is chosen, after the run below).
    kesttool::GameRunStart start;
    if (!o.freePlay) {
        start.beforeRun = [&o]() -> std::optional<int> {
            IKScPlayer* player = AvgGetScPlayer();
            if (player == nullptr) return std::nullopt;
            std::string musicFile, chartFile;
            if (!ZbSongFiles(player->GetTableNode(), o.song, !o.easy, musicFile, chartFile)) {
                return kesttool::Fail("song " + std::to_string(o.song) + " has no chart: the game's music table has no entry naming one");
            }
            if (chartFile.empty()) return kesttool::Fail("song " + std::to_string(o.song) + " has no chart: its %score% cell is empty");
            if (KestOpenStream(chartFile.c_str()).get() == nullptr) {
                return kesttool::Fail("the chart of song " + std::to_string(o.song) + " cannot be opened: " + chartFile);
            }
            return std::nullopt;
        };
    }
    if (const auto ended = kesttool::StartGameRun(game, start)) return *ended;
    auto* app = static_cast<MinigamePlayApp*>(game.App());
    IKScPlayer* player = AvgGetScPlayer();
    if (game.InitResult() < 0 || player == nullptr) return kesttool::Fail("the game's scenario player did not start in " + folder);
    app->out = out.string();
    app->framesEvery = o.framesEvery;
    idle.Start();

    kesttool::EventLog events;
    if (!events.Open((out / "events.txt").string())) return 1;
    std::string missingSong;  // the song number of an "end missing song <n>" line
    ZbSetEventSink([&events, &missingSong, &idle](const std::string& line) {
        idle.Touch();
        events.Add(kp::headless::Now(), line);
        constexpr char kMissing[] = "end missing song ";
        if (line.rfind(kMissing, 0) == 0) missingSong = line.substr(sizeof kMissing - 1);
        if (line.rfind("result ", 0) == 0 || line.rfind("zb_result ", 0) == 0) {
            std::printf("%s\n", line.c_str());
            kesttool::FlushPrinted();
        }
    });
    // The logo left the screen frozen: the game's own freeze starts from a shown frame.
    KestSkipFade();
    try {
        if (o.freePlay) {
            AvgRunFreePlay();
        } else {
            if (o.mode != 1) AvgLoadMinigameSettings();
            AvgRunMinigame(o.mode, o.song, o.bg, !o.easy, o.option != 0, 0);
        }
        std::printf("ended\n");
    } catch (KestAppQuitException&) {
        if (idle.Reached()) std::printf("%s\n", kesttool::IdleEnd::Line().c_str());
        if (!idle.GaveUp()) std::printf("closed at %u ms\n", app->closedAt);
    }
    ZbSetEventSink(nullptr);
    const bool written = events.Close();
    if (FAILED(player->SaveGlobalData())) kesttool::Warn("the global data was not saved");
    if (const int failed = kesttool::FlushOutput()) return failed;
    if (idle.GaveUp()) return kesttool::Fail(kesttool::IdleEnd::GaveUpLine());
    // The game itself goes on without notes (a box, an event line); a run meant to play a chart
    // has failed.
    if (!missingSong.empty()) {
        return kesttool::Fail("song " + missingSong + " has no chart: the game's music table has no entry naming one");
    }
    for (const auto& box : kp::headless::MessageBoxes()) {
        if (box.text != kp::Lit("楽譜ファイルが開けません。")) continue;
        return kesttool::Fail(o.freePlay ? std::string("a chart of free play cannot be opened")
                                         : "the chart of song " + std::to_string(o.song) + " cannot be opened");
    }
    return written ? 0 : 1;
}

int RunMinigame(const kesttool::Args& a) {
    if (a.empty() || a[0] != "play") return Usage();
    // A run that showed error boxes (a picture or sound the game could not open) ends with the
    // count line and status 1, as the scenario runs do.
    const size_t before = kesttool::ErrorBoxCount();
    return kesttool::StatusAfterErrorBoxes(Play(a), before);
}

}  // namespace

KESTTOOL_COMMAND("minigame",
                 "minigame play <game folder> <out-folder> (--mode 0|1|2 --song N [--bg B] [--easy] [--option 0|1] | "
                 "--freeplay) [--script <file>] [--frames-every N] [--keep-saves]",
                 "Plays one game of the minigame, or free play, headless on a game folder and prints its result.",
                 "minigame play demo out --mode 1 --song 101 --script keys.txt",
                 RunMinigame);
