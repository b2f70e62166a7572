// The gallery's picture viewer on the game set-up (the demo folder, on the virtual clock) with
// scripted input: each seen slot of a group after its own cross fade, the picture window's
// fade around the viewer, and where the arrows and the wheel move pictures of each width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "platform/headless.h"
#include "render/bg.h"
#include "screens/memory_gallery.h"
#include "screens/memory_screen.h"
#include "sprite/sprite_bg.h"
#include "tests/game/gallery_fixture.h"
#include "tools/common/demo_gallery.h"

namespace {

using namespace gallery_test;

constexpr int32_t kViewOrder = 200;

class GalleryViewerTest : public GalleryTest {
protected:
    // The viewer's picture sprite under the root: its x and the width of what it shows, or a
    // width of 0 when it is not there or hidden.
    struct View {
        int32_t x = 0;
        int32_t width = 0;
    };
    View ViewNow() {
        View v;
        for (KestSpriteBg* s : UnderRoot<KestSpriteBg>()) {
            if (s->GetOrder() != kViewOrder || !s->IsVisible()) continue;
            IKBg* shown = nullptr;
            RECT r{};
            if (SUCCEEDED(s->GetBg(&shown, &r)) && shown != nullptr) {
                v = {static_cast<int32_t>(s->GetPosition()[0]), static_cast<int32_t>(r.right - r.left)};
                shown->Release();
            }
        }
        return v;
    }
};

TEST_F(GalleryViewerTest, EachSeenSlotFadesInAndTheChoosingClickDoesNotEndTheFirst) {
    // Group 10..12 with slots 0 and 2 seen; slot 2 shows the wide picture so the two differ.
    Seen(10);
    Seen(12);
    player->GetTableNode()->GetString("/cg/12/filename")->Set("cg/ev40.pgx");
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(0);
    ASSERT_EQ(screen->GetCgWin()->GetList()->GetItemCount(), 1);
    // The thumbnail is chosen by one click; a click ends the first picture, the right button
    // the second (back to the gallery, which it does not leave); Escape leaves.
    InputScript input;
    for (const uint32_t ms : {500u, 4000u}) input.Click(ms, kDemoGalleryList[0] + 70, kDemoGalleryList[1] + 50);
    input.Button(6500, 1);
    input.Key(9500, 0x1B);
    uint32_t last = 0;
    FadeLog fades;
    std::vector<std::pair<uint32_t, int32_t>> widths;  // (ms, width) whenever it changes
    std::vector<int32_t> alphasWhileShown;
    const uint32_t start = kp::headless::Now();
    app->onFrame = [&]() {
        const uint32_t ms = Since(start);
        last = ms;
        fades.Sample(ms);
        const View v = ViewNow();
        if (widths.empty() || widths.back().second != v.width) widths.push_back({ms, v.width});
        if (v.width != 0 && screen->GetCgWin() != nullptr) alphasWhileShown.push_back(screen->GetCgWin()->GetAlpha());
        input.Run(ms);
    };
    screen->Run();
    app->onFrame = nullptr;
    input.Flush();
    KestRunFrame();

    // The pictures of slots 0 and 2 in turn, then none; the first stayed until the next click.
    std::vector<int32_t> shown;
    for (const auto& [ms, w] : widths) shown.push_back(w);
    ASSERT_EQ(shown, (std::vector<int32_t>{0, 800, kDemoGalleryWide, 0}));
    EXPECT_GE(widths[2].first, 4000u);
    EXPECT_GE(widths[3].first, 6500u);
    EXPECT_GE(last, 9500u);
    EXPECT_LT(widths[2].first, 4300u);
    // After the window's 600 ms close, one 700 ms cross fade per picture and one back (the
    // fourth is the one of leaving).
    ASSERT_EQ(fades.spans.size(), 4u);
    EXPECT_GE(fades.spans[3].start, 9500u);
    EXPECT_GE(fades.spans[0].start, 500u + 600u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(fades.spans[i].length, 700, 40) << fades.spans[i].start;
    EXPECT_GT(fades.spans[1].start, 4000u);
    EXPECT_LT(fades.spans[1].start, 4200u);
    // The picture window is faded out while a picture shows and faded in again after.
    ASSERT_FALSE(alphasWhileShown.empty());
    EXPECT_EQ(*std::max_element(alphasWhileShown.begin(), alphasWhileShown.end()), 0);
}

TEST_F(GalleryViewerTest, ArrowsAndWheelMovePicturesOfEachWidth) {
    Seen(10);
    ref_ptr<YornMemoryCgWin> win(new YornMemoryCgWin());
    win->Build(nullptr);
    Root()->AddChild(win.get(), 100);
    const MemoryCgGroup group = win->GetGroups()[1];
    ASSERT_EQ(group.numbers[0], 10);

    enum Kind { kKey, kWheel };
    struct Input {
        uint32_t ms;
        Kind kind;
        int32_t value;  // a virtual key or a wheel delta
    };
    struct Check {
        uint32_t ms;
        int32_t lo, hi;  // x at that time
    };
    // The thumbnail (132 px) starts at (800 - 132) / 2 = 334. Each move takes 300 ms.
    const int32_t narrow = kDemoGalleryThumb[0] - 12;
    const int32_t narrowX = (800 - narrow) / 2;
    struct Case {
        const char* name;
        const char* file;
        std::vector<Input> inputs;
        std::vector<Check> checks;
        bool leftward;  // x never grows
    } cases[] = {
        {"800 px never moves",
         "cg/ev10.pgx",
         {{2000, kKey, 39}, {2400, kKey, 37}, {2800, kWheel, -120}, {3200, kKey, 40}, {3600, kWheel, 120}},
         {{1900, 0, 0}, {2150, 0, 0}, {2550, 0, 0}, {2950, 0, 0}, {3350, 0, 0}, {3900, 0, 0}},
         true},
        {"a narrow picture goes to 800 - w, then to 0",
         "cg/ev10_t.pgx",
         {{2000, kKey, 39}, {2400, kKey, 37}},
         {{1900, narrowX, narrowX}, {2150, narrowX + 1, 800 - narrow - 1}, {2390, 800 - narrow, 800 - narrow},
          {2550, 1, 800 - narrow - 1}, {2790, 0, 0}},
         false},
        {"the wheel and the down and up arrows",
         "cg/ev40.pgx",
         {{2000, kWheel, -120}, {2400, kKey, 40}, {2800, kWheel, 120}, {3200, kKey, 38}},
         {{1900, -400, -400}, {2390, -480, -480}, {2790, -560, -560}, {3190, -480, -480}, {3590, -400, -400}},
         false},
        {"a key during a move goes on from where the picture is",
         "cg/ev40.pgx",
         {{2000, kKey, 39}, {2100, kKey, 39}},
         {{1900, -400, -400}, {2100, -479, -401}, {2500, -560, -560}},
         true},
    };
    for (const Case& c : cases) {
        player->GetTableNode()->GetString("/cg/10/filename")->Set(c.file);
        std::vector<std::pair<uint32_t, int32_t>> xs;
        const uint32_t start = kp::headless::Now();
        const uint32_t end = c.inputs.back().ms + 600;
        std::vector<int32_t> release;  // keys to let go of in the next frame
        size_t next = 0;
        app->onFrame = [&]() {
            const uint32_t ms = Since(start);
            const View v = ViewNow();
            if (v.width != 0) xs.push_back({ms, v.x});
            for (const int32_t vk : release) kp::headless::InjectKey(static_cast<uint32_t>(vk), false);
            release.clear();
            while (next < c.inputs.size() && ms >= c.inputs[next].ms) {
                const Input& in = c.inputs[next++];
                if (in.kind == kKey) {
                    kp::headless::InjectKey(static_cast<uint32_t>(in.value), true);
                    release.push_back(in.value);
                } else {
                    kp::headless::InjectWheel(in.value);
                }
            }
            if (ms >= end) {
                kp::headless::InjectMouseMove(400, 300);
                kp::headless::InjectButton(0, ms < end + 50);
            }
        };
        MemoryRunPictureViewer(win.get(), group);
        app->onFrame = nullptr;
        kp::headless::InjectButton(0, false);
        KestRunFrame();
        ASSERT_FALSE(xs.empty()) << c.name;
        auto at = [&](uint32_t ms) {
            int32_t x = 99999;
            for (const auto& [t, v] : xs) {
                if (t <= ms) x = v;
            }
            return x;
        };
        for (const Check& k : c.checks) {
            const int32_t x = at(k.ms);
            EXPECT_GE(x, k.lo) << c.name << " at " << k.ms;
            EXPECT_LE(x, k.hi) << c.name << " at " << k.ms;
        }
        // No jump: a move starts where the picture is (the quickest frame of a 300 ms move of
        // 116 px goes about 13 px).
        for (size_t i = 1; i < xs.size(); ++i) {
            if (c.leftward) {
                EXPECT_LE(xs[i].second, xs[i - 1].second) << c.name << " at " << xs[i].first;
            }
            if (c.file != std::string("cg/ev10_t.pgx")) {
                EXPECT_LE(std::abs(xs[i].second - xs[i - 1].second), 20) << c.name << " at " << xs[i].first;
            }
        }
    }
    win->RemoveFromParent();
}

}  // namespace
