// The engine's backlog screen on the real director: the scroll curve, the entries loaded per
// frame, where entry sprites sit, the keys, buttons, slider and clicks that move the selection
// (always inside the loaded entries), the four ways to close it, the play button, screen
// replay, the windows and the stage after it closes, and the edges (an empty backlog, a long
// entry, a base picture without a layer).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/pcm_device_impl.h"
#include "core/app.h"
#include "director/history_text_job.h"
#include "director/stand_mng.h"
#include "tests/director/screen_fixture.h"
#include "tools/common/plain_menu_window.h"
#include "tools/common/wave_writer.h"

namespace {

using namespace director_test;
using picture_test::Described;
using picture_test::Description;

constexpr uint32_t kClose = 0x10000020;

TEST(HistoryScrollTest, QuadraticEaseOutInSinglePrecisionTruncated) {
    const struct {
        int32_t start, target, elapsed, position;
    } cases[] = {
        {0, 1000, 200, 750},     // e = 0.75 at 200 ms
        {0, -1000, 200, -750},
        {-40, -1000, 100, -460},
        {-104, -2000, 16, -252},  // -252.65: toward zero
        {30, -5000, 399, -4999},  // -4999.97: toward zero
        {0, -1000, 0, 0},
        {0, -1000, -5, 0},
        {0, -1000, 400, -1000},
        {-7, -7, 100, -7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KestHistoryScrollPosition(c.start, c.target, c.elapsed), c.position) << c.elapsed;
    }
}

// Per frame of the screen: what it showed after its last frame.
struct Seen {
    int32_t loaded, selected, position, start, target, elapsed;
    bool settled;
};

class HistoryTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        input->AddKey(kClose, 0x1B);
        PassStartGate();
        StartWithWindow();
        CachePictures();
        backlog = Backlog(30);
        player->page->GetLong("plane/bg/no")->Set(5);
    }

    // Base 800 x 600: text area (50, 50)-(650, 550), buttons of 40 x 40 at their layers, the
    // slider's track (710, 100)-(730, 480).
    // without: a layer left out of the base's description.
    void CachePictures(const std::string& without = "") {
        Description base;
        const struct {
            const char* layer;
            std::initializer_list<int32_t> rect;
        } layers[] = {
            {"%text", {50, 50, 650, 550}},     {"%up", {700, 50, 740, 90}},
            {"%down", {700, 500, 740, 540}},   {"%exit", {700, 550, 740, 590}},
            {"%play", {700, 300, 740, 340}},   {"%pick_up", {710, 100, 730, 120}},
            {"%pick_down", {710, 460, 730, 480}},
        };
        for (const auto& l : layers) {
            if (without != l.layer) base.Longs((std::string("LayerInfo/") + l.layer + "/0/rect").c_str(), l.rect);
        }
        Cache("pic/parts/history/history_base.pgx", Described(800, 600, base));
        for (const char* name : {"up", "down", "exit", "play"}) {
            Description cells;
            cells.Cells(6, 40, 40);
            Cache(std::string("pic/parts/history/history_btn_") + name + ".pgx", Described(240, 40, cells));
        }
        Description thumb;
        thumb.Cells(4, 20, 20);
        Cache("pic/parts/history/history_slider_pick.pgx", Described(80, 20, thumb));
        Description select;
        select.Cells(1, 30, 30).Longs("LayerInfo/%zoom/0/rect", {10, 10, 20, 20});
        Cache("pic/parts/history/history_select.pgx", Described(30, 30, select));
    }

    static ref_ptr<IKCDBNode> Backlog(int32_t n) {
        ref_ptr<IKCDBNode> b = KestCreateCDBNode();
        b->GetLong("info/max")->Set(n);
        b->GetLong("info/num")->Set(n);
        for (int32_t i = 0; i < n; ++i) {
            const std::string at = "history/" + std::to_string(i) + "/";
            b->GetString((at + "text/name").c_str())->Set(("N" + std::to_string(i)).c_str());
            b->GetString((at + "text/text").c_str())->Set(("text " + std::to_string(i)).c_str());
            b->GetLong((at + "plane/bg/no").c_str())->Set(1);
        }
        return b;
    }

    // Runs the screen; step is called before every frame while the screen exists, with the
    // number of frames it has run. Fails (by a quit) when it is still open after 1200 frames.
    void Open(std::function<void(HisotryTextJob*, int32_t)> step = nullptr) {
        seen.clear();
        int32_t frames = 0;
        app->onFrame = [this, step, &frames](int32_t) {
            HisotryTextJob* job = FindUnderRoot<HisotryTextJob>();
            if (job == nullptr) return;
            if (job->GetLoadedCount() > 0) {
                seen.push_back(Seen{job->GetLoadedCount(), job->GetSelected(), job->GetScrollPosition(),
                                    job->GetScrollStart(), job->GetScrollTarget(), job->GetScrollElapsed(),
                                    job->IsSettled()});
            }
            this->job = job;
            h = job->GetEntryHeight();
            if (step) step(job, frames);
            if (++frames > 1200) throw KestAppQuitException();
        };
        EXPECT_EQ(director->ShowHistory(backlog.get(), 0), 0);
        app->onFrame = nullptr;
        Frame();
    }
    // Closes with Esc at frame n of the screen.
    static std::function<void(HisotryTextJob*, int32_t)> CloseAt(int32_t n, HistoryTest* t) {
        return [n, t](HisotryTextJob*, int32_t f) {
            if (f == n) t->Script("+0 key escape down\n+40 key escape up\n");
        };
    }
    bool Called(const std::string& prefix) const {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    ref_ptr<IKCDBNode> backlog;
    std::vector<Seen> seen;
    HisotryTextJob* job = nullptr;  // valid only inside the steps
    int32_t h = 0;
};

