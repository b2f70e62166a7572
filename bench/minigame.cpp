// The minigame: reading the largest chart the count field can announce; a frame of 2000 notes
// (about 40 in flight) on the real music manager playing on the headless device, where every
// note asks for the play position; a frame of the displays while they all move; and, on a copy
// of the build's demo game, a frame of the dancing character, one of the staff roll scrolling
// an 800 x 4000 text picture, drawn clipped to the screen, a frame of a whole free-play game of
// 2000 notes, and the opening of the free-play select screen with 20 songs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/music_mng_impl.h"
#include "audio/pcm_device_impl.h"
#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "game/app_class.h"
#include "minigame/character.h"
#include "minigame/chart_records.h"
#include "minigame/displays.h"
#include "minigame/free_play.h"
#include "minigame/minigame_run.h"
#include "minigame/key_check.h"
#include "minigame/snow_ball.h"
#include "minigame/staff_roll.h"
#include "platform/window.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "tools/common/bench_engine.h"
#include "tools/common/chart_writer.h"
#include "tools/common/game_setup.h"
#include "tools/common/message_pump.h"
#include "tools/common/recording_music.h"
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

// A copy of build/game with the game set up on it headless.
struct DemoGame {
    DemoGame() {
        setenv("KEST_PLATFORM", "headless", 1);
        setup = std::make_unique<KestGameSetup>(copy.path.string());
        if (!setup->Start(error) && error.empty()) error = "the game did not start";
        if (error.empty() && AvgGetScPlayer() == nullptr) error = "no player";
        if (error.empty()) KestSkipFade();
    }
    ~DemoGame() { setup.reset(); }
    KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

    KestBenchDemoCopy copy{"minigame"};
    std::string error;
    std::unique_ptr<KestGameSetup> setup;
};

void BM_CharacterFrame(benchmark::State& state) {
    DemoGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    AvgGetScPlayer()->GetGlobalNode()->GetLong("game/effect")->Set(1);
    ref_ptr<ZBC_Main> dancer(new ZBC_Main());
    dancer->SetPosition(0, 40, 0);
    game.Root()->AddChild(dancer.get(), 20);
    for (auto _ : state) KestRunFrame();
    dancer->RemoveFromParent();
    KestRunFrame();
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

void BM_StaffRollTextFrame800x4000(benchmark::State& state) {
    DemoGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    // The text: 800 x 4000 with a line of text every 40 px, its "%bg" layer the whole picture.
    ref_ptr<KestBg> text(new KestBg());
    text->Create(800, 4000, true, false);
    for (int32_t y = 0; y < 4000; ++y)
        for (int32_t x = 0; x < 800; ++x)
            text->GetRowTable()[y][x] = (y % 40 < 20 && x > 200 && x < 600) ? 0xFFFFFFFFu : 0x00000000u;
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    IKCDBDataLongArray* rect = info->GetLongArray("LayerInfo/%bg/0/rect");
    rect->SetAt(0, 0);
    rect->SetAt(0, 1);
    rect->SetAt(800, 2);
    rect->SetAt(4000, 3);
    IKBuffer* raw = nullptr;
    info->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    text->SetNamedData("info", image.get());
    ref_ptr<IKBgMng> pictures;
    KestQueryInstance<IKBgMng>(IID_KestBgMngInstance, pictures);
    pictures->AddToCache("pic/parts/staffroll/text.pgx", text.get(), 5);

    ref_ptr<IKMusicMng> real;
    KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, real);
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    ref_ptr<ZB_StaffRoll_Text> roll(new ZB_StaffRoll_Text());
    game.Root()->AddChild(roll.get(), 25);
    roll->SetState(ZB_StaffRoll_Text::kScrolling);
    for (auto _ : state) {
        music->position = (music->position + 17) % ZB_StaffRoll_Text::kScrollMs;  // a new y each frame
        KestRunFrame();
    }
    roll->RemoveFromParent();
    KestRunFrame();
    KestRegisterInstance(IID_KestMusicMngInstance, real.get());
}
BENCHMARK(BM_StaffRollTextFrame800x4000)->Unit(benchmark::kMicrosecond);

void BM_PlayFrameMode1(benchmark::State& state) {
    // A free-play game of a 2000-note chart (a note each 75 ms: about 40 in flight) over the
    // demo's 95 s staff-roll track, past its set-up: one turn of the play loop and its frame,
    // everything drawn.
    DemoGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    std::vector<KestChartRecord> records;
    for (int i = 0; i < 2000; ++i) records.push_back({3000 + 75 * i, static_cast<int8_t>(i % 6)});
    const std::vector<uint8_t> zbs = KestWriteChart(records);
    {
        std::ofstream out(game.copy.path / "data" / "score" / "bench2000_h.zbs", std::ios::binary);
        out.write(reinterpret_cast<const char*>(zbs.data()), static_cast<std::streamsize>(zbs.size()));
    }
    IKCDBNode* table = AvgGetScPlayer()->GetTableNode();
    table->GetString("music/190/filename")->Set("zb_staffroll.wav");
    table->GetString("music/190/score")->Set("bench2000");
    {
        ZbGameRun run(1, 190, 5131, true, true);
        if (!run.Start() || run.Notes().size() != 2000) {
            state.SkipWithError("the game did not start");
            return;
        }
        // Into the chart: the first notes in flight.
        for (int i = 0; i < 200 && run.Turn(); ++i) KestRunFrame();
        for (auto _ : state) {
            if (!run.Turn()) {
                state.SkipWithError("the game ended");
                break;
            }
            KestRunFrame();
        }
        if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->Stop(0);
    }
    KestRunFrame();
}
BENCHMARK(BM_PlayFrameMode1)->Unit(benchmark::kMicrosecond);

void BM_FreePlayMenuOpen20(benchmark::State& state) {
    // Building the select screen of 20 songs (each title drawn into a picture, two buttons a
    // row) and its first frame; taking it down is not timed.
    DemoGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    IKCDBNode* table = AvgGetScPlayer()->GetTableNode();
    for (int n = 100; n < 120; ++n) {
        const std::string at = "music/" + std::to_string(n) + "/";
        table->GetString((at + "filename").c_str())->Set("zb_song01.wav");
        table->GetString((at + "score").c_str())->Set("zb_song01");
        table->GetString((at + "title").c_str())->Set(("Song " + std::to_string(n)).c_str());
    }
    for (auto _ : state) {
        ZbSongSelectScreen screen;
        screen.Build();
        KestRunFrame();
        state.PauseTiming();
        screen.Remove();
        KestRunFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreePlayMenuOpen20)->Unit(benchmark::kMicrosecond);

}  // namespace
