// Conversion kernels and the compressed-row decoders on an 800 x 600 picture, through the
// installed kernel table (KEST_CPU_FEATURES=<hex> chooses the roles), and, side by side,
// pixman's SRC conversions of the same pixels. The row conversions run at each level
// (/0 scalar reference, /1 SSE2, /2 AVX2; the label names what ran). The decoders run on output
// of the reference encoders made before the timed loop; they decode serially and have no fast
// forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pixel/kernel_table.h"
#include "tools/common/filter_row_encoder.h"
#include "tools/common/row_codec.h"
#include "tools/common/scene_picture.h"
#include "tools/common/residual_pool_encoder.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// The width must stay a multiple of 8, since the row filter works on kWidth / 8 blocks (here 100),
// and a multiple of 4 for pixman, whose strides are whole 32-bit words even at one byte per pixel.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

const std::vector<uint32_t>& Scene()
{
    // Built on the first call and shared read-only afterwards. Benchmarks whose kernel writes in
    // place, or whose peer wants a mutable pointer, take a copy.
    static const std::vector<uint32_t> scene = kest_tools::MakeScenePicture(kWidth, kHeight);
    return scene;
}

std::vector<uint8_t> Scene24()
{
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 3);
    for (size_t i = 0; i < size_t(kPixels); ++i) {
        // Lowest byte first, alpha dropped: 0xFF102030 is stored as 30 20 10.
        out[3 * i] = uint8_t(Scene()[i]);
        out[3 * i + 1] = uint8_t(Scene()[i] >> 8);
        out[3 * i + 2] = uint8_t(Scene()[i] >> 16);
    }
    return out;
}

std::vector<uint16_t> Scene555()
{
    std::vector<uint16_t> out(static_cast<size_t>(kPixels));
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t p = Scene()[i];
        // Keeps the top five bits of each channel and leaves bit 15 clear. For 0x00FF8040 the
        // fields are 31, 16 and 8, which pack to 0x7E08.
        out[i] = uint16_t(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
    }
    return out;
}

// Items are pixels, so the reported items per second read as pixels per second for the kernels and
// for pixman alike.
void Finish(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kPixels); }

// The kernels of one level (argument: 0 scalar reference, 1 SSE2, 2 AVX2) with the roles as the
// processor's feature word chose them; false when the processor has not got the level. The
// label names the implementation that ran.
bool AtLevel(benchmark::State& state, KestKernelSlotId slot)
{
    KestInitPixelKernels();
    if (KestSimdLevel(state.range(0)) > KestSimdBest()) {
        // Nothing has been installed for this level yet, so the caller can return at once, without
        // going through PerRow to put the kernels back.
        state.SkipWithError("not on this processor");
        return false;
    }
    // The table is global and keeps this level after the function returns. A caller that gets true
    // must go on to PerRow, which ends by restoring it.
    KestInstallPixelKernels(KestCpuFeatures, KestSimdLevel(state.range(0)));
    // Read only after the install, so that the label describes the kernels about to be timed.
    state.SetLabel(KestKernelSlotImplementation(slot));
    return true;
}

// Runs row(y) over the picture's rows, then puts back the setting's kernels.
template <class Row>
void PerRow(benchmark::State& state, Row row)
{
    for (auto _ : state) {
        // One iteration is a whole picture of 600 row calls, always from top to bottom.
        // BM_DecodeFilterRow depends on that order, because each row is decoded from the one above
        // it.
        for (int32_t y = 0; y < kHeight; ++y) row(y);
        benchmark::ClobberMemory();
    }
    Finish(state);
    // Without this the last level would stay in force for later benchmarks, and those that call
    // the table without AtLevel, such as BM_WindowDecompress, would run on it.
    KestInstallPixelKernels(KestCpuFeatures);
}

// Registers three runs, /0 to /2. The number reaches AtLevel as state.range(0), so a benchmark
// registered this way has to call AtLevel before its loop.
#define KEST_CONVERT_BENCHMARK(name) BENCHMARK(name)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)

void BM_24To32_800x600(benchmark::State& state)
{
    const std::vector<uint8_t> src = Scene24();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    if (!AtLevel(state, KestKernelSlotId::rgb24To32A)) return;
    PerRow(state, [&](int32_t y) {
        // The destination offset counts pixels and the source offset counts bytes: row 1 starts at
        // pixel 800 and at byte 2400.
        KestPixelKernels.rgb24To32A.fn(dst.data() + size_t(y) * kWidth, src.data() + size_t(y) * kWidth * 3, kWidth);
    });
}
KEST_CONVERT_BENCHMARK(BM_24To32_800x600);