TEST_F(HistoryTest, OpensOnTheNewestEntryAndLoadsThreeEntriesAFrame) {
    std::vector<std::string> placed;
    Open([&](HisotryTextJob* j, int32_t f) {
        if (f != 40) return;
        // Settled on entry 0: every shown sprite sits where the list puts it.
        const int32_t centre = 300;
        for (const HistoryEntry& e : j->GetEntries()) {
            if (!e.sprite) continue;
            const int32_t y = centre + e.height / 2 + e.top - e.sprite->GetSize()[1] / 2 - j->GetScrollPosition();
            if (static_cast<int32_t>(e.sprite->GetPosition()[1]) != y || e.sprite->GetPosition()[0] != 50.0f) {
                placed.push_back(std::to_string(e.index));
            }
        }
        EXPECT_TRUE(j->GetEntries()[0].sprite);
        Script("+0 key escape down\n+40 key escape up\n");
    });
    ASSERT_GT(h, 0);
    EXPECT_TRUE(placed.empty());
    std::vector<int32_t> loaded;
    for (const Seen& s : seen) {
        if (loaded.empty() || loaded.back() != s.loaded) loaded.push_back(s.loaded);
        EXPECT_EQ(s.selected, 0);
    }
    EXPECT_EQ(loaded, (std::vector<int32_t>{12, 15, 18, 21, 24, 27, 30}));
    // The scroll follows the curve from 0 to the middle of entry 0, then stays there.
    const int32_t middle = -h + h / 2;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].position, 0);
    EXPECT_EQ(seen[0].elapsed, 0);
    for (const Seen& s : seen) {
        if (!s.settled) {
            EXPECT_EQ(s.position, KestHistoryScrollPosition(0, middle, s.elapsed)) << s.elapsed;
        } else {
            EXPECT_EQ(s.position, middle);
        }
    }
    EXPECT_TRUE(seen.back().settled);
}

