// Configuration database: path reads of settings, child insertion, and image save/load.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"

namespace {

// Each benchmark calls this before it creates its first node. The manager is built on the first
// call and then shared by all of them until the process ends.
KestInterfaceMng& Manager() {
    static KestInterfaceMng mng;
    return mng;
}

// 10^6 reads of settings paths per iteration, the way the engine reads its settings.
void BM_PathReads(benchmark::State& state) {
    Manager();
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    const char* paths[] = {"/config/screen/text_speed", "/config/sound/bgm_volume", "/config/system/cpu_share",
                           "page_setting/window/hide", "flags/route_a"};
    // Asking for a path that is not in the tree yet still gives a usable node, as the Set on the
    // next line relies on, so these calls also fill the tree.
    for (int i = 0; i < 200; ++i) root->GetLong(("/config/misc/item" + std::to_string(i)).c_str());
    for (const char* p : paths) root->GetLong(p)->Set(1);
    for (auto _ : state) {
        // All five settings hold 1, so sum ends at 1000000. Handing it to DoNotOptimize keeps the
        // compiler from dropping the reads.
        int64_t sum = 0;
        for (int i = 0; i < 1000000; ++i) sum += root->GetLong(paths[i % 5])->Get();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}

// 10^5 children created under one node per iteration.
void BM_ChildInsertions(benchmark::State& state) {
    Manager();
    // The names are built before the timed loop, so string formatting is not part of the measured
    // cost.
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i) names.push_back("child" + std::to_string(i));
    for (auto _ : state) {
        ref_ptr<IKCDBNode> root = KestCreateCDBNode();
        for (const auto& n : names) root->CreateChild(n.c_str());
        benchmark::DoNotOptimize(root.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

// Save and load of a tree of 10^4 nodes with a few values each.
void BM_ImageRoundTrip(benchmark::State& state) {
    Manager();
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    for (int i = 0; i < 10000; ++i) {
        // The nodes spread over 100 groups of 100: i = 1234 becomes g34/n1234.
        IKCDBNode* n = root->CreateNode(("g" + std::to_string(i % 100) + "/n" + std::to_string(i)).c_str());
        n->GetLong("v")->Set(i);
        n->GetString("s")->Set("some text");
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        ref_ptr<KestMemStream> s(new KestMemStream());
        bytes = root->Save(s.get());
        // Back to the start, because Save leaves the stream position behind the image that Load
        // has to read.
        s->Seek(0);
        ref_ptr<IKCDBNode> other = KestCreateCDBNode();
        benchmark::DoNotOptimize(other->Load(s.get()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

}  // namespace

BENCHMARK(BM_PathReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildInsertions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageRoundTrip)->Unit(benchmark::kMillisecond);