void BM_555To32_800x600(benchmark::State& state)
{
    const std::vector<uint16_t> src = Scene555();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    if (!AtLevel(state, KestKernelSlotId::rgb555To32)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.rgb555To32.fn(dst.data() + size_t(y) * kWidth, src.data() + size_t(y) * kWidth, kWidth);
    });
}
KEST_CONVERT_BENCHMARK(BM_555To32_800x600);

void BM_32To565Dither_800x600(benchmark::State& state)
{
    std::vector<uint16_t> dst(static_cast<size_t>(kPixels));
    if (!AtLevel(state, KestKernelSlotId::rgb32To565Dither)) return;
    PerRow(state, [&](int32_t y) {
        // Besides the pointers and the width, this kernel is given a 0 and the row number, so the
        // row callback must pass the real y and not just the right addresses.
        KestPixelKernels.rgb32To565Dither.fn(dst.data() + size_t(y) * kWidth, Scene().data() + size_t(y) * kWidth,
                                             kWidth, 0, y);
    });
}
KEST_CONVERT_BENCHMARK(BM_32To565Dither_800x600);

void BM_CopyOpaque_800x600(benchmark::State& state)
{
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    if (!AtLevel(state, KestKernelSlotId::copyOpaque)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.copyOpaque.fn(dst.data() + size_t(y) * kWidth, Scene().data() + size_t(y) * kWidth, kWidth);
    });
}
KEST_CONVERT_BENCHMARK(BM_CopyOpaque_800x600);

// 8-bit indices through a 256-entry palette.
std::vector<uint8_t> Scene8()
{
    std::vector<uint8_t> out(static_cast<size_t>(kPixels));
    // The shift binds tighter than the XOR, and the cast keeps the low byte, so the index is blue
    // XOR green: 0x00102030 gives 0x30 ^ 0x20 = 0x10.
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(Scene()[i] ^ Scene()[i] >> 8);
    return out;
}
std::vector<uint32_t> Palette()
{
    std::vector<uint32_t> palette(256);
    // The product wraps at 32 bits and the shift leaves 24 bits of colour, so the top byte is free
    // for full alpha. Entry 0 is 0xFF000000 and entry 1 is 0xFF9E3779.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x9E3779B1u >> 8);
    return palette;
}

void BM_Expand8To32Pal_800x600(benchmark::State& state)
{
    const std::vector<uint8_t> src = Scene8();
    const std::vector<uint32_t> palette = Palette();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    if (!AtLevel(state, KestKernelSlotId::expand8To32Pal)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.expand8To32Pal.fn(dst.data() + size_t(y) * kWidth, src.data() + size_t(y) * kWidth, kWidth,
                                           palette.data());
    });
}
KEST_CONVERT_BENCHMARK(BM_Expand8To32Pal_800x600);

#ifdef KEST_HAVE_PIXMAN
// pixman's SRC composite from one format to another over the whole picture. pixman applies its
// ordered dither only in its wide (floating-point) pipeline: from 8-bit sources it truncates, so
// the dithered peer of our 5-6-5 dither reads the same pixels as floats.
void PixmanSrc(benchmark::State& state, pixman_format_code_t srcFormat, void* srcBits, int srcStride,
               pixman_format_code_t dstFormat, void* dstBits, int dstStride, bool dither)
{
    // pixman takes the bits as uint32_t* whatever the format, and the strides in bytes. The images
    // only wrap the caller's buffers, which must therefore outlive this call.
    pixman_image_t* s = pixman_image_create_bits(srcFormat, kWidth, kHeight, static_cast<uint32_t*>(srcBits), srcStride);
    pixman_image_t* d = pixman_image_create_bits(dstFormat, kWidth, kHeight, static_cast<uint32_t*>(dstBits), dstStride);
#if PIXMAN_VERSION >= PIXMAN_VERSION_ENCODE(0, 40, 0)
    // Dithering is a property of the destination image. Before pixman 0.40 there is no such call,
    // so the flag is ignored there; the one benchmark that sets it is compiled only from 0.40 on.
    if (dither) pixman_image_set_dither(d, PIXMAN_DITHER_ORDERED_BAYER_8);
#else
    (void)dither;
#endif
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dstBits);
        benchmark::ClobberMemory();
    }
    Finish(state);
    // Releases the image objects only; the pixels still belong to the caller's vectors.
    pixman_image_unref(s);
    pixman_image_unref(d);
}

