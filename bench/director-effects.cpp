// The director's effects: a distortion frame (the grid moved, every cell mapped back from its
// moved corners, the undistorted picture over it at strength 128) with cells of 100 and 20
// pixels, beside pixman drawing the same cells with one projective composite each (nearest
// filter, the same sampling); one page's pass over 20 running continual effects; and the 19
// effect-line words through the interpreter's check mode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/sc_distortion.h"
#include "render/bg.h"
#include "scenario/sc_scenario.h"
#include "tools/common/bench_engine.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Both frame benchmarks use this one size and count its pixels as items, so their items per second
// compare directly.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// Builds an opaque test picture whose neighbouring pixels differ, so displaced sampling yields
// visibly different colours. Each channel keeps the low 8 bits: at x = 60, y = 30 red is 300 & 255
// = 44, green 270 & 255 = 14 and blue 60 ^ 30 = 34.
ref_ptr<IKBg> Picture() {
    ref_ptr<IKBg> picture = KestCreateBgSized(kWidth, kHeight, false, false);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            picture->GetRowTable()[y][x] = 0xFF000000u | uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 |
                                           uint32_t((x ^ y) & 0xFF);
        }
    }
    return picture;
}

using Plugin = KestEffectDistortion::DistortionPulugin;

void BM_DistortionFrame(benchmark::State& state, int32_t cell) {
    KestBenchEngine();
    ref_ptr<IKBg> source = Picture();
    ref_ptr<IKBg> target = KestCreateBgSized(kWidth, kHeight, false, false);
    ref_ptr<KestEffectDistortion> effector(new KestEffectDistortion(cell, cell, 1.0f, 1.0f));
    Plugin* plugin = effector->GetDistortion();
    plugin->Attach(effector.get());
    effector->SetAlpha(128);
    const RECT clip{0, 0, kWidth, kHeight};
    plugin->Update(source.get());
    // The grid is moved once, outside the timing; the loop pays for Update and Draw only.
    plugin->MoveGrid(400);
    for (auto _ : state) {
        plugin->Update(source.get());
        plugin->Draw(target.get(), &clip, source.get());
        benchmark::DoNotOptimize(target->GetBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// The last argument is the cell size, used for both width and height. Name() replaces the
// slash-joined name the macro would build.
BENCHMARK_CAPTURE(BM_DistortionFrame, 800x600Cell100, 100)->Name("BM_DistortionFrame800x600Cell100");
BENCHMARK_CAPTURE(BM_DistortionFrame, 800x600Cell20, 20)->Name("BM_DistortionFrame800x600Cell20");

#ifdef KEST_HAVE_PIXMAN
// The projective transform taking the unit square's corners (0,0) (1,0) (0,1) (1,1) to p[0..3].
void SquareToQuad(const double p[4][2], double m[3][3]) {
    const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1];
    // The corners arrive row by row, but the formulas below go round the outline, so p[3] becomes
    // point 2 and p[2] point 3.
    const double x2 = p[3][0], y2 = p[3][1], x3 = p[2][0], y3 = p[2][1];
    // Both sums are zero for a parallelogram, where g and h stay 0 and the transform is affine.
    // With corners (0,0) (100,0) (0,100) (110,120), sx = 10 and sy = 20, which gives g = -2/13 and
    // h = -1/13.
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double g = 0.0, h = 0.0;
    if (sx != 0.0 || sy != 0.0) {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        // The cross product of the two edges meeting at the moved (1,1) corner; those edges must
        // not lie along one line.
        const double den = dx1 * dy2 - dx2 * dy1;
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
    }
    // The g * x1 term cancels the perspective divisor at (1,0): (x1 + g * x1) / (1 + g) = x1. The
    // h terms do the same at (0,1).
    m[0][0] = x1 - x0 + g * x1;
    m[0][1] = x3 - x0 + h * x3;
    m[0][2] = x0;
    m[1][0] = y1 - y0 + g * y1;
    m[1][1] = y3 - y0 + h * y3;
    m[1][2] = y0;
    m[2][0] = g;
    m[2][1] = h;
    m[2][2] = 1.0;
}

// One composite per cell: the destination cell (an axis-aligned rectangle) maps to the moved
// source quadrilateral through a projective transform, sampled nearest.
void BM_PixmanCells800x600Cell100(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<IKBg> source = Picture();
    ref_ptr<IKBg> target = KestCreateBgSized(kWidth, kHeight, false, false);
    // Serves only as a source of grid points here, with no effector; cell size, factors and the
    // MoveGrid argument match the 100-pixel distortion benchmark.
    Plugin plugin(100, 100, 1.0f, 1.0f);
    plugin.BuildGrid(kWidth, kHeight);
    plugin.MoveGrid(400);
    // pixman works directly on the picture's memory without copying it, so source and target must
    // outlive the two images. The stride is in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(source->GetBits()), source->GetPitch());
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(target->GetBits()), target->GetPitch());
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const auto& grid = plugin.GetGrid();
    const int32_t columns = plugin.GetColumns();
    const int32_t rows = plugin.GetRows();
    for (auto _ : state) {
        // Rows and columns count grid points, not cells, so the last point of each direction only
        // closes the cell before it.
        for (int32_t i = 0; i + 1 < rows; ++i) {
            for (int32_t j = 0; j + 1 < columns; ++j) {
                // The order must be the one SquareToQuad expects: top left, top right, bottom
                // left, bottom right.
                const DistortionGridPoint* c[4] = {&grid[i * columns + j], &grid[i * columns + j + 1],
                                                   &grid[(i + 1) * columns + j], &grid[(i + 1) * columns + j + 1]};
                const double quad[4][2] = {{double(c[0]->x), double(c[0]->y)}, {double(c[1]->x), double(c[1]->y)},
                                           {double(c[2]->x), double(c[2]->y)}, {double(c[3]->x), double(c[3]->y)}};
                double m[3][3];
                SquareToQuad(quad, m);
                // Destination pixels relative to the cell's origin, scaled to the unit square.
                const int32_t w = c[1]->baseX - c[0]->baseX;
                const int32_t h = c[2]->baseY - c[0]->baseY;
                // An empty cell has nothing to draw, and the scaling below would divide by its
                // zero size.
                if (w <= 0 || h <= 0) continue;
                pixman_f_transform f;
                // Folds u = (X - baseX) / w and v = (Y - baseY) / h into the matrix, so it takes
                // absolute destination pixels. For an unmoved 100-pixel cell at x = 200 the x row
                // becomes 100 / 100 = 1, 0 and 200 - 100 * 200 / 100 = 0, the identity.
                for (int r = 0; r < 3; ++r) {
                    f.m[r][0] = m[r][0] / w;
                    f.m[r][1] = m[r][1] / h;
                    f.m[r][2] = m[r][2] - (m[r][0] * c[0]->baseX / w + m[r][1] * c[0]->baseY / h);
                }
                pixman_transform t;
                pixman_transform_from_pixman_f_transform(&t, &f);
                // pixman transforms map destination to source, hence the direction from cell to
                // moved quadrilateral. All cells share src, so it is set before each composite.
                pixman_image_set_transform(src, &t);
                // The source origin repeats the cell's origin because the matrix expects absolute
                // coordinates; 0, 0 would shift the sampling of every cell not at the origin.
                pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, c[0]->baseX, c[0]->baseY, 0, 0,
                                         c[0]->baseX, c[0]->baseY, w, h);
            }
        }
        benchmark::DoNotOptimize(target->GetBits());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PixmanCells800x600Cell100);
#endif

// A page's pass over 20 running shakes on layers: each entry handed to its effect again.
void BM_RunContinualEffects20(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<KestScenario> player(new KestScenario());
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(player.get());
    director->CreateRootSprite();
    ref_ptr<IKCDBNode> page = KestCreateCDBNode();
    for (int32_t i = 0; i < 20; ++i) {
        // Key and id are numbered, giving twenty separate entries rather than one overwritten; all
        // share the target.
        IKCDBNode* entry = page->CreateNode(("effect/continual/shake" + std::to_string(i)).c_str());
        entry->GetString("command")->Set("shake");
        entry->GetString("param/id")->Set(("shake" + std::to_string(i)).c_str());
        entry->GetString("param/target")->Set("bg");
        entry->GetString("param/x")->Set("10,200,0");
        entry->GetString("param/time")->Set("0,0,0");
        entry->GetLong("sys/lifetime")->Set(0);
    }
    // This untimed pass sees lifetime 0; the entries are then set to 1, so starting the shakes
    // stays out of the measurement.
    director->RunContinualEffects(page.get());
    for (int32_t i = 0; i < 20; ++i) page->GetLong(("effect/continual/shake" + std::to_string(i) + "/sys/lifetime").c_str())->Set(1);
    for (auto _ : state) director->RunContinualEffects(page.get());
    director->Term();
}
BENCHMARK(BM_RunContinualEffects20);

// The 19 words with their usual parameters, checked.
void BM_ExecEffectLineCheck19(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<KestScenario> player(new KestScenario());
    player->SetLogStream(nullptr, false);
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(player.get());
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> words = {
        {"stop", {{"id", "a"}}}, {"continue", {{"id", "a"}}}, {"se_stop", {{"id", "a"}}},
        {"se", {{"file", "a.wav"}}}, {"se_loop", {{"file", "a.wav"}}},
        {"se_auto_mute", {{"target_id", "a"}, {"true_name", "b"}}}, {"shake", {{"x", "10,200,0"}, {"time", "500"}}},
        {"yugami", {{"id", "y"}}}, {"st_move", {{"char", "c"}, {"pos", "0,0"}}}, {"wait_st_move", {}},
        {"s_fade", {{"param", "a=1&b=2"}}}, {"st_fade", {}}, {"text_effect", {}}, {"text_speed", {{"time", "20"}}},
        {"wait", {{"time", "100"}}}, {"m_fade", {}}, {"voice_volume", {}}, {"hide", {}},
        {"macro", {{"label", "m"}, {"param", "1,2"}}},
    };
    // The command nodes are built beforehand, leaving only the interpreter calls in the timed
    // loop.
    std::vector<ref_ptr<IKCDBNode>> lines;
    for (const auto& [word, params] : words) {
        ref_ptr<IKCDBNode> line = KestCreateCDBNode();
        line->GetString("command")->Set(word);
        // Words without parameters, such as hide, still get an empty param node.
        IKCDBNode* node = line->CreateNode("param");
        for (const auto& [key, value] : params) node->GetString(key)->Set(value);
        lines.push_back(line);
    }
    ref_ptr<IKCDBNode> page = KestCreateCDBNode();
    for (auto _ : state) {
        for (const ref_ptr<IKCDBNode>& line : lines) benchmark::DoNotOptimize(director->ExecEffectLine(line.get(), page.get(), true));
    }
    // Must equal the number of entries in the table above, or the rate per word is wrong.
    state.SetItemsProcessed(state.iterations() * 19);
    director->Term();
}
BENCHMARK(BM_ExecEffectLineCheck19);

}  // namespace