TEST_F(HistoryTest, KeysButtonsAndClicksStayInsideTheLoadedEntries) {
    std::vector<std::string> events;
    Open([&](HisotryTextJob* j, int32_t f) {
        switch (f) {
            case 1: Script("+0 key up down\n+4000 key up up\n"); break;  // while entries still load
            case 270: Script("+0 key down down\n+4000 key down up\n"); break;
            case 560: Script("+0 move 720 70\n+20 button left down\n+40 button left up\n"); break;  // up button
            case 580: events.push_back("up button " + std::to_string(j->GetSelected())); break;
            case 590: Script("+0 move 720 520\n+20 button left down\n+40 button left up\n"); break;  // down
            case 610: events.push_back("down button " + std::to_string(j->GetSelected())); break;
            case 620: Script("+0 key up down\n+40 key up up\n"); break;
            case 640: events.push_back("up key " + std::to_string(j->GetSelected())); break;
            case 650: {
                // A click on the middle of entry 0's band, one entry below the centre line.
                const int32_t y = 300 + h;
                Script("+0 move 300 " + std::to_string(y) + "\n+20 button left down\n+40 button left up\n");
                break;
            }
            case 680: events.push_back("click " + std::to_string(j->GetSelected())); break;
            case 690: Script("+0 key escape down\n+40 key escape up\n"); break;
            default: break;
        }
    });
    EXPECT_EQ(events, (std::vector<std::string>{"up button 1", "down button 0", "up key 1", "click 0"}));
    // Held up: one entry a repeat, two once held for more than a second; never past the
    // loaded entries; held down: back to 0 and no further.
    int32_t steps1 = 0, steps2 = 0, most = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i].selected, seen[i].loaded - 1);
        EXPECT_GE(seen[i].selected, 0);
        const int32_t d = seen[i].selected - seen[i - 1].selected;
        if (d == 1) ++steps1;
        if (d == 2) ++steps2;
        most = std::max(most, seen[i].selected);
    }
    EXPECT_GT(steps1, 0);
    EXPECT_GT(steps2, 0);
    EXPECT_EQ(most, 29);
}

TEST_F(HistoryTest, SliderJumpAnimatesOnlyTheLastThirtyUnits) {
    int32_t start = 0, target = 0;
    Open([&](HisotryTextJob* j, int32_t f) {
        if (f == 30) Script("+0 move 720 470\n+20 button left down\n+40 move 720 101\n+40 button left up\n");
        if (j->GetSelected() == 29 && target == 0 && j->GetScrollTarget() != -h + h / 2) {
            start = j->GetScrollStart();
            target = j->GetScrollTarget();
        }
        if (f == 100) Script("+0 key escape down\n+40 key escape up\n");
    });
    EXPECT_EQ(target, -30 * h + h / 2);
    EXPECT_EQ(start, target + 30);
}

TEST_F(HistoryTest, FourWaysToClose) {
    const char* ways[] = {
        "+0 key left down\n+40 key left up\n",
        "+0 key right down\n+40 key right up\n",
        "+0 key escape down\n+40 key escape up\n",
        "+0 move 720 570\n+20 button left down\n+40 button left up\n",  // the exit button
    };
    for (const char* way : ways) {
        int32_t closedAfter = 0;
        Open([&](HisotryTextJob*, int32_t f) {
            if (f == 30) Script(way);
            closedAfter = f;
        });
        EXPECT_LT(closedAfter, 60) << way;
        Script("+0 move 790 590\n");
        Frame();
    }
}

TEST_F(HistoryTest, PlayButtonAndVoiceFollowTheSettledEntry) {
    // The headless sound device, so that voices load.
    ref_ptr<KestPcmDevice> device(new KestPcmDevice());
    ASSERT_EQ(device->Init(InputFrameTest::window.get()), S_OK);
    KestRegisterInstance(IID_KestPcmDeviceInstance, static_cast<IKPcmDevice*>(device.get()));
    std::vector<int16_t> samples(4410 * 2, 1000);
    const kestwave::Bytes wave = kestwave::PcmWave16(samples, 2, 44100);
    kest_test::WriteFile(dir / "voice" / "v001.wav", std::string(wave.begin(), wave.end()));
    backlog->GetString("history/1/text/voice")->Set("v001.wav");
    player->global->GetString("config/history/voice_auto_replay")->Set("enable");
    std::vector<bool> enabled;
    bool loadedEarly = false, loadedSettled = false;
    Open([&](HisotryTextJob* j, int32_t f) {
        if (f == 40 || f == 100) enabled.push_back(j->GetPlayButton()->IsEnabled());
        if (f == 50) Script("+0 key up down\n+40 key up up\n");
        // The voice of entry 1 is loaded only once the scroll to it has settled.
        const bool loaded = !j->GetVoiceMng()->GetVoices().empty();
        if (f > 50 && j->GetSelected() == 1) {
            if (j->IsSettled()) {
                loadedSettled = loadedSettled || loaded;
            } else {
                loadedEarly = loadedEarly || loaded;
            }
        }
        if (f == 110) Script("+0 key escape down\n+40 key escape up\n");
    });
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_FALSE(loadedEarly);
    EXPECT_TRUE(loadedSettled);
    // The director's voices go before the device.
    director->Stop();
    director->Term();
    device->Term();
    KestRegisterInstance(IID_KestPcmDeviceInstance, nullptr);
}

