// bench-game: the game's start-up and its easing. BM_InitGameDemo is the init step (archives,
// icons, the scenario player with its tables and script, the global data check, sounds and
// flags) on a copy of the build's demo game folder, headless. BM_EaseValue/<form>/<type> is one
// eased value over a whole 400 ms animation per iteration (401 values). BM_SetupFonts is the
// game's fonts, glyph pictures and font sets on the demo folder; BM_TextWindowPageFrame is one
// frame of the text window revealing a 200-character page with its plate, name and glow. The
// number sprite and list benchmarks: BM_NumberSpriteSetValue18 (a new 18-digit value, every digit changing),
// BM_NumberSpriteCountFrame (one frame of an animated count), BM_SelectBoxResize beside
// BM_SelectBoxSteady (a frame rebuilt for a new size against the same size asked again: what
// the rebuild rule saves every frame) and BM_ListFrame50 (a frame pass of a 50-item game list,
// 12 rows visible, with select and confirm frames). BM_HistoryStepReplay is one step of the
// history mode's screen replay on the demo folder (the stage's planes built for the entry, the
// stands laid out, the 300 ms cross fade run to its end under the history screen): what each
// repeat of a held Page Up costs. The common interface: BM_CommonMenuLayout10
// (a popup menu's layout of ten labels and its frame), BM_YesNoFirstFrame (the frame on which a
// yes/no dialog is built: question, frame, buttons), BM_MessageWrap700 (a message box's text
// wrapped at 700 pixels and its frame) and BM_ToolbarFrameHidden (the toolbar's own work of one
// game frame while it is hidden, which it does in every frame of play). The scenes:
// BM_SongSceneFrame60 is one frame of the lullaby scene's layers with 60 live particles, each
// reading the music's play information (the demo's song, looping) and, on the far half of its
// orbit, a pixel of the mask; BM_LanceChargeFrame is one frame of the lance charge (the long
// picture scaled, the background jumping between its bands, two white boxes, the frozen scene
// effector).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/music_mng.h"
#include "core/counter.h"
#include "core/ease_value.h"
#include "core/factory.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "game/app_class.h"
#include "game/avg_director.h"
#include "game/avg_list.h"
#include "game/common_dialog.h"
#include "game/common_menu.h"
#include "game/history_mode.h"
#include "game/menu_window.h"
#include "game/number_sprite.h"
#include "game/scene_parts.h"
#include "game/song_particle.h"
#include "game/text_window.h"
#include "game/toolbar.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "render/bg.h"
#include "render/fade_wait.h"
#include "render/sprite_effector.h"
#include "scenario/sc_word_list.h"
#include "sprite/bg_builders.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"
#include "sprite/sprite_pattern.h"
#include "tools/common/bench_demo.h"
#include "tools/common/bench_engine.h"
#include "tools/common/game_setup.h"

namespace {

// The game set up headless on a copy of the demo folder (the whole init step, unless only the
// engine is asked for); error says why it did not start.
struct StartedDemo : KestBenchStartedDemo {
    explicit StartedDemo(bool engineOnly = false) : KestBenchStartedDemo("game", engineOnly) {
        if (!engineOnly) NeedPlayer();
    }
};

void BM_InitGameDemo(benchmark::State& state) {
    StartedDemo demo(true);
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestGameSetup& game = demo.game;
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.App()->InitGame());
        state.PauseTiming();
        game.App()->StopPlayer();
        KestSkipFade();  // the logo's frozen picture goes before the next round
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitGameDemo)->Unit(benchmark::kMillisecond);

void BM_SetupFonts(benchmark::State& state) {
    // The whole init step first: it sets the folder aliases the fonts are loaded through.
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestGameSetup& game = demo.game;
    for (auto _ : state) game.App()->SetupFonts();
}
BENCHMARK(BM_SetupFonts)->Unit(benchmark::kMillisecond);


// The demo started with a scene director on its player, fades skipped: what the window
// benchmarks below stand on.
struct DirectorOnDemo {
    DirectorOnDemo() {
        if (!demo.error.empty()) return;
        KestSkipFade();
        director = ref_ptr<KestScDirector>(new KestScDirector());
        director->Init(AvgGetScPlayer());
    }
    StartedDemo demo;
    ref_ptr<KestScDirector> director;
};

