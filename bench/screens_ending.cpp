// bench-screens, the ending: the name entry and the ending on a copy of the demo game, headless.
// BM_NameQueryOpen builds the name query (the prompt laid out and rendered, the window picture
// built to its size, the three buttons) and runs its first frame; BM_NameCheck checks a
// passing three-character given and family name against the refusal lists; BM_FinFrame is one
// frame of the closing picture with its five flakes. BM_DialogOverlayFrame presents an 800 x 600
// frame with the name dialog drawn over it, beside BM_PresentFrame without a dialog: the
// difference is the dialog's cost per presented frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/window.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "screens/fin_snow.h"
#include "screens/name_dialog.h"
#include "screens/name_query.h"
#include "tools/common/bench_demo.h"
#include "tools/common/bench_engine.h"
#include "tools/common/game_setup.h"

namespace {

struct StartedDemo : KestBenchStartedDemo {
    StartedDemo() : KestBenchStartedDemo("game") {}
};

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

void BM_NameQueryOpen(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestSkipFade();
    const std::string prompt = kp::Lit("主人公の名前を決定してください。\n現在の名前は「カザミ　ソウマ」です。");
    for (auto _ : state) {
        ref_ptr<NameEnteryQueryWindow> query(new NameEnteryQueryWindow());
        query->SetText(prompt.c_str());
        Root()->AddChild(query.get(), 100000);
        KestRunFrame();
        benchmark::DoNotOptimize(query->GetSize()[0]);
        state.PauseTiming();
        query->RemoveFromParent();
        KestRunFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NameQueryOpen)->Unit(benchmark::kMicrosecond);

void BM_NameCheck(benchmark::State& state) {
    const std::string given = kp::Lit("ソウマ"), family = kp::Lit("カザミ");
    for (auto _ : state) benchmark::DoNotOptimize(AvgCheckNames(nullptr, given.c_str(), family.c_str()));
}
BENCHMARK(BM_NameCheck);

void BM_FinFrame(benchmark::State& state) {
    StartedDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    KestSkipFade();
    ref_ptr<KestSpriteBg> fin = KestCreateSpriteBg();
    ref_ptr<IKBg> picture = KestLoadBg("pic/parts/staffroll/fin.pgx", 5);
    fin->SetBgCell(picture.get());
    Root()->AddChild(fin.get(), 100);
    kp::SeedScriptRandom(1);
    std::vector<ref_ptr<Fin_Snow>> flakes;
    for (int i = 0; i < 5; ++i) {
        flakes.emplace_back(new Fin_Snow());
        Root()->AddChild(flakes.back().get(), 150);
    }
    for (auto _ : state) KestRunFrame();
}
BENCHMARK(BM_FinFrame)->Unit(benchmark::kMicrosecond);

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

void PresentLoop(benchmark::State& state, bool withDialog) {
    setenv("KEST_PLATFORM", "headless", 1);
    kp::WNDCLASS wc;
    wc.proc = PlainProc;
    kp::RegisterClass(wc);
    HWND main = kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    HWND dialog = nullptr;
    if (withDialog) {
        AvgSetNameDialogNames(kp::Lit("山田"), kp::Lit("太郎"));
        dialog = AvgCreateNameDialog(main);
        kp::SetWindowPos(dialog, nullptr, 280, 245, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
        kp::ShowWindow(dialog, kp::SW_SHOW);
    }
    std::vector<uint32_t> frame(800 * 600, 0xFF204060);
    const RECT dirty{100, 100, 300, 200};  // a typical partial frame: the dialog is drawn anyway
    kp::PresentFrame(main, frame.data(), 800, 600, 800 * 4, nullptr);
    for (auto _ : state) {
        frame[150 * 800 + 150] ^= 1;
        kp::PresentFrame(main, frame.data(), 800, 600, 800 * 4, &dirty);
    }
    if (dialog != nullptr) kp::DestroyWindow(dialog);
    kp::DestroyWindow(main);
}

void BM_PresentFrame(benchmark::State& state) { PresentLoop(state, false); }
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

void BM_DialogOverlayFrame(benchmark::State& state) { PresentLoop(state, true); }
BENCHMARK(BM_DialogOverlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

