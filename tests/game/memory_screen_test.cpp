// The gallery screen on the game set-up (the demo folder, on the virtual clock) with scripted
// input: where its parts lie in the root job, the percentage's digit for nothing seen, what a
// press on a mode button does (and does not do), and a scene replay from its fades to the list
// it reopens with.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "game/toolbar.h"
#include "platform/headless.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "screens/digit_sprite.h"
#include "screens/memory_gallery.h"
#include "screens/memory_screen.h"
#include "sprite/sprite_bg.h"
#include "tests/game/gallery_fixture.h"
#include "tools/common/demo_gallery.h"
#include "tools/common/demo_parts.h"
#include "tools/common/recording_music.h"

namespace {

using namespace gallery_test;

constexpr uint32_t kEscape = 0x1B;

// The list's cell n (first row) of the demo layout: a point inside its thumbnail.
int32_t CellX(int32_t n) {
    const int32_t w = kDemoGalleryThumb[0];
    return kDemoGalleryList[0] + n * (w + (kDemoGalleryList[2] - kDemoGalleryList[0] - 4 * w) / 3) + 70;
}
constexpr int32_t kCellY = kDemoGalleryList[1] + 50;

// Puts a recording music manager in place of the game's for the test's life.
class RecordedMusic {
public:
    RecordedMusic() : real_(KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)), music(new KestRecordingMusic()) {
        KestIfSingleton<IKMusicMng>::Set(IID_KestMusicMngInstance, music.get());
    }
    ~RecordedMusic() { KestIfSingleton<IKMusicMng>::Set(IID_KestMusicMngInstance, real_.get()); }

private:
    ref_ptr<IKMusicMng> real_;

public:
    ref_ptr<KestRecordingMusic> music;
};

TEST_F(GalleryTest, OpenPutsEachPartAtItsOrderUnderTheRoot) {
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(0);
    struct Part {
        const char* name;
        KestJob* job;
        int32_t order;
    } parts[] = {
        {"background", screen->GetBackground(), 0},    {"layout", screen->GetLayout(), 1},
        {"picture window", screen->GetCgWin(), 100},   {"scene window", screen->GetEventWin(), 100},
        {"music window", screen->GetBgmWin(), 100},    {"pictures button", screen->GetModeButton(0), 102},
        {"scenes button", screen->GetModeButton(1), 102}, {"music button", screen->GetModeButton(2), 102},
        {"return button", screen->GetReturnButton(), 2},
    };
    for (const Part& p : parts) {
        ASSERT_NE(p.job, nullptr) << p.name;
        EXPECT_EQ(p.job->GetParent(), Root()) << p.name;
        EXPECT_EQ(p.job->GetOrder(), p.order) << p.name;
    }
    screen->Close();
}