// ---- A still page (the text window's frame once its page is revealed), and a revealing one ----
// The text window on the demo, under the root, with a page of `chars` two-byte characters.
struct LongPageWindow : DirectorOnDemo {
    explicit LongPageWindow(int64_t chars) {
        if (!demo.error.empty()) return;
        window = ref_ptr<AVG_TextWindow>(new AVG_TextWindow(director.get()));
        KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)->AddChild(window.get(), 100);
        const size_t bytes = 2 * static_cast<size_t>(chars);
        while (text.size() < bytes) text += kp::Lit("春の風が吹き抜ける町で、二人は約束を交わした。");
        text.resize(bytes);
    }
    ~LongPageWindow() {
        if (window.get() == nullptr) return;
        window->RemoveFromParent();
        KestRunFrame();
        director->Term();
    }
    // The page as the page player hands it over, after the end of the one before.
    void Page() {
        window->RequestFinish(3);
        KestRunFrame();
        window->ClearText();
        window->SetName(kp::Lit("ヌエリ"), "");
        window->SetText(text.c_str());
        window->SetState("text_effect");
        KestRunFrame();
    }

    ref_ptr<AVG_TextWindow> window;
    std::string text;
};

// Frames of the text window while pages of `chars` two-byte characters reveal one after another:
// a new page every 200 frames, or, with `nextWhenShown`, as soon as one is shown whole.
void RevealingPages(benchmark::State& state, int64_t chars, bool nextWhenShown) {
    LongPageWindow page(chars);
    if (!page.demo.error.empty()) {
        state.SkipWithError(page.demo.error.c_str());
        return;
    }
    page.Page();
    int32_t frames = 0;
    for (auto _ : state) {
        KestRunFrame();
        if (++frames % 200 == 0 || (nextWhenShown && !page.window->IsBusy())) {
            state.PauseTiming();
            page.Page();
            state.ResumeTiming();
        }
    }
}

// One frame of the text window while pages of 200 characters reveal: the typical page frame.
void BM_TextWindowPageFrame(benchmark::State& state) { RevealingPages(state, 200, true); }
BENCHMARK(BM_TextWindowPageFrame)->Unit(benchmark::kMicrosecond);

// One frame of the text window holding a page of range(0) two-byte characters that is shown
// whole, with the wait cursor blinking under it: what every frame of a page that waits for the
// player costs. A still page should cost about what a short one does, whatever its length.
void BM_TextWindowStillPage(benchmark::State& state) {
    LongPageWindow page(state.range(0));
    if (!page.demo.error.empty()) {
        state.SkipWithError(page.demo.error.c_str());
        return;
    }
    page.Page();
    page.window->RequestFinish(3);
    for (int32_t i = 0; i < 100 && page.window->IsBusy(); ++i) KestRunFrame();
    page.window->SetWaitCursor(true);
    for (int32_t i = 0; i < 10; ++i) KestRunFrame();
    for (auto _ : state) KestRunFrame();
}
BENCHMARK(BM_TextWindowStillPage)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// One frame of the same window while a page of range(0) characters reveals (its first 200
// frames, then the page again): what a frame of the reveal costs beside the page's length.
void BM_TextWindowRevealFrame(benchmark::State& state) { RevealingPages(state, state.range(0), false); }
BENCHMARK(BM_TextWindowRevealFrame)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
// ---- end of the still page ----

// SetMenu of three entries: for each, the label's layout and the five frames built to it.
void BM_MenuSetMenu3(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(AvgGetScPlayer());
    ref_ptr<AVG_MenuWindow> window(new AVG_MenuWindow(director.get()));
    ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
    const char* texts[3] = {"まっすぐ家に帰る", "店に寄っていく", "噴水の前で待つ"};
    for (int32_t i = 0; i < 3; ++i) {
        menu->GetLongArray("menu_info/order")->SetAt(i + 1, i);
        const std::string item = "menu_item/" + std::to_string(i + 1) + "/";
        menu->GetString((item + "text").c_str())->Set(kp::Lit(texts[i]));
        menu->GetLong((item + "show").c_str())->Set(1);
    }
    for (auto _ : state) window->SetMenu(menu.get());
    window->SetMenu(nullptr);
    director->Term();
}
BENCHMARK(BM_MenuSetMenu3)->Unit(benchmark::kMicrosecond);

