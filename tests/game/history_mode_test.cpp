// The game's history mode on the game set-up (the demo folder, the real director, scene fader,
// stand manager and headless sound device, on the virtual clock), with history nodes made by
// hand and short fixture voices: where it opens, the keys and the history bar's keys, the ways
// it ends, the voice queue, screen replay and what closing leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/avg_director.h"
#include "game/font_sets.h"
#include "game/history_mode.h"
#include "game/ui_events.h"
#include "platform/headless.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "sprite/font.h"
#include "tests/game/game_fixture.h"
#include "tests/game/in_process_game.h"
#include "tests/sprite/text_fixture.h"
#include "tools/common/wave_writer.h"
#include "tests/game/root_jobs.h"

namespace {

using namespace game_test;

// The game's director, recording the text of every page it builds ("current" for the
// player's page).
class BuildRecordingDirector : public AvgDirector {
public:
    BuildRecordingDirector() : AvgDirector(false) {}
    // The entry is recorded before the base class builds, and the identity of the node is tested
    // before its text. So the player's own page gives "current" although SetUp gives it the text
    // "now", while a history page gives its own text, such as "e1". A null page, or one without a
    // text node, gives "?".
    uint32_t BuildPlanes(IKCDBNode* page) override {
        IKCDBDataString* text = page != nullptr ? page->FindString("text/text") : nullptr;
        built.push_back(page != nullptr && page == GetPlayer()->GetPageNode() ? "current"
                        : text != nullptr                                     ? text->Get()
                                                                              : "?");
        return AvgDirector::BuildPlanes(page);
    }
    // Grows in build order and is emptied only by the tests, so a test that compares the whole
    // list must clear it before each run.
    std::vector<std::string> built;
};

// The defaults put entries that name only a text and a voice on the same script line with the same
// background. Replay tests have to set both, because a new line is what tells one stage from the
// next.
struct Entry {
    std::string text;
    std::string voice;
    int32_t line = 1;
    int32_t bg = 1;
};

// Tests reach the mode in two ways. Run goes through the director's ShowHistory, with opening and
// closing included, while other tests construct a HistoyScreenJob themselves, which leaves out the
// director's part and lets them step frame by frame.
class HistoryModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeGameFolder(dir);
        // A fatal assertion inside a helper leaves only that helper, so SetUp has to test for it
        // here and after StartInProcess before using what they were to set up.
        if (HasFatalFailure()) return;
        // Two fixture voices of 300 ms.
        for (const char* name : {"a.wav", "b.wav"}) {
            // 44100 * 3 / 10 is 13230 samples, which at 44100 samples a second in one channel last
            // 300 ms. The voice test relies on this length for the gap between pieces.
            const kestwave::Bytes wave =
                kestwave::PcmWave16(kestwave::Sine(44100 * 3 / 10, 1, 44100, 440.0, 0.3), 1, 44100);
            kest_test::WriteFile(GameDir(dir) / "data/voice" / name, std::string(wave.begin(), wave.end()));
        }
        StartInProcess(game, dir, app, player);
        if (HasFatalFailure()) return;
        director = ref_ptr<BuildRecordingDirector>(new BuildRecordingDirector());
        director->Init(player);
        director->Start();
        IKFontMaker* maker = KestIfSingleton<IKFontMaker>::Get(IID_KestFontMakerInstance);
        for (const auto& set : {FONTSET_TextWindowStyles[0].text, FONTSET_TextWindowStyles[0].name}) {
            IKFont* font = nullptr;
            KestFontStyle style;
            if (SUCCEEDED(maker->GetFontSet(set, &font, &style)) && font != nullptr) {
                font->Release();
                text_test::BindAll(font, 24, 12, 24, 20);
            }
        }
        // The player's page gets background 2 and a text of its own, and its stage is built once,
        // so that the mode opens over a finished page.
        player->GetPageNode()->GetLong("plane/bg/no")->Set(2);
        player->GetPageNode()->GetString("text/text")->Set("now");
        director->BuildPlanes(player->GetPageNode());
        // Drops the "current" that the build above recorded; from here the list holds only what a
        // test causes.
        director->built.clear();
        // Keys count from 200 ms after the window became active.
        KestWaitTime(300);
        // Installed last, so nothing from the set-up is recorded. The prefix "history " is 8
        // characters long, hence substr(8): "history voice a.wav" is kept as "voice a.wav", with
        // the virtual time at which it came.
        AvgSetUiEventSink([this](const std::string& line) {
            if (line.rfind("history ", 0) == 0) events.push_back({kp::headless::Now(), line.substr(8)});
        });
    }
    // The sink and the frame hook capture the fixture, so they go before anything is taken down.
    // The null checks cover a SetUp that returned early, and the director is stopped and released
    // while the game it was initialised with still exists.
    void TearDown() override {
        AvgSetUiEventSink(nullptr);
        if (app != nullptr) app->onFrame = nullptr;
        if (director.get() != nullptr) {
            director->Stop();
            director->Term();
        }
        director.release();
        game.reset();
    }

    // Builds the node tree the mode reads: the count under "info", then one branch for each entry,
    // for example "history/1/text/voice". Index 0 is the newest entry, and higher indices go
    // further back.
    static ref_ptr<IKCDBNode> History(const std::vector<Entry>& entries) {
        ref_ptr<IKCDBNode> h = KestCreateCDBNode();
        h->GetLong("info/num")->Set(static_cast<int32_t>(entries.size()));
        h->GetLong("info/max")->Set(static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string at = "history/" + std::to_string(i) + "/";
            h->GetString((at + "text/name").c_str())->Set("N");
            h->GetString((at + "text/text").c_str())->Set(entries[i].text.c_str());
            h->GetString((at + "text/voice").c_str())->Set(entries[i].voice.c_str());
            h->GetLong((at + "exec_ptr/lineno").c_str())->Set(entries[i].line);
            h->GetLong((at + "plane/bg/no").c_str())->Set(entries[i].bg);
        }
        return h;
    }
    static std::vector<Entry> Plain(int32_t n) {
        std::vector<Entry> out;
        for (int32_t i = 0; i < n; ++i) out.push_back({"t" + std::to_string(i), "", 100 - i, 1 + i % 2});
        return out;
    }
    void SetGlobal(const char* key, const char* value) { player->GetGlobalNode()->GetString(key)->Set(value); }
    // A missing value reads as -1, which differs from both flag values, so a flag that was never
    // written fails an expectation of 0 as well as one of 1.
    int32_t Local(const std::string& key) {
        IKCDBDataLong* v = player->GetLocalNode()->FindLong(key.c_str());
        return v != nullptr ? v->Get() : -1;
    }
    // Sets the same flag a key of the history bar sets. The mode puts it back to 0 when it takes
    // the key, so a test can set it again for the next press.
    void SetInput(const std::string& name) { player->GetLocalNode()->GetLong(("/system/history/input/" + name).c_str())->Set(1); }
    KestRootJob* Root() { return game_test::RootJob(); }
    template <class T>
    std::vector<T*> UnderRoot() {
        return game_test::JobsUnderRoot<T>();
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) KestRunFrame();
    }
    // Runs the mode; step runs before each frame with the screen job (once it exists) and the
    // milliseconds since the mode began. Ends by "stop" after 20 s at the latest.
    void Run(const ref_ptr<IKCDBNode>& history, std::function<void(HistoyScreenJob*, int32_t)> step) {
        // ShowHistory does not return until the mode has closed, so a test can act only from the
        // frame hook. The hook is installed before the call and removed straight after it, because
        // it holds a step that refers to the test's local variables.
        const uint32_t start = kp::headless::Now();
        // Lets a later run in the same test use the same times again with At.
        fired.clear();
        app->onFrame = [this, step, start]() {
            const std::vector<HistoyScreenJob*> jobs = UnderRoot<HistoyScreenJob>();
            HistoyScreenJob* job = jobs.empty() ? nullptr : jobs[0];
            const int32_t ms = static_cast<int32_t>(kp::headless::Now() - start);
            if (job != nullptr && step) step(job, ms);
            if (ms >= 20000) SetInput("stop");
        };
        EXPECT_EQ(director->ShowHistory(history.get(), 0), 0);
        app->onFrame = nullptr;
    }
    // True once, at the first frame from `when` ms into the mode.
    bool At(int32_t ms, int32_t when) {
        if (ms < when || fired.count(when) != 0) return false;
        fired.insert(when);
        return true;
    }
    // Matches at the start of the line only and keeps the order of arrival, so the result can be
    // compared with a whole expected sequence.
    std::vector<std::string> EventLines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& [ms, line] : events) {
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }

    // Declared before the game, so it is destroyed after it, and the folder outlasts the game that
    // runs from it.
    kest_test::TempDir dir;
    std::optional<KestGameSetup> game;
    HookedApp* app = nullptr;
    IKScPlayer* player = nullptr;
    ref_ptr<BuildRecordingDirector> director;
    std::vector<std::pair<uint32_t, std::string>> events;
    std::set<int32_t> fired;
};