void BM_PixmanR8G8B8ToX8R8G8B8_800x600(benchmark::State& state)
{
    std::vector<uint8_t> src = Scene24();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    // On a little-endian machine r8g8b8 lies in memory as blue, green, red, which is the order
    // Scene24 writes.
    PixmanSrc(state, PIXMAN_r8g8b8, src.data(), kWidth * 3, PIXMAN_x8r8g8b8, dst.data(), kWidth * 4, false);
}
BENCHMARK(BM_PixmanR8G8B8ToX8R8G8B8_800x600)->Unit(benchmark::kMicrosecond);

void BM_PixmanX1R5G5B5ToA8R8G8B8_800x600(benchmark::State& state)
{
    std::vector<uint16_t> src = Scene555();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    // The x1 format ignores bit 15, so pixman treats the source as opaque and fills the
    // destination alpha with 255.
    PixmanSrc(state, PIXMAN_x1r5g5b5, src.data(), kWidth * 2, PIXMAN_a8r8g8b8, dst.data(), kWidth * 4, false);
}
BENCHMARK(BM_PixmanX1R5G5B5ToA8R8G8B8_800x600)->Unit(benchmark::kMicrosecond);

void BM_PixmanX8R8G8B8ToA8R8G8B8_800x600(benchmark::State& state)
{
    // A copy, because PixmanSrc takes a mutable pointer and the shared scene is const.
    std::vector<uint32_t> src = Scene();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    // Reading the scene as x8r8g8b8 makes pixman ignore its alpha byte and write opaque pixels, so
    // this is more than a plain copy of the words.
    PixmanSrc(state, PIXMAN_x8r8g8b8, src.data(), kWidth * 4, PIXMAN_a8r8g8b8, dst.data(), kWidth * 4, false);
}
BENCHMARK(BM_PixmanX8R8G8B8ToA8R8G8B8_800x600)->Unit(benchmark::kMicrosecond);

// pixman's 8-bit indexed source through the same palette.
void BM_PixmanC8ToA8R8G8B8_800x600(benchmark::State& state)
{
    std::vector<uint8_t> src = Scene8();
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    // Static because the structure is large for the stack: besides the 256 colours it holds a
    // reverse table from colours to indices. That table can stay zero here, as the indexed image
    // is only read.
    static pixman_indexed_t indexed{};
    const std::vector<uint32_t> palette = Palette();
    for (uint32_t i = 0; i < 256; ++i) indexed.rgba[i] = palette[i];
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_c8, kWidth, kHeight, reinterpret_cast<uint32_t*>(src.data()), kWidth);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    // pixman keeps this pointer and does not copy the table, so indexed must live as long as the
    // image.
    pixman_image_set_indexed(s, &indexed);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    Finish(state);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanC8ToA8R8G8B8_800x600)->Unit(benchmark::kMicrosecond);

void BM_PixmanA8R8G8B8ToR5G6B5_800x600(benchmark::State& state)
{
    std::vector<uint32_t> src = Scene();
    std::vector<uint16_t> dst(static_cast<size_t>(kPixels));
    PixmanSrc(state, PIXMAN_a8r8g8b8, src.data(), kWidth * 4, PIXMAN_r5g6b5, dst.data(), kWidth * 2, false);
}
BENCHMARK(BM_PixmanA8R8G8B8ToR5G6B5_800x600)->Unit(benchmark::kMicrosecond);