// A choice menu of `count` entries ("選択肢<n>", every one offered) as the page player shows
// it: set, added under the stage at 110 and opened. The column of a long menu reaches far past
// the screen: most of its entries are off it. The sizes: 10, 100 and the bound of a menu's
// entries (KEST_SC_MENU_ENTRY_LIMIT, 1,000).
struct ShownMenu : DirectorOnDemo {
    explicit ShownMenu(int32_t count) {
        if (!demo.error.empty()) return;
        window = ref_ptr<AVG_MenuWindow>(new AVG_MenuWindow(director.get()));
        menu = KestCreateCDBNode();
        for (int32_t i = 0; i < count; ++i) {
            menu->GetLongArray("menu_info/order")->SetAt(i + 1, i);
            const std::string item = "menu_item/" + std::to_string(i + 1) + "/";
            menu->GetString((item + "text").c_str())->Set((kp::Lit("選択肢") + std::to_string(i + 1)).c_str());
            menu->GetLong((item + "show").c_str())->Set(1);
        }
        root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    }
    ~ShownMenu() {
        if (window.get() == nullptr) return;
        Close();
        window->SetMenu(nullptr);
        director->Term();
    }
    // SetMenu, the window under the stage and the first frame of "open".
    void Open() {
        window->SetMenu(menu.get());
        root->AddChild(window.get(), 110);
        window->SetState("open");
        KestRunFrame();
    }
    void Close() {
        if (window->GetParent() == nullptr) return;
        window->RemoveFromParent();
        KestRunFrame();
    }
    ref_ptr<AVG_MenuWindow> window;
    ref_ptr<IKCDBNode> menu;
    KestRootJob* root = nullptr;
};

// One frame of play while an open menu waits for the choice (nothing moves).
void BM_MenuIdleFrame(benchmark::State& state) {
    ShownMenu shown(static_cast<int32_t>(state.range(0)));
    if (!shown.demo.error.empty()) {
        state.SkipWithError(shown.demo.error.c_str());
        return;
    }
    shown.Open();
    while (shown.window->IsBusy()) KestRunFrame();
    for (auto _ : state) KestRunFrame();
}
BENCHMARK(BM_MenuIdleFrame)->Arg(10)->Arg(100)->Arg(KEST_SC_MENU_ENTRY_LIMIT)->Unit(benchmark::kMicrosecond);