// Empty pieces are kept, so there is always one piece more than there are separators: "a||b" gives
// three. Null counts as an empty string and gives one empty piece.
TEST(HistoryVoiceSplit, PiecesAtEveryBarOfACharacterStart) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a.wav|b.wav", {"a.wav", "b.wav"}},
        {"", {""}},
        {"a.wav", {"a.wav"}},
        {"a||b", {"a", "", "b"}},
        {"|a|", {"", "a", ""}},
        {"\x83\x7C.wav|b", {"\x83\x7C.wav", "b"}},  // a trail byte 0x7C is no separator
    };
    for (const auto& c : cases) EXPECT_EQ(AvgSplitHistoryVoices(c.text), c.pieces) << c.text;
    EXPECT_EQ(AvgSplitHistoryVoices(nullptr), std::vector<std::string>{""});
}

// The opening index is 1, or the last entry when there are fewer than two: -1 for none, 0 for one,
// 1 for two or five. The job is never added to the root and no frame runs, so index, flags and
// events all come from its constructor.
TEST_F(HistoryModeTest, OpensOnThePageBeforeTheCurrentOneWithNextOffAndPrevOn) {
    const struct {
        int32_t count, index, voice;
    } cases[] = {{0, -1, 0}, {1, 0, 0}, {2, 1, 1}, {5, 1, 1}};
    for (const auto& c : cases) {
        std::vector<Entry> entries = Plain(c.count);
        if (c.count >= 2) entries[1].voice = "a.wav";
        // Both flags start at the opposite of the expected value, so the test fails if the
        // constructor leaves either one alone.
        player->GetLocalNode()->GetLong("/system/history/enable/next")->Set(1);
        player->GetLocalNode()->GetLong("/system/history/enable/prev")->Set(0);
        ref_ptr<HistoyScreenJob> job(new HistoyScreenJob(player, History(entries).get(), director.get()));
        EXPECT_EQ(job->GetIndex(), c.index) << c.count;
        EXPECT_EQ(job->GetCurrentPage() != nullptr, c.count > 0) << c.count;
        EXPECT_EQ(Local("/system/history/enable/next"), 0) << c.count;
        EXPECT_EQ(Local("/system/history/enable/prev"), 1) << c.count;
        EXPECT_EQ(Local("/system/history/enable/voice"), c.voice) << c.count;
    }
    // The events of the play tool: the opening, then the entry shown (none for no entry).
    EXPECT_EQ(EventLines("open"), (std::vector<std::string>{"open 0 at -1", "open 1 at 0", "open 2 at 1", "open 5 at 1"}));
    EXPECT_EQ(EventLines("show"), (std::vector<std::string>{"show 0 line 100", "show 1 line 99", "show 1 line 99"}));
}