TEST_F(HistoryTest, ScreenReplayRebuildsOnlyForOtherPlanes) {
    backlog->GetLong("history/2/plane/bg/no")->Set(2);
    // Set while the backlog is open, so that the hidden text window is no difference.
    player->local->GetLong("/system/history/active")->Set(1);
    const struct {
        const char* replay;
        std::vector<std::string> bgs;  // the stage's backgrounds built, in order
    } cases[] = {
        {"enable", {"bg 1", "bg 2", "bg 5"}},  // entry 0, entry 1 alike (nothing), entry 2, the page
        {"disable", {"bg 5"}},
    };
    for (const auto& c : cases) {
        player->global->GetString("config/history/screen_replay")->Set(c.replay);
        calls.clear();
        Open([&](HisotryTextJob*, int32_t f) {
            if (f == 40 || f == 80) Script("+0 key up down\n+40 key up up\n");
            if (f == 130) Script("+0 key escape down\n+40 key escape up\n");
        });
        std::vector<std::string> bgs;
        for (const std::string& call : calls) {
            if (call.rfind("bg ", 0) == 0) bgs.push_back(call.substr(0, call.rfind(' ')));
        }
        EXPECT_EQ(bgs, c.bgs) << c.replay;
    }
}

// With screen replay the replayed page's stands stand alone: the page's own stands (one held
// by an st_move whose points are one place) wait hidden under it in their manager, their moves
// running on, and come back as they were, still held, when the screen closes.
TEST_F(HistoryTest, ScreenReplayShowsOnlyTheReplayedPagesStands) {
    player->global->GetString("config/history/screen_replay")->Set("enable");
    backlog->GetString("history/0/plane/stand/0/name")->Set("B");
    KestStandMng* live = director->GetStandMng();
    ASSERT_NE(live, nullptr);
    ref_ptr<IKCDBNode> stand = KestCreateCDBNode();
    stand->GetString("name")->Set("A");
    live->SetStand(TestDirector::Made(100, 300).get(), 0, 0, stand.get());
    live->LayoutStands();
    live->FinishMoves(3);
    live->AddMove("A", "-100,0|-100,0", "3600000", 2, 0);
    Frame();
    Frame();
    Frame();
    IKScLayer* held = live->FindStand("A")->layer.get();
    ASSERT_TRUE(held->IsVisible());
    bool replayed = false;
    Open([&](HisotryTextJob*, int32_t f) {
        KestStandMng* shown = director->GetStandMng();
        if (!replayed && shown != live && shown->FindStand("B") != nullptr) {
            // Some frames into the replayed page.
            if (f % 20 != 0) return;
            EXPECT_EQ(shown->FindStand("A"), nullptr);
            EXPECT_FALSE(held->IsVisible());
            replayed = true;
            Script("+0 key escape down\n+40 key escape up\n");
        }
        if (f == 600) Script("+0 key escape down\n+40 key escape up\n");
    });
    EXPECT_TRUE(replayed);
    EXPECT_EQ(director->GetStandMng(), live);
    EXPECT_TRUE(held->IsVisible());
    EXPECT_EQ(live->StateOf("A"), KestStandMng::State::kHeld);
    EXPECT_EQ(static_cast<int32_t>(held->GetPosition()[0]), -100);
}