// Opening a menu: its entries built, the window added and the first frame of its fade.
void BM_MenuOpen(benchmark::State& state) {
    ShownMenu shown(static_cast<int32_t>(state.range(0)));
    if (!shown.demo.error.empty()) {
        state.SkipWithError(shown.demo.error.c_str());
        return;
    }
    for (auto _ : state) {
        shown.Open();
        state.PauseTiming();
        while (shown.window->IsBusy()) KestRunFrame();
        shown.Close();
        shown.window->SetMenu(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuOpen)->Arg(10)->Arg(100)->Arg(KEST_SC_MENU_ENTRY_LIMIT)->Unit(benchmark::kMillisecond);

// The entry frame's picture of the demo, loaded once per benchmark.
struct MenuFramePicture {
    MenuFramePicture() {
        if (demo.error.empty()) picture = KestLoadStagePicture("parts/frame/win_menu_base.pgx");
    }
    StartedDemo demo;
    ref_ptr<IKBg> picture;
};

const int32_t kMenuCells[6] = {1, 0, 3, 2, 4, 4};

// One frame of a stretch look whose size changes every frame (one build each) beside one
// whose size stays (no build after the first): the worth of the rebuild rule.
void BM_PatternStretch(benchmark::State& state, bool resize) {
    MenuFramePicture demo;
    if (demo.picture.get() == nullptr) {
        state.SkipWithError("no picture");
        return;
    }
    ref_ptr<KestSpritePatternEx> look(new KestSpritePatternEx(demo.picture.get(), 0, kMenuCells, false));
    look->SetState("off");
    int32_t n = 0;
    for (auto _ : state) {
        if (resize) look->SetSize(480 + (++n & 63), 48);
        look->OnFrame();
    }
    state.counters["builds"] = look->GetBuildCount();
}
void BM_PatternStretchResize(benchmark::State& state) { BM_PatternStretch(state, true); }
void BM_PatternStretchSteady(benchmark::State& state) { BM_PatternStretch(state, false); }
BENCHMARK(BM_PatternStretchResize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatternStretchSteady)->Unit(benchmark::kMicrosecond);

// One frame of a crop look whose state alternates: only the source rectangle moves.
void BM_PatternCrop(benchmark::State& state) {
    MenuFramePicture demo;
    if (demo.picture.get() == nullptr) {
        state.SkipWithError("no picture");
        return;
    }
    ref_ptr<KestSpritePatternEx> look(new KestSpritePatternEx(demo.picture.get(), 0, kMenuCells, true));
    int32_t n = 0;
    for (auto _ : state) {
        look->SetState((++n & 1) != 0 ? "off" : "on|focus");
        look->OnFrame();
    }
}
BENCHMARK(BM_PatternCrop)->Unit(benchmark::kMicrosecond);

template <class T>
void BM_EaseValue(benchmark::State& state) {
    const int32_t type = static_cast<int32_t>(state.range(0));
    const T from = static_cast<T>(10);
    const T to = static_cast<T>(250);
    for (auto _ : state) {
        for (int32_t elapsed = 0; elapsed <= 400; ++elapsed) {
            benchmark::DoNotOptimize(KestEaseValue<T>(type, 400, elapsed, from, to));
        }
    }
    state.SetItemsProcessed(state.iterations() * 401);
}
BENCHMARK_TEMPLATE(BM_EaseValue, unsigned char)->Name("BM_EaseValue/uchar")->DenseRange(0, 4);
BENCHMARK_TEMPLATE(BM_EaseValue, int)->Name("BM_EaseValue/int")->DenseRange(0, 4);
BENCHMARK_TEMPLATE(BM_EaseValue, float)->Name("BM_EaseValue/float")->DenseRange(0, 4);

}  // namespace

namespace {

// A ten-cell digit strip held by the digit sprites directly (no picture manager needed).
class StripDigit : public SimpleDigitSprite {
public:
    HRESULT SetPicture(const char*, int32_t, int32_t) override {
        static ref_ptr<IKBg> strip = KestCreateBgSized(90, 12, true, false);
        return GetPictureSprite()->SetBgCell(strip.get());
    }
};

ref_ptr<NumberSprite> MakeNumber() {
    ref_ptr<IKFactory> factory(new KestFactory2<DigitSprite, StripDigit>());
    ref_ptr<NumberSprite> n(new NumberSprite(factory.get(), "digits", 9, 12));
    n->SetPitch(9, 0);
    n->SetSize(200, 12);
    return n;
}

// A 64 x 48 frame picture with "%zoom" borders of 8 and a content area inset by 4.
ref_ptr<IKBg> FramePicture() {
    ref_ptr<IKBg> bg = KestCreateBgSized(64, 48, true, false);
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    const int32_t zoom[4] = {8, 8, 56, 40};
    const int32_t select[4] = {4, 4, 60, 44};
    for (int32_t i = 0; i < 4; ++i) {
        info->GetLongArray("LayerInfo/%zoom/0/rect")->SetAt(zoom[i], i);
        info->GetLongArray("LayerInfo/%select/0/rect")->SetAt(select[i], i);
    }
    IKBuffer* raw = nullptr;
    info->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    bg->SetNamedData("info", image.get());
    return bg;
}

}  // namespace

void BM_NumberSpriteSetValue18(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<NumberSprite> n = MakeNumber();
    int64_t values[2] = {123456789012345678LL, 876543210987654321LL};
    int32_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n->SetValue(values[i ^= 1], false));
}
BENCHMARK(BM_NumberSpriteSetValue18);

void BM_NumberSpriteCountFrame(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<KestCounter> counter(new KestCounter());
    KestRegisterInstance(IID_KestCounterInstance, counter.get());
    ref_ptr<NumberSprite> n = MakeNumber();
    int32_t now = 0;
    for (auto _ : state) {
        if (n->GetPendingDelta() == 0) n->AddValue(n->GetValue() > 500000000 ? -987654321 : 987654321, true);
        counter->Reset(now += 17);
        n->OnFrame();
    }
    KestRegisterInstance(IID_KestCounterInstance, nullptr);
}
BENCHMARK(BM_NumberSpriteCountFrame);

void BM_SelectBoxResize(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<IKBg> frame = FramePicture();
    ref_ptr<AvgSelectBox> box(new AvgSelectBox(frame.get()));
    int32_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(box->SetSize(SIZE{300 + (i ^= 1), 40}));
}
BENCHMARK(BM_SelectBoxResize);

void BM_SelectBoxSteady(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<IKBg> frame = FramePicture();
    ref_ptr<AvgSelectBox> box(new AvgSelectBox(frame.get()));
    box->SetSize(SIZE{300, 40});
    for (auto _ : state) benchmark::DoNotOptimize(box->SetSize(SIZE{300, 40}));
}
BENCHMARK(BM_SelectBoxSteady);

