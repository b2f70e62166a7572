// bench-screens: the game's screens on a copy of the demo game, headless.
// The save and load screen:
// BM_SaveListEnumerate1000 lists and sorts 1000 "history" saves of the save folder (the
// player's search with its header checks, the newest-first sort, the write times);
// BM_SaveListLoadFrame is one loading frame of a slot page (a save's header, info tree and
// thumbnail read, then its slot view built: number, face, scaled thumbnail, date and title);
// BM_SaveScreenIdleFrame is one frame of the screen's scene at rest (screen picture, title,
// buttons, a loaded page of ten slots and the preview).
// The title and configuration screens:
// BM_TitleWaitingFrame is one frame of the waiting title (picture, logo, five buttons);
// BM_ConfigPageOpenSettings builds the settings page (fifteen lines bound to their settings,
// headings and option texts rendered) and lays it out; BM_ConfigPageIdleFrame is one frame
// of the open settings page with nothing changing (the counter "textbutton_builds" should
// stay 0: option texts are rebuilt only when a setting changes); BM_ConfigSliderDragFrame is
// one frame of the volume page while the music slider is dragged (a new value written each
// frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "game/pattern_button.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "screens/avg_config_page.h"
#include "screens/avg_title.h"
#include "screens/save_data_list.h"
#include "screens/save_data_sprite.h"
#include "screens/title_screen.h"
#include "sprite/sprite_bg.h"
#include "tools/common/bench_demo.h"
#include "tools/common/bench_engine.h"
#include "tools/common/game_setup.h"
#include "tools/common/save_fixture.h"

namespace {

constexpr int64_t kBaseTime = 1204708020;  // 2008-03-05 09:07 UTC

struct StartedDemo : KestBenchStartedDemo {
    StartedDemo() : KestBenchStartedDemo("screens") { Ready(); }
    // The ten slots of page 0, each with a chapter title and page text.
    bool WriteSlots() {
        std::vector<KestSaveFixture> saves;
        for (int i = 1; i <= 10; ++i) {
            KestSaveFixture s;
            char name[32];
            std::snprintf(name, sizeof name, "save/data%03d.sav", i);
            s.path = name;
            s.chapterTitle = kp::Lit("第一話　噴水の広場");
            s.pageText = kp::Lit("（朝の光が、駅前の石畳を白く照らしている。）");
            s.unixTime = kBaseTime + i;
            saves.push_back(s);
        }
        return KestWriteFixtureSaves(AvgGetScPlayer(), saves, error);
    }
};

std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "save/data%03d.sav", i);
        names.emplace_back(name);
    }
    return names;
}

void BM_SaveListEnumerate1000(benchmark::State& state) {
    StartedDemo demo;
    std::vector<KestSaveFixture> saves;
    for (int i = 0; i < 1000; ++i) {
        KestSaveFixture s;
        char name[64];
        std::snprintf(name, sizeof name, "savestream/ss2008030509%04d0.sav", i);
        s.path = name;
        s.title = "history";
        s.thumbnailColour = 0;  // headers and trees only: the listing reads no thumbnail
        s.unixTime = kBaseTime + (i * 7919) % 1000;  // scattered, with no order to keep
        saves.push_back(s);
    }
    if (demo.error.empty()) KestWriteFixtureSaves(AvgGetScPlayer(), saves, demo.error);
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    int32_t count = 0;
    for (auto _ : state) {
        ref_ptr<AVGSaveDataEnumJob> job(new AVGSaveDataEnumJob("history"));
        count = job->GetEntryCount();
    }
    state.counters["entries"] = count;
}
BENCHMARK(BM_SaveListEnumerate1000)->Unit(benchmark::kMillisecond);

void BM_SaveListLoadFrame(benchmark::State& state) {
    StartedDemo demo;
    if (demo.error.empty()) demo.WriteSlots();
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    ref_ptr<IKBg> item = KestLoadBg("pic/parts/save/data.pgx", 5);
    std::vector<AVGSaveDataInfo> entries(10);
    const std::vector<std::string> names = PageNames();
    for (size_t n = 0; n < 10; ++n) {
        entries[n].path = names[n];
        entries[n].number = static_cast<int32_t>(n) + 1;
    }
    ref_ptr<AVGSaveDataEnumJob> job(new AVGSaveDataEnumJob(entries));
    int32_t i = 0;
    for (auto _ : state) {
        job->LoadSlot(i);
        ref_ptr<AVGSaveDataSprite> view(new AVGSaveDataSprite(item.get(), *job->GetEntry(i), nullptr, nullptr));
        view->SetSize(242, 91);
        benchmark::DoNotOptimize(view.get());
        i = (i + 1) % 10;
    }
}
BENCHMARK(BM_SaveListLoadFrame)->Unit(benchmark::kMicrosecond);

