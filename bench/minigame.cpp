// The minigame: reading the largest chart the count field can announce; a frame of 2000 notes
// (about 40 in flight) on the real music manager playing on the headless device, where every
// note asks for the play position; and a frame of the displays while they all move.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "audio/music_mng_impl.h"
#include "audio/pcm_device_impl.h"
#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/window.h"
#include "data/mem_stream.h"
#include "minigame/chart_records.h"
#include "minigame/displays.h"
#include "minigame/key_check.h"
#include "minigame/snow_ball.h"
#include "platform/window.h"
#include "tools/common/chart_writer.h"
#include "tools/common/message_pump.h"
#include "tools/common/wave_writer.h"

namespace {

void BM_ReadChart65535(benchmark::State& state) {
    std::vector<KestChartRecord> records;
    for (int i = 0; i < 65535; ++i) records.push_back({3000 + 125 * i, static_cast<int8_t>(i % 16)});
    const std::vector<uint8_t> zbs = KestWriteChart(records);
    for (auto _ : state) {
        KestChartRecords chart = KestReadChartRecords(zbs.data(), zbs.size());
        benchmark::DoNotOptimize(chart.records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(zbs.size()));
}
BENCHMARK(BM_ReadChart65535);

// The engine pieces a minigame frame needs: the headless sound device behind a window, the
// published counter, a root job with an input and the key reader.
struct Stage {
    Stage() {
        setenv("KEST_PLATFORM", "headless", 0);
        KestCreateInterfaceMng();
        counter = ref_ptr<IKCounter>(new KestCounter());
        KestRegisterInstance(IID_KestCounterInstance, counter.get());
        window = ref_ptr<KestWindow>(new KestWindow());
        window->CreateEx(0, "bench", kp::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
        device = ref_ptr<KestPcmDevice>(new KestPcmDevice());
        device->Init(window.get());
        root = ref_ptr<KestRootJob>(new KestRootJob());
        const int32_t size[2] = {800, 600};
        root->Init(size);
        keys = ref_ptr<ZB_KeyCheck>(new ZB_KeyCheck());
        root->AddChild(keys.get(), 0);
    }
    ~Stage() {
        root->RemoveAllChildren();
        keys.release();
        root.release();
        device->Term();
        device.release();
        window.release();
        KestRegisterInstance(IID_KestCounterInstance, nullptr);
        counter.release();
        KestReleaseInterfaceMng();
    }
    ref_ptr<IKCounter> counter;
    ref_ptr<KestWindow> window;
    ref_ptr<KestPcmDevice> device;
    ref_ptr<KestRootJob> root;
    ref_ptr<ZB_KeyCheck> keys;
};

void BM_NotesFrame2000(benchmark::State& state) {
    Stage stage;
    ref_ptr<KestMusicMng> music(new KestMusicMng());
    music->Init(stage.device.get());
    KestRegisterInstance(IID_KestMusicMngInstance, static_cast<IKMusicMng*>(music.get()));
    const kestwave::Bytes pcm =
        kestwave::PcmWave16(kestwave::Sine(44100 * 20, 2, 44100, 440.0, 4000.0), 2, 44100);
    ref_ptr<KestMemStream> piece(new KestMemStream());
    piece->Write(pcm.data(), static_cast<uint32_t>(pcm.size()));
    piece->Seek(0);
    music->PlayStream(piece.get(), true, 0, 0, 0);
    kestpump::PumpFor(2000);
    const int32_t now = music->GetPosition();
    // One note each 75 ms from 1000 ms before now: about 40 in flight, the rest waiting.
    std::vector<ref_ptr<SnowBall>> notes;
    for (int i = 0; i < 2000; ++i) {
        ref_ptr<SnowBall> n(new SnowBall(i % 6, stage.keys.get(), nullptr, nullptr, false));
        n->Schedule(static_cast<int64_t>(now) - 1000 + 75 * i - 3000, 3000);
        stage.root->AddChild(n.get(), 25);
        notes.push_back(n);
    }
    stage.root->FramePass();
    for (auto _ : state) stage.root->FramePass();
    state.SetItemsProcessed(state.iterations() * 2000);
    notes.clear();
    stage.root->RemoveAllChildren();
    music->Term();
    KestRegisterInstance(IID_KestMusicMngInstance, nullptr);
}
BENCHMARK(BM_NotesFrame2000)->Unit(benchmark::kMicrosecond);

void BM_DisplaysFrame(benchmark::State& state) {
    // The bar stepping, the score rolling, the cut-in zooming and 40 marks sinking, each
    // restarted when it ends; 10 ms of engine time per frame.
    Stage stage;
    ref_ptr<ZB_Score> score(new ZB_Score(0, true));
    stage.root->AddChild(score.get(), 20);
    ref_ptr<ZB_Cutin> cutin(new ZB_Cutin());
    stage.root->AddChild(cutin.get(), 40);
    std::vector<ref_ptr<ZB_Result>> marks;
    int32_t time = 0;
    for (auto _ : state) {
        time += 10;
        stage.counter->Reset(time);
        if (score->GetShownGauge() == score->GetGauge()) score->AddGauge(score->GetGauge() ? -200 : 200);
        if (score->GetScoreNum()->GetShown() == score->GetScoreNum()->GetTotal()) score->AddScore(180 * 9999);
        if (!cutin->IsActive()) cutin->Start();
        if (marks.empty() || marks.front()->GetState() == 3) {
            marks.clear();
            for (int i = 0; i < 40; ++i) {
                ref_ptr<ZB_Result> m(new ZB_Result());
                stage.root->AddChild(m.get(), 30);
                m->Show(20 * i, 300, i % 3);
                marks.push_back(m);
            }
        }
        stage.root->FramePass();
    }
    marks.clear();
}
BENCHMARK(BM_DisplaysFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