TEST_F(HistoryTest, WindowsAreShownAfterTheScreen) {
    ref_ptr<PlainMenuWindow> menuWindow(new PlainMenuWindow());
    director->SetMenuWindow(menuWindow.get());
    window->SetVisible(false);
    menuWindow->SetVisible(false);
    bool hiddenMeanwhile = false;
    Open([&](HisotryTextJob*, int32_t f) {
        if (f == 5) hiddenMeanwhile = !window->IsVisible();
        if (f == 20) Script("+0 key escape down\n+40 key escape up\n");
    });
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(menuWindow->IsVisible());
    EXPECT_EQ(FindUnderRoot<HisotryTextJob>(), nullptr);
    director->SetMenuWindow(nullptr);
}

TEST_F(HistoryTest, EdgesOfTheBacklog) {
    // An entry longer than 100 full-width characters keeps the fixed height.
    std::string longText;
    for (int i = 0; i < 150; ++i) longText += kp::Lit("あ");
    backlog->GetString("history/3/text/text")->Set(longText.c_str());
    int32_t height3 = -1;
    Open([&](HisotryTextJob* j, int32_t f) {
        if (f == 10) height3 = j->GetEntries()[3].height;
        if (f == 20) Script("+0 key escape down\n+40 key escape up\n");
    });
    EXPECT_EQ(height3, h);

    // "info/num" is held to the table's "info/max" entries, both ways; keys never leave it.
    for (const int32_t num : {40, 0}) {
        backlog = Backlog(30);
        backlog->GetLong("info/num")->Set(num);
        int32_t loaded = -1, selected = -1;
        Open([&](HisotryTextJob* j, int32_t f) {
            if (f == 5) Script("+0 key up down\n+4000 key up up\n");
            if (f == 300) {
                loaded = j->GetLoadedCount();
                selected = j->GetSelected();
                Script("+0 key escape down\n+40 key escape up\n");
            }
        });
        EXPECT_EQ(loaded, num == 0 ? 0 : 30) << num;
        EXPECT_EQ(selected, num == 0 ? 0 : 29) << num;
    }

    // An empty backlog returns at once, without a frame.
    backlog = Backlog(0);
    const int32_t before = app->frames;
    EXPECT_EQ(director->ShowHistory(backlog.get(), 0), 0);
    EXPECT_EQ(app->frames, before);

    // A base without "%up" opens without the up button (a click there does nothing); one
    // without "%text" shows no entries. Each says so once.
    for (const char* layer : {"%up", "%text"}) {
        pictures->ClearCache();
        held.clear();
        CachePictures(layer);
        backlog = Backlog(30);
        Script("+0 move 790 590\n");  // so that the click below comes with a move
        Frame();
        const size_t logged = LogLines().size();
        bool upShown = true;
        size_t sprites = 0;
        Open([&](HisotryTextJob* j, int32_t f) {
            if (f == 10) upShown = j->GetUpButton()->IsVisible();
            if (f == 20) Script("+0 move 720 70\n+20 button left down\n+40 button left up\n");
            for (const HistoryEntry& e : j->GetEntries()) sprites += e.sprite ? 1 : 0;
            if (f == 40) Script("+0 key escape down\n+40 key escape up\n");
        });
        EXPECT_EQ(upShown, std::string(layer) != "%up");
        EXPECT_EQ(seen.back().selected, std::string(layer) == "%up" ? 0 : 1);
        EXPECT_EQ(sprites > 0, std::string(layer) != "%text");
        ASSERT_EQ(LogLines().size(), logged + 1) << layer;
        EXPECT_NE(LogLines().back().find(layer), std::string::npos);
    }
}

TEST_F(HistoryTest, QuitLeavesWithTheScreenRemoved) {
    int32_t frames = 0;
    app->onFrame = [&frames](int32_t) {
        if (++frames == 30) throw KestAppQuitException();
    };
    EXPECT_THROW(director->ShowHistory(backlog.get(), 0), KestAppQuitException);
    app->onFrame = nullptr;
    Frame();
    EXPECT_EQ(FindUnderRoot<HisotryTextJob>(), nullptr);
}

}  // namespace