TEST_F(GalleryTest, NothingSeenShowsTheDigitPicturesZero) {
    ref_ptr<IKBg> strip = KestLoadBg("pic/parts/memory/digit.pgx", 0);
    ASSERT_NE(strip.get(), nullptr);
    const int32_t w = kDemoDigitMemory[0], h = kDemoDigitMemory[1];
    ref_ptr<YornMemoryCgWin> pictures(new YornMemoryCgWin());
    pictures->Build(nullptr);
    ref_ptr<YornMemoryEventWin> scenes(new YornMemoryEventWin());
    scenes->Build();
    for (KestScWindow* win : {static_cast<KestScWindow*>(pictures.get()), static_cast<KestScWindow*>(scenes.get())}) {
        Root()->AddChild(win, 100);
    }
    KestRunFrame();
    for (NumberSprite* percent : {pictures->GetControls().percent.get(), scenes->GetControls().percent.get()}) {
        ASSERT_NE(percent, nullptr);
        EXPECT_EQ(percent->GetValue(), 0);
        // One digit shows: cell 0 of the digit picture.
        int32_t shown = 0;
        for (const auto& digit : percent->GetDigits()) {
            if (digit->IsVisibleFlag() != 1) continue;
            ++shown;
            auto* simple = dynamic_cast<SimpleDigitSprite*>(digit.get());
            ASSERT_NE(simple, nullptr);
            IKBg* bg = nullptr;
            RECT cell{};
            ASSERT_TRUE(SUCCEEDED(simple->GetPictureSprite()->GetBg(&bg, &cell)));
            EXPECT_EQ(bg, strip.get());
            if (bg != nullptr) bg->Release();
            EXPECT_EQ(cell.left, 0);
            EXPECT_EQ(cell.right, w);
        }
        EXPECT_EQ(shown, 1);
    }
    // The zero is not a hollow rectangle (a font's missing-glyph box): it has ink inside.
    int32_t inside = 0;
    uint32_t* const* rows = strip->GetRowTable();
    for (int32_t y = 3; y < h - 3; ++y) {
        for (int32_t x = 3; x < w - 3; ++x) inside += (rows[y][x] >> 24) != 0 ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    pictures->RemoveFromParent();
    scenes->RemoveFromParent();
}

TEST_F(GalleryTest, APressOnTheCurrentModeDoesNothingAndASwitchGivesTheFocusBack) {
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(1);
    const float* at = screen->GetModeButton(1)->GetPosition();
    InputScript input;
    // A click on the scene mode's own button; later the music button gets the key focus and
    // Enter presses it.
    input.Click(500, static_cast<int32_t>(at[0]) + 5, static_cast<int32_t>(at[1]) + 5);
    input.At(1500, [&] { Root()->SetFocusSprite(screen->GetModeButton(2)); });
    input.Key(1600, 0x0D);
    // During the fade the first music entry takes the focus.
    input.At(2000, [&] { Root()->SetFocusSprite(screen->GetBgmWin()->GetButtons()[0].get()); });
    input.Key(4000, kEscape);
    FadeLog fades;
    struct Frame {
        uint32_t ms;
        int32_t mode;
        bool locked;
        KestJob* focus;
    };
    std::vector<Frame> frames;
    const uint32_t start = kp::headless::Now();
    app->onFrame = [&]() {
        const uint32_t ms = Since(start);
        fades.Sample(ms);
        if (screen->GetModeButton(0) != nullptr) {
            frames.push_back({ms, screen->GetMode(), screen->GetModeButton(0)->IsInputLocked() != 0,
                              Root()->GetFocusSprite()});
        }
        input.Run(ms);
    };
    KestBasicButton* music = screen->GetModeButton(2);
    screen->Run();
    app->onFrame = nullptr;
    input.Flush();
    KestRunFrame();

    ASSERT_FALSE(frames.empty());
    // Up to the Enter: still the scene mode, no fade, no lock.
    for (const Frame& f : frames) {
        if (f.ms >= 1600) break;
        EXPECT_EQ(f.mode, 1) << f.ms;
        EXPECT_FALSE(f.locked) << f.ms;
    }
    // Enter pressed the music button: one 700 ms fade with the mode buttons locked, then the
    // focus is where it was before the switch. (The second fade is the one of leaving.)
    ASSERT_EQ(fades.spans.size(), 2u);
    EXPECT_GE(fades.spans[1].start, 4000u);
    EXPECT_GE(fades.spans[0].start, 1600u);
    EXPECT_NEAR(fades.spans[0].length, 700, 40);
    bool lockedInFade = false, movedInFade = false;
    for (const Frame& f : frames) {
        if (f.ms > fades.spans[0].start && f.ms < fades.spans[0].start + fades.spans[0].length) {
            lockedInFade |= f.locked;
            movedInFade |= f.focus != music;
        }
    }
    EXPECT_TRUE(lockedInFade);
    EXPECT_TRUE(movedInFade);
    EXPECT_EQ(frames.back().mode, 2);
    EXPECT_FALSE(frames.back().locked);
    EXPECT_EQ(frames.back().focus, music);
}

TEST_F(GalleryReplayTest, AReplayFadesThroughWhiteAndReopensWithWhatItRead) {
    RecordedMusic recorded;
    Read("ev");
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(1);
    ASSERT_EQ(screen->GetEventWin()->GetList()->GetItemCount(), 1);
    EXPECT_EQ(screen->GetEventWin()->GetPercent(), 50u);
    IKCDBNode* settings = player->GetSettingsNode();
    auto inReplay = [&]() {
        IKCDBDataLong* v = settings->FindLong("avg/memory/ismemory");
        return v != nullptr && v->Get() == 1;
    };
    // Each fade with what stood under the root when it began.
    struct Fade {
        uint32_t length;
        bool white;
        bool gallery;
    };
    FadeLog fades;
    std::vector<bool> whiteAtStart, galleryAtStart;
    std::set<int32_t> barOrders;
    std::vector<std::pair<int32_t, uint32_t>> reopened;  // (items, percent) at each reopening
    int32_t replays = 0;
    bool replaying = false;
    uint32_t nextClick = 0;
    InputScript input;
    input.Click(500, CellX(0), kCellY);
    const uint32_t start = kp::headless::Now();
    app->onFrame = [&]() {
        const uint32_t ms = Since(start);
        const size_t before = fades.spans.size();
        fades.Sample(ms);
        if (fades.spans.size() != before) {
            // The white picture: a plain picture sprite at 100 while neither the scene nor the
            // gallery is there.
            bool white = false;
            for (KestSpriteBg* s : inReplay() || screen->GetEventWin() != nullptr ? std::vector<KestSpriteBg*>()
                                                                                 : UnderRoot<KestSpriteBg>()) {
                white = white || (s->GetOrder() == 100 && dynamic_cast<KestScWindow*>(s) == nullptr);
            }
            whiteAtStart.push_back(white);
            galleryAtStart.push_back(screen->GetEventWin() != nullptr);
        }
        input.Run(ms);
        if (inReplay()) {
            if (!replaying) ++replays;
            replaying = true;
            for (AvgToolBar* bar : UnderRoot<AvgToolBar>()) barOrders.insert(bar->GetOrder());
            // The scene's pages: a click every 300 ms.
            if (ms >= nextClick) {
                kp::headless::InjectMouseMove(400, 300);
                kp::headless::InjectButton(0, true);
                nextClick = ms + 300;
            } else {
                kp::headless::InjectButton(0, false);
            }
            return;
        }
        if (replaying && screen->GetEventWin() != nullptr) {
            replaying = false;
            reopened.push_back({screen->GetEventWin()->GetList()->GetItemCount(), screen->GetEventWin()->GetPercent()});
            // The scene read during the first replay (no thumbnail) replays in turn; then leave.
            if (replays == 1) {
                input.Click(ms + 3000, CellX(1), kCellY);
            } else {
                input.Key(ms + 3000, kEscape);
            }
        }
        if (ms >= 60000 && screen->GetReturnButton() != nullptr) screen->GetReturnButton()->SetOn(true);
    };
    screen->Run();
    app->onFrame = nullptr;
    input.Flush();
    kp::headless::InjectButton(0, false);
    KestRunFrame();

    EXPECT_EQ(replays, 2);
    EXPECT_EQ(barOrders, std::set<int32_t>{40000});
    // Reopened after the first replay with "ev2" read: two items, 100 %.
    ASSERT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened[0], (std::pair<int32_t, uint32_t>{2, 100}));
    EXPECT_EQ(reopened[1], (std::pair<int32_t, uint32_t>{2, 100}));
    EXPECT_EQ(screen->GetMode(), 1);
    // Per replay: 700 ms to the empty screen, the scene, 1200 ms to white, then 700 ms back to
    // the gallery (its opening fade and the replay's own).
    std::vector<Fade> all;
    for (size_t i = 0; i < fades.spans.size(); ++i) all.push_back({fades.spans[i].length, whiteAtStart[i], galleryAtStart[i]});
    int32_t whites = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].white) continue;
        ++whites;
        EXPECT_NEAR(all[i].length, 1200, 40) << i;
        ASSERT_LT(i + 1, all.size());
        EXPECT_NEAR(all[i + 1].length, 700, 40) << i;
        EXPECT_TRUE(all[i + 1].gallery) << i;
    }
    EXPECT_EQ(whites, 2);
    ASSERT_FALSE(all.empty());
    EXPECT_NEAR(all[0].length, 700, 40);
    EXPECT_FALSE(all[0].gallery);
    EXPECT_FALSE(all[0].white);
    // The gallery's music: stopped over 700 ms for each replay, started again with 700 ms fades.
    const std::vector<std::string>& calls = recorded.music->calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "PlayFile music/m01.wav 1 300 300 0");
    EXPECT_EQ(calls[1], "Stop 700");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop 700"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PlayFile music/m01.wav 1 700 700 0"), 2);
    EXPECT_EQ(calls.back(), "PlayFile music/m01.wav 1 700 700 0");
}

}  // namespace