// One job lives through the whole table, so each row starts at the index the row before it left,
// the first at 1. Up, left, prior and the bar's "prev" raise the index; down, right, next and the
// bar's "next" lower it. The "next" flag is 0 only at index 0 and "prev" only at index 4, the last
// of five.
TEST_F(HistoryModeTest, KeysAndBarKeysMoveWithinTheBounds) {
    ref_ptr<HistoyScreenJob> job(new HistoyScreenJob(player, History(Plain(5)).get(), director.get()));
    Root()->AddChild(job.get(), 900);
    Frames(2);
    const struct {
        const char* input;  // script lines, or "bar:<keys>" for the history bar's keys
        int32_t index, next, prev;
    } steps[] = {
        {"+0 key down down\n+40 key down up\n", 0, 0, 1},
        {"+0 key down down\n+40 key down up\n", 0, 0, 1},  // bound 0
        {"+0 key up down\n+40 key up up\n", 1, 1, 1},
        {"+0 key left down\n+40 key left up\n", 2, 1, 1},
        {"+0 key prior down\n+40 key prior up\n", 3, 1, 1},
        {"+0 key up down\n+40 key up up\n", 4, 1, 0},
        {"+0 key up down\n+40 key up up\n", 4, 1, 0},  // bound count - 1
        {"+0 key right down\n+40 key right up\n", 3, 1, 1},
        {"+0 key next down\n+40 key next up\n", 2, 1, 1},
        {"+0 key down down\n+40 key down up\n", 1, 1, 1},
        {"+0 key up down\n+0 key next down\n+40 key up up\n+40 key next up\n", 1, 1, 1},  // both: no move
        {"bar:prev", 2, 1, 1},
        {"bar:next", 1, 1, 1},
        {"bar:prev,next", 1, 1, 1},
        {"bar:next", 0, 0, 1},
        {"bar:next", 0, 0, 1},
    };
    for (const auto& s : steps) {
        const std::string input = s.input;
        if (input.rfind("bar:", 0) == 0) {
            // The row's text is searched for each name, so "bar:prev,next" sets both flags before
            // the same frame.
            for (const char* key : {"prev", "next"}) {
                if (input.find(key) != std::string::npos) SetInput(key);
            }
        } else {
            ASSERT_TRUE(kp::headless::LoadScriptText(input));
        }
        // These frames have to reach past the release at +40 ms, or the key would still be held
        // when the next row starts.
        Frames(6);
        EXPECT_EQ(job->GetIndex(), s.index) << s.input;
        EXPECT_EQ(Local("/system/history/enable/next"), s.next) << s.input;
        EXPECT_EQ(Local("/system/history/enable/prev"), s.prev) << s.input;
        EXPECT_EQ(Local("/system/history/input/prev"), 0) << "taken and reset";
        EXPECT_EQ(Local("/system/history/input/next"), 0) << "taken and reset";
    }
    EXPECT_FALSE(job->IsEnded());
    job->RemoveFromParent();
    Frames(1);
}