void BM_SaveScreenIdleFrame(benchmark::State& state) {
    StartedDemo demo;
    if (demo.error.empty()) demo.WriteSlots();
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    ref_ptr<IKBg> screen = KestLoadBg("pic/parts/save/save.pgx", 5);
    ref_ptr<KestSpriteBg> base = KestCreateSpriteBg();
    base->SetBgCell(screen.get());
    ref_ptr<KestSpriteBg> title = KestCreateSpriteBg();
    ref_ptr<IKBg> titlePicture = KestLoadBg("pic/parts/save/ttl_load.pgx", 5);
    title->SetBgCell(titlePicture.get());
    base->AddChild(title.get(), 0);
    ref_ptr<IKBg> pages = KestLoadBg("pic/parts/save/btn_page.pgx", 5);
    std::vector<ref_ptr<PatternButton>> buttons;
    for (int p = 0; p < 7; ++p) {
        buttons.emplace_back(new PatternButton(pages.get(), p, KestUIButton::kMomentary, true));
        buttons.back()->SetPosition(20 + 70 * p, 66, 0);
        base->AddChild(buttons.back().get(), 0);
    }
    ref_ptr<AVGSaveDataList> list(new AVGSaveDataList(PageNames(), 0));
    list->SetSize(500, 470);
    list->SetPosition(20, 110, 0);
    base->AddChild(list.get(), 0);
    ref_ptr<SaveDataPreview> preview(new SaveDataPreview(screen.get()));
    base->AddChild(preview.get(), 0);
    root->AddChild(base.get(), 1000);
    for (int f = 0; f < 30 && list->GetShownCount() < 10; ++f) KestRunFrame();
    list->SelectNewest();
    if (AVGSaveDataInfo* e = list->GetSelectedInfo()) preview->SetData(e->info.get(), e->number, e->thumbnail.get());
    KestRunFrame();
    for (auto _ : state) KestRunFrame();
    state.counters["items"] = list->GetShownCount();
    base->RemoveFromParent();
}
BENCHMARK(BM_SaveScreenIdleFrame)->Unit(benchmark::kMicrosecond);

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

void BM_TitleWaitingFrame(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    // The title runs its opening and rises its buttons; the frames are measured inside its
    // waiting loop through the events hook, then the end button is set on and the title returns.
    AvgTitleEvents events;
    events.waiting = [&](int32_t, int32_t, const std::vector<AvgTitleButton*>& buttons) {
        for (int i = 0; i < 100; ++i) KestRunFrame();  // the buttons stand
        for (auto _ : state) KestRunFrame();
        buttons[4]->SetOn(true);  // the end button: the title returns
    };
    AvgSetTitleEvents(&events);
    AvgRunTitleScreen();
    AvgSetTitleEvents(nullptr);
}
BENCHMARK(BM_TitleWaitingFrame)->Unit(benchmark::kMicrosecond);

void BM_ConfigPageOpenSettings(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    for (auto _ : state) {
        AvgConfigPage page;
        AvgDefineConfigPage(page, "");
        int32_t w = 0, h = 0;
        page.ContentSize(&w, &h);
        page.Layout(w, h);
        benchmark::DoNotOptimize(page.GetPageSprite());
    }
}
BENCHMARK(BM_ConfigPageOpenSettings)->Unit(benchmark::kMillisecond);

// A page laid out and added under the root job as Run adds it, without its modal loop.
void OpenOnRoot(AvgConfigPage& page, const char* name) {
    AvgDefineConfigPage(page, name);
    int32_t w = 0, h = 0;
    page.ContentSize(&w, &h);
    page.Layout(w, h);
    Root()->AddChild(page.GetPageSprite(), 1000);
    for (int i = 0; i < 3; ++i) KestRunFrame();
}

int32_t TextButtonBuilds(AvgConfigPage& page) {
    int32_t builds = 0;
    for (const AvgConfigPage::Row& r : page.GetRows())
        if (auto* list = dynamic_cast<AvgCfgList*>(r.row.get())) builds += list->GetTextButtonBuilds();
    return builds;
}

void BM_ConfigPageIdleFrame(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    AvgConfigPage page;
    OpenOnRoot(page, "");
    const int32_t before = TextButtonBuilds(page);
    for (auto _ : state) {
        bool cancelled = false;
        benchmark::DoNotOptimize(page.Turn(cancelled));
        KestRunFrame();
    }
    state.counters["textbutton_builds"] = TextButtonBuilds(page) - before;
    page.GetPageSprite()->RemoveFromParent();
    KestRunFrame();
}
BENCHMARK(BM_ConfigPageIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_ConfigSliderDragFrame(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    AvgConfigPage page;
    OpenOnRoot(page, "volume");
    // The music slider's row: grab it at its left end, then move the pointer along it.
    const AvgConfigPage::Row& row = page.GetRows()[1];
    const float* pagePos = page.GetPageSprite()->GetPosition();
    const int32_t x0 = static_cast<int32_t>(pagePos[0] + row.row->GetPosition()[0]) + 6;
    const int32_t y = static_cast<int32_t>(pagePos[1] + row.row->GetPosition()[1]) + row.row->GetSize()[1] / 2;
    const int32_t width = row.row->GetSize()[0] - 12;
    kp::headless::InjectMouseMove(x0, y);
    KestRunFrame();
    kp::headless::InjectButton(0, true);
    KestRunFrame();
    int32_t step = 0;
    for (auto _ : state) {
        kp::headless::InjectMouseMove(x0 + (step * 23) % width, y);
        ++step;
        bool cancelled = false;
        benchmark::DoNotOptimize(page.Turn(cancelled));
        KestRunFrame();
    }
    kp::headless::InjectButton(0, false);
    KestRunFrame();
    page.GetPageSprite()->RemoveFromParent();
    KestRunFrame();
}
BENCHMARK(BM_ConfigSliderDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
