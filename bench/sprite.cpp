// Sprites: the root job's frame pass over a page of text (500 glyph-sized painting sprites
// under one drawable layer), unchanged and with one sprite moving; the hit test of a plain and
// of a transformed sprite; and building a rotated, scaled matrix.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/interface_mng.h"
#include "core/root_job.h"
#include "sprite/sprite_base.h"

namespace {

KestInterfaceMng& Manager() {
    static KestInterfaceMng mng;
    return mng;
}

// A glyph-like sprite that paints nothing: the pass itself is measured.
class Glyph : public KestSprite {
public:
    Glyph() { flags_ = kFlagDrawable | kFlagPaints; }
};

// 25 rows of 20 characters of 24 x 24 pixels, the way a text window lays out a page.
struct Page {
    ref_ptr<KestRootJob> root;
    ref_ptr<KestSprite> layer;
    std::vector<ref_ptr<Glyph>> glyphs;

    Page() {
        Manager();
        root.reset(new KestRootJob());
        const int32_t size[2] = {800, 600};
        root->Init(size);
        layer.reset(new KestSprite());
        layer->SetPosition(40, 0, 0);
        root->AddChild(layer.get(), 0);
        for (int i = 0; i < 500; ++i) {
            ref_ptr<Glyph> g(new Glyph());
            g->SetPosition((i % 20) * 36, (i / 20) * 24, 0);
            g->SetSize(24, 24);
            layer->AddChild(g.get(), 0);
            glyphs.push_back(g);
        }
        root->FramePass();
        root->FramePass();
    }
    ~Page() { root->RemoveAllChildren(); }
};

void BM_FramePass500Unchanged(benchmark::State& state) {
    Page page;
    for (auto _ : state) page.root->FramePass();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 500);
}

void BM_FramePass500OneMoved(benchmark::State& state) {
    Page page;
    Glyph* moving = page.glyphs[250].get();
    int32_t step = 0;
    for (auto _ : state) {
        moving->SetPosition(360 + (step++ & 1) * 8, 300, 0);
        page.root->FramePass();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 500);
}

// 1000 points across and around a 200 x 100 sprite per iteration.
template <bool kTransformed>
void HitTest(benchmark::State& state) {
    ref_ptr<KestSprite> s(new KestSprite());
    s->SetPosition(300, 250, 0);
    s->SetSize(200, 100);
    if (kTransformed) {
        KestSpriteMatrix m;
        m.SetRotation(0.3f, 0, 0);
        m.SetScale(1.5f, 1.5f);
        m.ApplyTo(s.get());
    }
    s->UpdateWorldState(nullptr, nullptr);
    std::vector<POINT> points;
    for (int i = 0; i < 1000; ++i) points.push_back(POINT{200 + (i * 37) % 400, 200 + (i * 53) % 200});
    for (auto _ : state) {
        int32_t hits = 0;
        for (const POINT& p : points) hits += s->HitTest(&p) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

void BM_HitTestPlain(benchmark::State& state) { HitTest<false>(state); }
void BM_HitTestMatrix(benchmark::State& state) { HitTest<true>(state); }

void BM_ApplyToRotateScale(benchmark::State& state) {
    ref_ptr<KestSprite> s(new KestSprite());
    s->SetSize(200, 100);
    KestSpriteMatrix m;
    float angle = 0;
    for (auto _ : state) {
        angle += 0.01f;
        m.SetRotation(angle, 0, 0);
        m.SetScale(1.25f, 0.75f);
        m.ApplyTo(s.get());
        benchmark::DoNotOptimize(s->GetMatrix());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_FramePass500Unchanged);
BENCHMARK(BM_FramePass500OneMoved);
BENCHMARK(BM_HitTestPlain);
BENCHMARK(BM_HitTestMatrix);
BENCHMARK(BM_ApplyToRotateScale);