#if PIXMAN_VERSION >= PIXMAN_VERSION_ENCODE(0, 40, 0)
void BM_PixmanFloatToR5G6B5Dither_800x600(benchmark::State& state)
{
    // Four floats per pixel in the order red, green, blue, alpha, hence 16 bytes per pixel in the
    // stride below. A channel value of 128 becomes about 0.502.
    std::vector<float> src(static_cast<size_t>(kPixels) * 4);
    for (size_t i = 0; i < size_t(kPixels); ++i) {
        const uint32_t p = Scene()[i];
        src[4 * i] = float((p >> 16) & 0xFF) / 255.0f;
        src[4 * i + 1] = float((p >> 8) & 0xFF) / 255.0f;
        src[4 * i + 2] = float(p & 0xFF) / 255.0f;
        src[4 * i + 3] = float(p >> 24) / 255.0f;
    }
    std::vector<uint16_t> dst(static_cast<size_t>(kPixels));
    PixmanSrc(state, PIXMAN_rgba_float, src.data(), kWidth * 16, PIXMAN_r5g6b5, dst.data(), kWidth * 2, true);
}
BENCHMARK(BM_PixmanFloatToR5G6B5Dither_800x600)->Unit(benchmark::kMicrosecond);
#endif
#endif

void BM_GreyRow_800x600(benchmark::State& state)
{
    // The kernel works in place, so it gets its own copy of the scene. The copy is not refilled
    // between iterations: later passes start from the output of the pass before.
    std::vector<uint32_t> pixels = Scene();
    if (!AtLevel(state, KestKernelSlotId::greyRow)) return;
    PerRow(state, [&](int32_t y) { KestPixelKernels.greyRow.fn(pixels.data() + size_t(y) * kWidth, kWidth); });
}
KEST_CONVERT_BENCHMARK(BM_GreyRow_800x600);

void BM_ApplyGamma_800x600(benchmark::State& state)
{
    // buildGammaTables is called through the kernel table before AtLevel runs, so the table has to
    // be set up here first.
    KestInitPixelKernels();
    uint8_t tables[768];
    const KestGammaParams params{2.2f, 0, 255, 1.8f, 0, 255, 1.4f, 0, 255};
    // Built once, before the level is chosen, so each level applies tables made the same way and
    // the building is not timed.
    KestPixelKernels.buildGammaTables.fn(tables, &params);
    std::vector<uint32_t> pixels = Scene();
    if (!AtLevel(state, KestKernelSlotId::applyGamma)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.applyGamma.fn(pixels.data() + size_t(y) * kWidth, kWidth, tables);
    });
}
KEST_CONVERT_BENCHMARK(BM_ApplyGamma_800x600);

void BM_Unpremultiply_800x600(benchmark::State& state)
{
    // A separate destination leaves the scene unchanged, so each iteration converts the same
    // input.
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
    if (!AtLevel(state, KestKernelSlotId::unpremultiply)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.unpremultiply.fn(dst.data() + size_t(y) * kWidth, Scene().data() + size_t(y) * kWidth, kWidth);
    });
}
KEST_CONVERT_BENCHMARK(BM_Unpremultiply_800x600);

// The scene's rows through the reference encoders, once.
struct EncodedScene {
    kest_tools::EncodedRows rows;
    std::vector<std::vector<uint32_t>> words;  // residual words per row
    std::vector<std::vector<uint8_t>> pools;   // the four lane pools of each row, back to back
};

const EncodedScene& Encoded()
{
    static const EncodedScene e = [] {
        // BM_DecodeResiduals and BM_WindowDecompress do not call AtLevel; they rely on this call,
        // made when they first ask for the encoded scene, to have the kernel table ready.
        KestInitPixelKernels();
        EncodedScene s;
        s.rows = kest_tools::EncodeRows(Scene().data(), kWidth, kHeight);
        // The first row is filtered against an all-zero row. BM_DecodeFilterRow keeps the same
        // zero row above its output, and the two must agree for the rows to decode.
        std::vector<uint32_t> previous(size_t(kWidth), 0);
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint32_t* row = Scene().data() + size_t(y) * kWidth;
            // EncodeRows has already chosen the block types, 100 per row, so row y uses entries
            // from y * 100 on. The words must be made with these types, since the decoder is given
            // the same ones.
            s.words.push_back(kest_tools::EncodeFilterRow(previous.data(), row, kWidth,
                                                          &s.rows.types[size_t(y) * (kWidth / 8)], s.rows.layout));
            std::vector<uint8_t> pools;
            for (int32_t lane = 0; lane < 4; ++lane) {
                // Each lane is one byte position of the 32-bit residual words, read with a step of
                // 4: lane 2 takes bytes 2, 6, 10 and so on.
                const auto pool = kest_tools::EncodeResidualLane(
                    reinterpret_cast<const uint8_t*>(s.words.back().data()) + lane, s.rows.residualCount, 4);
                // No separators are stored. The decoder finds each pool by adding up
                // rows.poolSizes, so the pools have to stand in lane order with exactly those
                // lengths.
                pools.insert(pools.end(), pool.begin(), pool.end());
            }
            s.pools.push_back(pools);
            // The next row is filtered against the original pixels of this one, which are what the
            // decoder has in the row above once it has decoded it.
            previous.assign(row, row + kWidth);
        }
        return s;
    }();
    return e;
}