// Sixty entries leave room above the opening index, so the upper bound does not cut a step short
// during the two seconds the key is held.
TEST_F(HistoryModeTest, AKeyHeldOverASecondMovesTwoPerRepeat) {
    ref_ptr<HistoyScreenJob> job(new HistoyScreenJob(player, History(Plain(60)).get(), director.get()));
    Root()->AddChild(job.get(), 900);
    Frames(2);
    const uint32_t pressed = kp::headless::Now();
    ASSERT_TRUE(kp::headless::LoadScriptText("+0 key up down\n+2000 key up up\n"));
    std::vector<std::pair<uint32_t, int32_t>> moves;  // (ms since the press, step)
    // Runs 100 ms past the release. The index is compared around each single frame, so a
    // difference of 2 is one repeat that moved two entries, not two repeats added together.
    while (kp::headless::Now() - pressed < 2100) {
        const int32_t before = job->GetIndex();
        KestRunFrame();
        if (job->GetIndex() != before) moves.push_back({kp::headless::Now() - pressed, job->GetIndex() - before});
    }
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(moves[0].second, 1);
    bool two = false;
    for (const auto& [ms, step] : moves) {
        // Times between 1000 and 1100 ms are left unchecked, since the change from one entry to
        // two falls there and the time is read only after the frame.
        if (ms < 1000) {
            EXPECT_EQ(step, 1) << ms;
        } else if (ms > 1100) {
            EXPECT_EQ(step, 2) << ms;
        }
        two = two || step == 2;
    }
    // The loop alone would also pass if no repeat came after 1100 ms; this demands that a double
    // step was seen.
    EXPECT_TRUE(two);
    job->RemoveFromParent();
    Frames(1);
}

