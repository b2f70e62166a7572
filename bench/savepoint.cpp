// The save point and the global data: UpdateSavePoint with 300 local variables and a history
// of 10 entries, AddHistoryPage on a backlog held at its limit of 200, and the global data's
// image (the global node with 2000 read marks, written as a "CDBD" image into a sealed stream
// and sealed, all in memory).
#include <benchmark/benchmark.h>

#include <string>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/seal_stream.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"

namespace {

struct Player {
    Player() {
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> made;
        KestCreateInstance(CLSID_KestScenario, made);
        player.reset(static_cast<KestScenario*>(made.get()));
        settings = KestCreateCDBNode();
        settings->GetString("app/name")->Set("bench");
        player->Initialize(settings.get(), false);
    }
    ~Player() { player.release(); }

    // A page as the director shows it: a speaker, a text line and a stage.
    static ref_ptr<IKCDBNode> Page(int i) {
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        page->GetString("text/name")->Set(kp::Lit("表示"));
        page->GetString("text/text")->Set((std::string(kp::Lit("今日はいい天気ですね、と彼女は言った。")) + std::to_string(i)).c_str());
        page->GetLong("plane/bg/no")->Set(i);
        page->GetLong("music/no")->Set(3);
        page->GetString("exec_ptr/label")->Set("chapter1.scene");
        page->GetLong("exec_ptr/lineno")->Set(i);
        return page;
    }

    KestInterfaceMng mng;
    ref_ptr<KestScenario> player;
    ref_ptr<IKCDBNode> settings;
};

void BM_UpdateSavePoint(benchmark::State& state) {
    Player p;
    for (int i = 0; i < 300; ++i) p.player->DefineVariable(("f_" + std::to_string(i)).c_str(), true, i, true);
    for (int i = 0; i < 10; ++i) p.player->AddHistoryPage(Player::Page(i).get(), true);
    p.player->GetPageNode()->CopyFrom(Player::Page(99).get());
    for (auto _ : state) {
        p.player->UpdateSavePoint();
        benchmark::DoNotOptimize(p.player->GetSavePoint().localImage.get());
    }
}

void BM_AddHistoryPageAtLimit(benchmark::State& state) {
    Player p;
    for (int i = 0; i < 200; ++i) p.player->AddHistoryPage(Player::Page(i).get(), true);
    ref_ptr<IKCDBNode> page = Player::Page(1000);
    for (auto _ : state) p.player->AddHistoryPage(page.get(), true);
    state.counters["entries"] = p.player->GetHistoryCount();
}

void BM_GlobalDataImage(benchmark::State& state) {
    Player p;
    IKCDBNode* global = p.player->GetGlobalNode();
    for (int i = 0; i < 2000; ++i) global->GetLong(("labels/chapter" + std::to_string(i / 20) + ".scene" + std::to_string(i)).c_str())->Set(i);
    uint32_t bytes = 0;
    for (auto _ : state) {
        ref_ptr<KestSealStream> image(new KestSealStream());
        global->Save(image.get());
        ref_ptr<KestMemStream> sealed(new KestMemStream());
        bytes = image->WriteTo(sealed.get());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["sealed_bytes"] = bytes;
}

}  // namespace

BENCHMARK(BM_UpdateSavePoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddHistoryPageAtLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalDataImage)->Unit(benchmark::kMillisecond);