void BM_DecodeResiduals_800x600(benchmark::State& state)
{
    const EncodedScene& e = Encoded();
    // Room for one row's residuals, used again for each row. The four lane decoders fill it byte
    // by byte, interleaved, as the encoder read it.
    std::vector<uint32_t> words(size_t(e.rows.residualCount));
    auto* lanes = reinterpret_cast<uint8_t*>(words.data());
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y) {
            const int32_t* sizes = &e.rows.poolSizes[size_t(y) * 4];
            const uint8_t* pool = e.pools[size_t(y)].data();
            // Lane 0 has an entry of its own and is decoded before the other three, which share
            // decodeResidualsNext.
            KestPixelKernels.decodeResidualsFirst.fn(lanes, e.rows.residualCount, pool, sizes[0]);
            for (int32_t lane = 1; lane < 4; ++lane) {
                // Steps over the pool of the lane before. With sizes 10, 20, 30 and 40 the pools
                // start at 0, 10, 30 and 60.
                pool += sizes[lane - 1];
                KestPixelKernels.decodeResidualsNext.fn(lanes + lane, e.rows.residualCount, pool, sizes[lane]);
            }
            benchmark::DoNotOptimize(words.data());
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_DecodeResiduals_800x600)->Unit(benchmark::kMicrosecond);

// The plain role decodes through the slot of the decoder from a given block, whose fast form is
// SSE2 at every level above the scalar one.
void BM_DecodeFilterRow_800x600(benchmark::State& state)
{
    const EncodedScene& e = Encoded();
    std::vector<uint32_t> out(size_t(kPixels) + kWidth, 0);  // a zero row above the picture
    const int32_t blocks = kWidth / 8;
    if (!AtLevel(state, KestKernelSlotId::decodeFilterRowFrom)) return;
    PerRow(state, [&](int32_t y) {
        // Because of the extra row, picture row y is written to row y + 1 of out, and row y of out
        // is its predecessor. For y = 0 that is the zero row, which is never overwritten.
        const uint32_t* previous = out.data() + size_t(y) * kWidth;
        KestPixelKernels.decodeFilterRow.fn(previous, kWidth, out.data() + size_t(y + 1) * kWidth, kWidth, kWidth,
                                            blocks, &e.rows.types[size_t(y) * size_t(blocks)], blocks, 8,
                                            e.words[size_t(y)].data(), e.rows.residualCount, 0, 0, 1);
    });
}
KEST_CONVERT_BENCHMARK(BM_DecodeFilterRow_800x600);

void BM_WindowDecompress(benchmark::State& state)
{
    const EncodedScene& e = Encoded();
    std::vector<uint8_t> out(e.rows.PoolBytes());
    std::vector<uint8_t> ring(4096);
    for (auto _ : state) {
        // Each iteration decodes the stream from its beginning, so the ring and the position must
        // go back to their starting state; otherwise back-references could pick up bytes left from
        // the previous pass.
        std::fill(ring.begin(), ring.end(), 0);
        int32_t position = e.rows.windowStart;
        size_t in = 0, at = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            int32_t written = 0;
            // The ring and the returned position carry over from row to row, so the packets must
            // be decompressed in order and none can be skipped. The size passed is what is left of
            // out, not the size of one row.
            position = KestPixelKernels.windowDecompress.fn(out.data() + at, int32_t(out.size() - at),
                                                            e.rows.packed.data() + in, e.rows.packetSizes[size_t(y)],
                                                            ring.data(), position, &written);
            in += size_t(e.rows.packetSizes[size_t(y)]);
            // The input moves on by the stored packet size, the output by what the kernel reports
            // it wrote, so the rows' pools end up back to back.
            at += size_t(written);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Throughput counts decompressed bytes, not the packed input.
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_WindowDecompress)->Unit(benchmark::kMicrosecond);

}  // namespace