// Each way is sent once, at 1500 ms, and the job must report its end less than 100 ms into the
// window that follows. The first frame with IsEnded is kept, as the job is still seen on later
// frames while the mode closes.
TEST_F(HistoryModeTest, EndsOnEscapeTheRightButtonAndStop) {
    const char* const ways[] = {"+0 key escape down\n+40 key escape up\n",
                                "+0 move 400 300\n+20 button right down\n+60 button right up\n", "stop"};
    for (const char* way : ways) {
        int32_t endedAt = -1;
        bool sent = false;
        Run(History(Plain(3)), [&](HistoyScreenJob* job, int32_t ms) {
            if (ms >= 1500 && !sent) {
                sent = true;
                if (std::string(way) == "stop") {
                    SetInput("stop");
                } else {
                    ASSERT_TRUE(kp::headless::LoadScriptText(way));
                }
            }
            if (job->IsEnded() && endedAt < 0) endedAt = ms;
        });
        EXPECT_GE(endedAt, 1500) << way;
        EXPECT_LT(endedAt, 1600) << way;
        EXPECT_EQ(Local("/system/history/input/stop"), 0) << way;
    }
    // An empty history opens on nothing and closes as usual.
    events.clear();
    // Starts at 0 rather than -1, so the expectation holds only if the step ran and read the index
    // from the job.
    int32_t index = 0;
    Run(History({}), [&](HistoyScreenJob* job, int32_t f) {
        if (At(f, 1000)) {
            ASSERT_TRUE(kp::headless::LoadScriptText("+0 key down down\n+40 key down up\n"));
        }
        if (At(f, 1200)) SetInput("prev");
        if (At(f, 1400)) SetInput("next");
        if (At(f, 1600)) SetInput("stop");
        index = job->GetIndex();
    });
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(EventLines("show").empty());
}

// The voiced entry is at index 1, where the mode opens, and it stays shown for the whole run. Its
// list also holds a file that does not exist and an empty last piece; neither gives a "voice"
// event or holds up the queue.
TEST_F(HistoryModeTest, VoicePiecesPlayInTurnAndPlayRestartsThem) {
    const struct {
        const char* setting;
        std::vector<std::string> voices;  // the pieces that started, in order
    } cases[] = {
        // a, then b once a has ended; "play" during b starts a again, then b.
        {"enable", {"voice a.wav", "voice b.wav", "voice a.wav", "voice b.wav"}},
        // Nothing on showing the entry; "play" starts a, then b.
        {"disable", {"voice a.wav", "voice b.wav"}},
    };
    for (const auto& c : cases) {
        SetGlobal("config/history/voice_auto_replay", c.setting);
        events.clear();
        bool played = false;
        Run(History({{"t0", ""}, {"t1", "a.wav|b.wav|missing.wav|"}, {"t2", ""}}), [&](HistoyScreenJob* job, int32_t f) {
            const std::vector<std::string> started = EventLines("voice");
            // The size limit picks the first b: the list is then a, b, and "play" makes it a, b,
            // a, b. With "disable" nothing has started by itself, so "play" is sent at 1000 ms
            // instead.
            const bool duringB = !started.empty() && started.back() == "voice b.wav" && started.size() < 3;
            if (!played && (duringB || (std::string(c.setting) != "enable" && At(f, 1000)))) {
                SetInput("play");
                played = true;
            }
            if (At(f, 4000)) SetInput("stop");
            EXPECT_EQ(Local("/system/history/enable/voice"), 1);
            (void)job;
        });
        EXPECT_EQ(EventLines("voice"), c.voices) << c.setting;
        // Each piece waits for the one before (300 ms each).
        std::vector<uint32_t> times;
        for (const auto& [ms, line] : events) {
            if (line.rfind("voice", 0) == 0) times.push_back(ms);
        }
        for (size_t i = 1; i < times.size(); ++i) {
            // Only the gap before a b is measured. The second a is started by "play" in the middle
            // of b, so it may follow sooner than 300 ms. Both lists filter the same events in the
            // same order, so index i means the same event in each.
            if (EventLines("voice")[i] == "voice b.wav") {
                EXPECT_GE(times[i] - times[i - 1], 300u) << c.setting;
            }
        }
    }
    // The flag follows the shown entry.
    Run(History({{"t0", ""}, {"t1", ""}, {"t2", "a.wav"}}), [&](HistoyScreenJob* job, int32_t f) {
        if (At(f, 1000)) {
            EXPECT_EQ(Local("/system/history/enable/voice"), 0);
        }
        if (At(f, 1200)) SetInput("prev");
        if (At(f, 1500)) {
            EXPECT_EQ(job->GetIndex(), 2);
            EXPECT_EQ(Local("/system/history/enable/voice"), 1);
            SetInput("stop");
        }
    });
}

