// Widgets: the list's layout pass over 1000 items with 20 in view, one frame of a running
// scroll animation (its step and the layout it asks for), and the root job's frame pass
// (input dispatch included) over 100 buttons.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "sprite/basic_list.h"
#include "sprite/ui_button.h"

namespace {

KestInterfaceMng& Manager() {
    static KestInterfaceMng mng;
    static ref_ptr<IKCounter> counter = [] {
        ref_ptr<IKCounter> c(new KestCounter());
        c->Reset(0);
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, c.get());
        return c;
    }();
    return mng;
}

class BenchList : public KestBasicList {
public:
    BenchList(const int32_t* cell, int32_t columns) : KestBasicList(cell, columns) {}
    // Puts the running animation half way through its time.
    void HalfWay() { scrollTimer_.Reset(scrollTime_ / 2); }
};

// 1000 items in 4 columns of 50 x 40 cells, a 200 x 200 view: 20 cells in view.
ref_ptr<BenchList> MakeList() {
    Manager();
    const int32_t cell[2] = {50, 40};
    ref_ptr<BenchList> list(new BenchList(cell, 4));
    list->SetSize(200, 200);
    for (int32_t id = 0; id < 1000; ++id) list->AddItem(id, nullptr);
    list->Relayout(false);
    return list;
}

void BM_ListRelayout1000Items20Visible(benchmark::State& state) {
    ref_ptr<BenchList> list = MakeList();
    for (auto _ : state) benchmark::DoNotOptimize(list->Relayout(false));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

void BM_ListScrollAnimationFrame(benchmark::State& state) {
    ref_ptr<BenchList> list = MakeList();
    const POINT ends[2] = {{0, 0}, {0, 4000}};
    int flip = 0;
    for (auto _ : state) {
        list->ScrollTo(&ends[flip ^= 1], true);
        list->HalfWay();
        list->OnInput(0, nullptr, nullptr);  // the animation step
        list->OnInput(0, nullptr, nullptr);  // the layout it asked for
    }
}

// 100 buttons of 60 x 30 in a 10 x 10 grid under a root job; one holds the focus.
void BM_InputPass100Buttons(benchmark::State& state) {
    Manager();
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    root->Init(size);
    std::vector<ref_ptr<KestBasicButton>> buttons;
    for (int i = 0; i < 100; ++i) {
        ref_ptr<KestSpriteParts> parts(new KestSpriteParts());
        parts->SetSize(60, 30);
        ref_ptr<KestBasicButton> b(new KestBasicButton(parts.get(), i % 3, i % 2 == 0));
        b->SetPosition((i % 10) * 70, (i / 10) * 40, 0);
        root->AddChild(b.get(), i);
        buttons.push_back(b);
    }
    root->FramePass();
    buttons[55]->SetFocus();
    for (auto _ : state) root->FramePass();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
    root->RemoveAllChildren();
}

}  // namespace

BENCHMARK(BM_ListRelayout1000Items20Visible);
BENCHMARK(BM_ListScrollAnimationFrame);
BENCHMARK(BM_InputPass100Buttons);
