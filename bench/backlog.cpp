// The director's backlog screen and page check: the screen job built over 1000 entries with its
// first frame (entry loading, the visible entries' text sprites laid out and drawn), one frame
// while the list scrolls, and the check of a page with ten standing pictures and two voices.
// No library does these jobs, so there is no peer beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/class_registry.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "director/history_text_job.h"
#include "director/kest_sc_director.h"
#include "platform/path.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "scenario/sc_scenario.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "tools/common/manual_counter.h"

namespace {

// Times the backlog screen and the page check on an engine set up once per process. The first call
// of Engine() creates the interface manager, registers the shared services and returns the counter
// whose time the scroll benchmark moves by hand; later calls only return that counter. The backlog
// benchmarks then call CachePictures(), build a job over the tree from Backlog() and drive it
// through FramePass() of a root job. BM_CheckPage needs no job: it hands the director a stub
// scenario and a page whose entries refer to each other by name and number.
KestManualCounter* Engine() {
    static ref_ptr<KestManualCounter> counter;
    if (!counter) {
        setenv("KEST_PLATFORM", "headless", 0);
        // As a static inside the function it is constructed when control first gets here, after
        // the platform has been chosen and before the registrations that follow.
        static KestInterfaceMng mng;
        KestRegisterEngineClasses();
        KestBuildBlendTables();
        counter = ref_ptr<KestManualCounter>(new KestManualCounter());
        KestRegisterInstance(IID_KestCounterInstance, counter.get());
        static ref_ptr<KestFontMaker> maker(new KestFontMaker());
        // One maker is registered under both identifiers, so the font sets given to it below are
        // the same through either.
        KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
        KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
        static ref_ptr<KestFont> font(new KestFont());
        font->Create(24, kp::Lit("ＭＳ ゴシック"), 4);
        KestFontStyle style;
        style.flags = KEST_FONTSTYLE_FILL;
        style.fill = KestFontColor{255, 255, 255, 255};
        maker->RegisterFontSet(FONTSET_DefaultText, font.get(), &style);
        maker->RegisterFontSet(FONTSET_DefaultRuby, font.get(), &style);
    }
    return counter.get();
}

// A picture of w x h with a description made by the configuration database's writer.
ref_ptr<IKBg> Described(int32_t w, int32_t h, IKCDBNode* description) {
    ref_ptr<IKBg> picture = KestCreateBgSized(w, h, true, false);
    picture->Fill(0x80404040u, nullptr);
    IKBuffer* raw = nullptr;
    description->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    // Takes over the reference that SaveToBuffer() returned, so it is not counted twice.
    image.attach(raw);
    picture->SetNamedData("info", image.get());
    return picture;
}

// Stores the edges in the order left, top, right, bottom under the layer's path. "%up" with 700,
// 50, 740, 90 goes to LayerInfo/%up/0/rect and describes a 40 x 40 area.
void Rect(IKCDBNode* d, const char* layer, int32_t l, int32_t t, int32_t r, int32_t b) {
    IKCDBDataLongArray* a = d->GetLongArray((std::string("LayerInfo/") + layer + "/0/rect").c_str());
    const int32_t v[4] = {l, t, r, b};
    for (int32_t i = 0; i < 4; ++i) a->SetAt(v[i], i);
}

// A picture of cells side by side, whose description gives the size of one cell and not of the
// whole: 6 cells of 40 x 40 make a picture 240 wide and 40 high.
ref_ptr<IKBg> Strip(int32_t cells, int32_t w, int32_t h) {
    ref_ptr<IKCDBNode> d = KestCreateCDBNode();
    d->GetLong("PgxInfo/num")->Set(cells);
    d->GetLong("PgxInfo/width")->Set(w);
    d->GetLong("PgxInfo/height")->Set(h);
    return Described(cells * w, h, d.get());
}

// The screen's pictures in the picture manager's cache under their file names.
void CachePictures() {
    static ref_ptr<KestBgMng> manager;
    // Both backlog benchmarks come through here, and the second finds the work done. Engine() has
    // to run first, because it creates the interface manager.
    if (manager) return;
    manager = ref_ptr<KestBgMng>(new KestBgMng());
    KestRegisterInstance(IID_KestBgMngInstance, manager.get());
    // Keeps a reference to each picture until the process ends, whatever the cache does with its
    // own.
    static std::vector<ref_ptr<IKBg>> held;
    const auto cache = [](const char* file, const ref_ptr<IKBg>& picture) {
        held.push_back(picture);
        manager->AddToCache((std::string("pic/parts/history/") + file).c_str(), picture.get(), 5);
    };
    ref_ptr<IKCDBNode> base = KestCreateCDBNode();
    // The sizes have to agree with the pictures cached below: the four button areas are 40 x 40
    // like the button cells, and the two pick areas are 20 x 20 like the slider's cells.
    Rect(base.get(), "%text", 50, 50, 650, 550);
    Rect(base.get(), "%up", 700, 50, 740, 90);
    Rect(base.get(), "%down", 700, 500, 740, 540);
    Rect(base.get(), "%exit", 700, 550, 740, 590);
    Rect(base.get(), "%play", 700, 300, 740, 340);
    Rect(base.get(), "%pick_up", 710, 100, 730, 120);
    Rect(base.get(), "%pick_down", 710, 460, 730, 480);
    cache("history_base.pgx", Described(800, 600, base.get()));
    for (const char* b : {"up", "down", "exit", "play"}) {
        cache((std::string("history_btn_") + b + ".pgx").c_str(), Strip(6, 40, 40));
    }
    cache("history_slider_pick.pgx", Strip(4, 20, 20));
    // Written out instead of made by Strip(), because this picture needs a layer rectangle besides
    // its cell size.
    ref_ptr<IKCDBNode> select = KestCreateCDBNode();
    select->GetLong("PgxInfo/num")->Set(1);
    select->GetLong("PgxInfo/width")->Set(30);
    select->GetLong("PgxInfo/height")->Set(30);
    Rect(select.get(), "%zoom", 10, 10, 20, 20);
    cache("history_select.pgx", Described(30, 30, select.get()));
}

// 1000 entries of a name and two lines of text.
ref_ptr<IKCDBNode> Backlog() {
    ref_ptr<IKCDBNode> b = KestCreateCDBNode();
    // The count equals the maximum, so the backlog is full.
    b->GetLong("info/max")->Set(1000);
    b->GetLong("info/num")->Set(1000);
    const std::string text = kp::Lit("今日は朝から雨が降っていた。「傘を持って行こう」と彼女は言った。空はまだ暗い。");
    for (int32_t i = 0; i < 1000; ++i) {
        // Entry 7, for example, has its strings at history/7/text/name and history/7/text/text.
        const std::string at = "history/" + std::to_string(i) + "/text/";
        b->GetString((at + "name").c_str())->Set(kp::Lit("美緒"));
        b->GetString((at + "text").c_str())->Set(text.c_str());
    }
    return b;
}

// Lets the benchmark hold the list in the middle of a scroll.
class ScrollingJob : public HisotryTextJob {
public:
    using HisotryTextJob::HisotryTextJob;
    // Sets the inherited counter directly, so the scroll stands at a chosen point without the
    // clock moving.
    void HoldScroll(int32_t elapsed) { scrollCounter_.Reset(elapsed, 0); }
};

void BM_BacklogOpen1000(benchmark::State& state) {
    Engine();
    CachePictures();
    ref_ptr<IKCDBNode> backlog = Backlog();
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    root->Init(size);
    for (auto _ : state) {
        ref_ptr<HisotryTextJob> job(new HisotryTextJob(nullptr, backlog.get()));
        root->AddChild(job.get(), 10001);
        root->FramePass();
        benchmark::DoNotOptimize(job->GetLoadedCount());
        // Taking the job out and running the frame after it are not timed, so each iteration adds
        // its job to a root without the previous one.
        state.PauseTiming();
        job->RemoveFromParent();
        root->FramePass();
        state.ResumeTiming();
    }
    root->RemoveAllChildren();
}
BENCHMARK(BM_BacklogOpen1000)->Unit(benchmark::kMillisecond);

void BM_BacklogScrollFrame1000(benchmark::State& state) {
    KestManualCounter* counter = Engine();
    CachePictures();
    ref_ptr<IKCDBNode> backlog = Backlog();
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    root->Init(size);
    ref_ptr<ScrollingJob> job(new ScrollingJob(nullptr, backlog.get()));
    root->AddChild(job.get(), 10001);
    for (int i = 0; i < 400; ++i) {  // every entry loaded, the list settled
        // The clock stands still unless it is moved here: 400 frames of 16 advance it by 6400.
        counter->time += 16;
        root->FramePass();
    }
    int32_t elapsed = 100;
    // The engine clock is not moved inside the timed loop; what changes from frame to frame is the
    // held scroll point, 100 and 200 in turn.
    for (auto _ : state) {
        // Two points of one scroll in turn: every shown entry moves each frame.
        job->HoldScroll(elapsed);
        elapsed = elapsed == 100 ? 200 : 100;
        root->FramePass();
        benchmark::DoNotOptimize(job->GetScrollPosition());
    }
    // Shows how many entries were loaded, so a run timed on a partly loaded list can be told
    // apart.
    state.counters["loaded"] = job->GetLoadedCount();
    root->RemoveAllChildren();
}
BENCHMARK(BM_BacklogScrollFrame1000)->Unit(benchmark::kMicrosecond);

// A scenario reduced to what the check needs here: a table to look names up in, and a log that
// drops the text and counts the calls. The table stays owned by the player; GetTableNode() only
// lends it.
class CheckPlayer : public KestScenario {
public:
    CheckPlayer() : table_(KestCreateCDBNode()) {}
    IKCDBNode* GetTableNode() override { return table_.get(); }
    void Log(const char*) override { ++lines; }
    ref_ptr<IKCDBNode> table_;
    int64_t lines = 0;
};

void BM_CheckPage(benchmark::State& state) {
    Engine();
    static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kest-bench-backlog";
    std::filesystem::create_directories(folder / "voice");
    // The voice files hold just the four characters RIFF and no sound. They are the only files
    // written to the folder; the picture names set below get none.
    for (const char* v : {"v001.wav", "v002.wav"}) std::ofstream(folder / "voice" / v) << "RIFF";
    kp::SetGameDir(folder.string());
    ref_ptr<CheckPlayer> player(new CheckPlayer());
    ref_ptr<IKCDBNode> page = KestCreateCDBNode();
    for (int32_t i = 0; i < 10; ++i) {
        const std::string name = "c" + std::to_string(i);
        // Table and page must agree for each picture. For i = 4 the table holds stand/c4/stx and
        // face 4 under "casual", and the page asks for name c4, cloth "casual" and face 4. Only
        // even numbers name that cloth, so the ten pictures do not all take the same form.
        player->table_->GetString(("stand/" + name + "/stx").c_str())->Set((name + ".stx").c_str());
        player->table_->GetLong(("stand/" + name + "/face_map/casual/" + std::to_string(i)).c_str())->Set(i);
        const std::string at = "plane/stand/" + std::to_string(i) + "/";
        page->GetString((at + "name").c_str())->Set(name.c_str());
        page->GetString((at + "cloth").c_str())->Set(i % 2 == 0 ? "casual" : "");
        page->GetLong((at + "face").c_str())->Set(i);
    }
    // The 3 in this path is the background number that the page gives on the next line.
    player->table_->GetString("bg/3/filename")->Set("bg03.pgx");
    page->GetLong("plane/bg/no")->Set(3);
    // Both voices share one string, joined by a full-width at sign: v001.wav＠v002.wav.
    page->GetString("text/voice")->Set((std::string("v001.wav") + kp::Lit("＠") + "v002.wav").c_str());
    ref_ptr<KestScDirector> director(new KestScDirector());
    for (auto _ : state) benchmark::DoNotOptimize(director->CheckPage(player.get(), page.get(), 0));
    // The player outlives the loop, so this is the total over all iterations and grows with their
    // number.
    state.counters["reports"] = static_cast<double>(player->lines);
    kp::SetGameDir("");
}
BENCHMARK(BM_CheckPage)->Unit(benchmark::kMicrosecond);

}  // namespace