TEST_F(HistoryModeTest, ReplayRebuildsTheStageForEachNewEntryOnly) {
    // Entries 1 and 2 are two pages of one line with the same planes.
    const std::vector<Entry> entries = {{"e0", "", 10, 2}, {"e1", "", 9, 1}, {"e2", "", 9, 1}, {"e3", "", 8, 2}};
    const struct {
        const char* setting;
        std::vector<std::string> built;
    } cases[] = {
        {"enable", {"e1", "e3", "current"}},
        {"disable", {"current"}},
    };
    for (const auto& c : cases) {
        SetGlobal("config/history/screen_replay", c.setting);
        director->built.clear();
        std::vector<int32_t> shown;
        Run(History(entries), [&](HistoyScreenJob* job, int32_t f) {
            if (At(f, 1500)) SetInput("prev");
            if (At(f, 2500)) SetInput("prev");
            if (At(f, 3500)) SetInput("stop");
            // Only changes are noted, which shows that the moves happened under "disable" too,
            // where no stage is built for them.
            if (shown.empty() || shown.back() != job->GetIndex()) shown.push_back(job->GetIndex());
        });
        EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3})) << c.setting;
        EXPECT_EQ(director->built, c.built) << c.setting;
    }
}

TEST_F(HistoryModeTest, ClosingDuringAPageFadeCutsItShort) {
    SetGlobal("config/history/screen_replay", "enable");
    IKSceneFader* fader = KestGetSceneFader();
    ASSERT_NE(fader, nullptr);
    uint32_t stopAt = 0, backAt = 0;
    bool moved = false;
    Run(History(Plain(4)), [&](HistoyScreenJob* job, int32_t f) {
        if (At(f, 1500)) {
            SetInput("prev");
            moved = true;
        }
        // The first frame of the entry's fade: close.
        if (moved && stopAt == 0 && job->GetIndex() == 2 && fader->IsRunning() && director->built.size() == 2) {
            SetInput("stop");
            stopAt = kp::headless::Now();
        }
        // The job has order 900 while opening as well, so the return to it counts only once "stop"
        // was sent; it marks the start of the closing.
        if (stopAt != 0 && backAt == 0 && job->GetOrder() == 900) backAt = kp::headless::Now();
    });
    ASSERT_NE(stopAt, 0u);
    ASSERT_NE(backAt, 0u);
    EXPECT_LT(backAt - stopAt, 200u) << "the 300 ms fade did not run out";
}

// Compares the state in the middle of the mode with the state after it. The stand manager is
// compared by pointer, so closing must bring back the very object that was there before, not a new
// one like it.
TEST_F(HistoryModeTest, ClosingBringsBackThePageStageWindowsAndStands) {
    SetGlobal("config/history/screen_replay", "enable");
    KestStandMng* original = director->GetStandMng();
    ASSERT_NE(original, nullptr);
    std::vector<std::pair<int32_t, int32_t>> orders;  // (screen, veil), as they changed
    bool during = true;
    Run(History(Plain(3)), [&](HistoyScreenJob* job, int32_t f) {
        const std::vector<KestSpriteBg*> sprites = UnderRoot<KestSpriteBg>();
        // Stays -1 when no sprite has order 890. As pairs are added on change only, a frame
        // without the veil would add an extra pair and fail the expected sequence.
        int32_t veil = -1;
        for (KestSpriteBg* s : sprites) {
            if (s->GetOrder() == 890) veil = 890;
        }
        const std::pair<int32_t, int32_t> now{job->GetOrder(), veil};
        if (orders.empty() || orders.back() != now) orders.push_back(now);
        if (At(f, 2000)) {
            during = during && director->GetStandMng() != original && Local("/system/history/active") == 1 &&
                     !director->GetTextWindow()->IsVisible();
            SetInput("stop");
        }
    });
    EXPECT_TRUE(during);
    // The screen opens at 900, goes up to 10001 while the history is in use and returns to 900 to
    // close, with the veil at 890 below it throughout.
    EXPECT_EQ(orders, (std::vector<std::pair<int32_t, int32_t>>{{900, 890}, {10001, 890}, {900, 890}}));
    // Gives the ended job time to leave the root before the root is searched for it.
    Frames(2);
    EXPECT_TRUE(UnderRoot<HistoyScreenJob>().empty());
    EXPECT_EQ(director->built.back(), "current");
    EXPECT_EQ(director->GetStandMng(), original);
    EXPECT_TRUE(director->GetTextWindow()->IsVisible());
    EXPECT_TRUE(director->GetMenuWindow()->IsVisible());
    EXPECT_EQ(Local("/system/history/active"), 0);
    EXPECT_EQ(EventLines("close").size(), 1u);
}

}  // namespace