void BM_ListFrame50(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    root->Init(size);
    const int32_t cell[2] = {300, 40};
    ref_ptr<AvgList> list(new AvgList(cell, 1));
    list->SetSize(300, 480);
    ref_ptr<IKBg> frame = FramePicture();
    list->SetBoxPictures(frame.get(), frame.get(), nullptr);
    ref_ptr<IKBg> item = KestCreateBgSized(280, 32, true, false);
    for (int32_t id = 0; id < 50; ++id) list->AddItem(id, item.get());
    root->AddChild(list.get(), 0);
    list->SetSelectItem(3);
    list->SetConfirmItem(5);
    root->FramePass();
    for (auto _ : state) {
        list->Invalidate();
        root->FramePass();
        benchmark::ClobberMemory();
    }
    root->RemoveAllChildren();
}
BENCHMARK(BM_ListFrame50)->Unit(benchmark::kMicrosecond);

namespace {

void BM_HistoryStepReplay(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestSkipFade();
    IKScPlayer* player = AvgGetScPlayer();
    ref_ptr<AvgDirector> director(new AvgDirector(false));
    director->Init(player);
    director->Start();
    // Two entries on the demo's two backgrounds, so that every step rebuilds the stage.
    ref_ptr<IKCDBNode> history = KestCreateCDBNode();
    history->GetLong("info/num")->Set(2);
    history->GetLong("info/max")->Set(2);
    for (int32_t i = 0; i < 2; ++i) {
        const std::string at = "history/" + std::to_string(i) + "/";
        history->GetString((at + "text/text").c_str())->Set(kp::Lit("噴水の水音が、二人のあいだに戻ってきた。"));
        history->GetLong((at + "plane/bg/no").c_str())->Set(i + 1);
        history->GetLong((at + "exec_ptr/lineno").c_str())->Set(10 + i);
    }
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    ref_ptr<HistoyScreenJob> job(new HistoyScreenJob(player, history.get(), director.get()));
    root->AddChild(job.get(), 10001);
    ref_ptr<KestSpriteEffector> effector = AvgAttachHistoryEffector(job.get());
    KestRunFrame();
    int32_t i = 0;
    for (auto _ : state) {
        AvgReplayHistoryPage(director.get(), history->FindNode(("history/" + std::to_string(i++ % 2)).c_str()),
                             director->GetStandMng(), effector.get(), job.get());
    }
    if (effector.get() != nullptr) effector->SetActive(false);
    job->RemoveFromParent();
    KestRunFrame();
    director->Stop();
    director->Term();
}
BENCHMARK(BM_HistoryStepReplay)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_CommonMenuLayout10(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
    const char* labels[] = {"タイトルへ戻る", "ゲーム設定", "音響設定", "ミニゲーム設定", "ウィンドウ消去",
                            "スキップ", "ゲーム終了", "セーブ", "ロード", "閉じる"};
    int32_t id = 0;
    for (const char* label : labels) menu->AddItem(id++, kp::Lit(label));
    for (auto _ : state) {
        menu->Layout();
        benchmark::DoNotOptimize(menu->GetSize());
    }
}
BENCHMARK(BM_CommonMenuLayout10)->Unit(benchmark::kMicrosecond);

void BM_YesNoFirstFrame(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestSkipFade();
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    for (auto _ : state) {
        ref_ptr<AvgCommonYesNo> dialog(new AvgCommonYesNo());
        dialog->SetQuestion(kp::Lit("タイトルに戻ります。よろしいですか？"));
        root->AddChild(dialog.get(), 100000);
        dialog->SetVisible(false);
        KestRunFrame();
        state.PauseTiming();
        dialog->RemoveFromParent();
        dialog.release();
        KestRunFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_YesNoFirstFrame)->Unit(benchmark::kMicrosecond);

void BM_MessageWrap700(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    std::string text;
    while (text.size() < 80) text += kp::Lit("ロードに失敗しました。");  // wider than 700 pixels
    for (auto _ : state) {
        ref_ptr<AvgCommonMsgBox> box(new AvgCommonMsgBox());
        box->SetText(text.c_str());
        box->SetButtonMode(0);
        benchmark::DoNotOptimize(box->GetSize());
    }
}
BENCHMARK(BM_MessageWrap700)->Unit(benchmark::kMicrosecond);

void BM_ToolbarFrameHidden(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    ref_ptr<AvgToolBar> bar(new AvgToolBar());
    KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)->AddChild(bar.get(), 40000);
    KestRunFrame();
    for (auto _ : state) {
        bar->OnFrame();
        benchmark::DoNotOptimize(bar->GetSlideState());
    }
    if (bar->GetSlideState() != AvgToolBar::kHidden) state.SkipWithError("the bar did not stay hidden");
    bar->RemoveFromParent();
    KestRunFrame();
}
BENCHMARK(BM_ToolbarFrameHidden);

namespace {

void BM_SongSceneFrame60(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestSkipFade();
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (music == nullptr || root == nullptr) {
        state.SkipWithError("no music manager");
        return;
    }
    music->PlayFile("music/m90_komoriuta.wav", true, 0, 0, 0);
    ref_ptr<KestSpriteEffector> effector = AvgCreateSceneEffector();
    ref_ptr<KestSpriteBg> base = AvgAddPictureSprite("pic/ov/10111_base.pgx", 100);
    ref_ptr<KestSpriteBg> first = AvgAddPictureSprite("pic/ov/10111_l1.pgx", 300);
    ref_ptr<KestSpriteBg> second = AvgAddPictureSprite("pic/ov/10111_l2.pgx", 160);
    for (int32_t i = 0; i < 10; ++i) KestRunFrame();  // the music starts playing
    kp::SeedScriptRandom(1);
    std::vector<ref_ptr<ZSong_Particle>> particles;
    for (int32_t i = 0; i < 60; ++i) {
        // Lifetimes far beyond the run: every particle stays for every frame.
        particles.emplace_back(new ZSong_Particle(kp::ScriptRandom() % 35000, 1 << 30));
        root->AddChild(particles.back().get(), 200);
    }
    KestRunFrame();
    for (auto _ : state) KestRunFrame();
    int32_t alive = 0;
    for (auto& p : particles) alive += p->HasParent() ? 1 : 0;
    state.counters["alive"] = alive;  // 60 unless the music stopped
    for (auto& p : particles) p->RemoveFromParent();
    for (KestSprite* s : {static_cast<KestSprite*>(base.get()), static_cast<KestSprite*>(first.get()),
                          static_cast<KestSprite*>(second.get()), static_cast<KestSprite*>(effector.get())}) {
        if (s != nullptr) s->RemoveFromParent();
    }
    music->Stop(0);
    KestRunFrame();
}
BENCHMARK(BM_SongSceneFrame60)->Unit(benchmark::kMicrosecond);

void BM_LanceChargeFrame(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestSkipFade();
    ref_ptr<KestSpriteEffector> effector = AvgCreateSceneEffector();
    ref_ptr<KestSpriteBox> a = AvgAddWhiteBox(111, false);
    ref_ptr<KestSpriteBox> b = AvgAddWhiteBox(110, true);
    ref_ptr<KestSpriteBg> l = AvgAddPictureSprite("pic/ev/ev1007a_long.pgx", 101);
    ref_ptr<KestSpriteBg> g = AvgAddPictureSprite("pic/ev/ev1007a_bg.pgx", 100);
    if (!a || !b || !l || !g) {
        state.SkipWithError("the scene's sprites were not made");
        return;
    }
    a->SetAlpha(120);
    b->SetAlpha(200);
    l->SetOrigin(0, 606, 0);
    int32_t t = 0;
    static const int32_t kBands[3] = {1600, 1000, 400};
    for (auto _ : state) {
        // The rush of the first 3000 ms: the picture scaled from 1.5 to 1.0 while it slides.
        t = (t + 16) % 3000;
        const float s = KestEaseValue<float>(4, 3000, t, 1.5f, 1.0f);
        l->ResetMatrix(true);
        l->SetScale(s, s);
        l->ApplySpriteMatrix();
        const int32_t xv = KestEaseValue<int>(4, 3000, t, 0, -2000);
        l->SetPosition(static_cast<int32_t>(static_cast<float>(xv) * s), (t / 10 % 3) - 309, 0);
        g->SetPosition(static_cast<int32_t>(kp::GetTickCount() % 400u) - kBands[(t / 33) % 3], 0, 0);
        KestRunFrame();
    }
    for (KestSprite* s : {static_cast<KestSprite*>(a.get()), static_cast<KestSprite*>(b.get()),
                          static_cast<KestSprite*>(l.get()), static_cast<KestSprite*>(g.get()),
                          static_cast<KestSprite*>(effector.get())}) {
        s->RemoveFromParent();
    }
    KestRunFrame();
}
BENCHMARK(BM_LanceChargeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
