// Picture sprites and their builders: the "%zoom" frame of a 64 x 48 parts picture built to
// 780 x 160 with stretched and with tiled pieces; a frame pass of 200 moving 64 x 32 cells on
// an 800 x 600 screen; the text scanner reading up to a delimiter 64 KiB away; and the
// box-filtered reduction of an 800 x 600 picture to 128 x 96 (a save thumbnail) beside
// pixman's separable box filter at the same scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/text_scanner.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "render/bg.h"
#include "sprite/bg_builders.h"
#include "sprite/sprite_bg.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Builds pictures and their layout data in memory, then times zoom building, sprite frames, text
// scanning and shrinking on them. Picture fills a bitmap from the Pixel pattern, and Describe
// attaches a node tree to it as "info", which carries the zoom layer or the cell grid. The manager
// is a function static shared by the benchmarks; Picture calls this function first so that the
// manager exists before a bitmap is created. Inputs are prepared ahead of each timed loop, which
// leaves only the measured operation and the release of its result inside.
KestInterfaceMng& Manager() {
    static KestInterfaceMng mng;
    return mng;
}

// A repeating opaque pattern whose channels wrap at 256: Pixel(100, 50) has red 500 & 0xFF = 244,
// green 450 & 0xFF = 194 and blue 150, giving 0xFFF4C296.
uint32_t Pixel(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
}

ref_ptr<IKBg> Picture(int32_t w, int32_t h, bool alpha) {
    Manager();
    ref_ptr<IKBg> bg = KestCreateBg();
    bg->Create(w, h, alpha, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bg->GetRowTable()[y][x] = Pixel(x, y);
    return bg;
}

// Saves the node's contents into a buffer and hangs that on the picture, so callers must fill the
// node before calling this.
void Describe(IKBg* bg, IKCDBNode* node) {
    IKBuffer* raw = nullptr;
    node->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    bg->SetNamedData("info", image.get());
}

// A 64 x 48 frame picture whose "%zoom" layer is {8, 8, 56, 40}.
ref_ptr<IKBg> FramePicture(const char* option) {
    ref_ptr<IKBg> bg = Picture(64, 48, true);
    ref_ptr<IKCDBNode> node = KestCreateCDBNode();
    IKCDBDataLongArray* rect = node->GetLongArray("LayerInfo/%zoom/0/rect");
    const int32_t r[4] = {8, 8, 56, 40};
    for (int32_t i = 0; i < 4; ++i) rect->SetAt(r[i], i);
    node->GetString("LayerInfo/%zoom/0/option")->Set(option);
    Describe(bg.get(), node.get());
    return bg;
}

void BuildZoom(benchmark::State& state, const char* option) {
    ref_ptr<IKBg> parts = FramePicture(option);
    for (auto _ : state) {
        IKBg* out = nullptr;
        KestBuildZoomBg(parts.get(), nullptr, 780, 160, &out);
        benchmark::DoNotOptimize(out);
        // The builder hands back a raw reference, released here in each iteration; the test covers
        // a build that leaves it null.
        if (out) out->Release();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 780 * 160);
}

// The two zoom benchmarks differ only in this option string, which FramePicture stores with the
// layer.
void BM_BuildZoomBgStretch(benchmark::State& state) { BuildZoom(state, "true;true"); }
void BM_BuildZoomBgTile(benchmark::State& state) { BuildZoom(state, "false;false"); }

// 200 cells of a 4-cell strip, each moving by a pixel every frame.
void BM_SpriteBgFramePass200(benchmark::State& state) {
    Manager();
    // 256 x 32 holds the four 64 x 32 cells that the node below describes; the two must be changed
    // together.
    ref_ptr<IKBg> strip = Picture(256, 32, true);
    ref_ptr<IKCDBNode> node = KestCreateCDBNode();
    node->GetLong("PgxInfo/num")->Set(4);
    node->GetLong("PgxInfo/width")->Set(64);
    node->GetLong("PgxInfo/height")->Set(32);
    Describe(strip.get(), node.get());
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    root->Init(size);
    std::vector<ref_ptr<KestSpriteBg>> sprites;
    for (int32_t i = 0; i < 200; ++i) {
        ref_ptr<KestSpriteBg> s(new KestSpriteBg());
        s->SetBgCell(strip.get());
        s->SelectCell(i % 4);
        root->AddChild(s.get(), 0);
        sprites.push_back(s);
    }
    int32_t frame = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 200; ++i) {
            // 736 is 800 - 64 and 568 is 600 - 32, so a cell stays wholly on the screen and wraps
            // to the other side. Sprite 20 starts at 740 % 736 = 4 and 1060 % 568 = 492.
            sprites[size_t(i)]->SetPosition((i * 37 + frame) % 736, (i * 53 + frame) % 568, 0);
        }
        root->FramePass();
        ++frame;
    }
    // Detaches the sprites while the vector still holds them, after the timing has ended.
    root->RemoveAllChildren();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
}

// The repeated literal is eight bytes long, so 8192 copies make exactly 65,536. It is split before
// "c" because a hex escape takes in every hex digit that follows, and "c" is one.
void BM_ScannerReadUntil64K(benchmark::State& state) {
    // Double-byte characters (some with the trail byte ">") and ASCII, then the delimiter.
    std::string text;
    while (text.size() < 65536) text += "ab \x83\x3E\x95\x5C" "c";
    text += ">end";
    for (auto _ : state) {
        // A new scanner and an empty output string in each iteration make the read start from the
        // beginning of the text.
        KestTextScanner s(text.c_str(), false);
        std::string out;
        s.ReadUntil(">", &out, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ShrinkBg800x600To128x96(benchmark::State& state) {
    ref_ptr<IKBg> source = Picture(800, 600, false);
    for (auto _ : state) {
        ref_ptr<IKBg> out = KestShrinkBg(source.get(), SIZE{128, 96});
        benchmark::DoNotOptimize(out.get());
    }
    // Counts source pixels, as the pixman benchmark does, so the two rates compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 800 * 600);
}

#ifdef KEST_HAVE_PIXMAN
// pixman's separable convolution with box kernels at the scale 800 / 128 = 600 / 96 = 6.25.
void BM_PixmanBoxShrink800x600To128x96(benchmark::State& state) {
    std::vector<uint32_t> src(800 * 600);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) src[size_t(y) * 800 + size_t(x)] = Pixel(x, y);
    std::vector<uint32_t> dst(128 * 96);
    // pixman uses these pixels in place without copying them, so both vectors must outlive the
    // images. The stride is in bytes, hence the factor of 4.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, src.data(), 800 * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, 128, 96, dst.data(), 128 * 4);
    // A pixman transform maps destination to source coordinates, so shrinking takes a scale above
    // 1: 6.25, which is exactly 409600 in 16.16 fixed point.
    const pixman_fixed_t scale = pixman_double_to_fixed(800.0 / 128.0);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, scale, scale);
    pixman_image_set_transform(s, &t);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, scale, scale, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    // pixman copies the parameters into the image, so the caller still owns the allocated array
    // and frees it below.
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, 128, 96);
        benchmark::DoNotOptimize(dst.data());
    }
    free(params);
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 800 * 600);
}
// Registered inside the #ifdef because the function exists only when pixman is available.
BENCHMARK(BM_PixmanBoxShrink800x600To128x96);
#endif

}  // namespace

BENCHMARK(BM_BuildZoomBgStretch);
BENCHMARK(BM_BuildZoomBgTile);
BENCHMARK(BM_SpriteBgFramePass200);
BENCHMARK(BM_ScannerReadUntil64K);
BENCHMARK(BM_ShrinkBg800x600To128x96);
