// Load time of an 800 x 600 picture per file type: the readers the loader module runs
// (".pgx" with the engine's LZSS, ".png" through libpng, ".jpg" through libjpeg, ".bmp" ours),
// each from a file held in memory to the picture's pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/picture_bmp.h"
#include "data/picture_pgx.h"
#include "platform/picture_codec.h"

namespace {

// Encodes one synthetic picture into four file formats and times how long each decoder takes to
// turn the bytes back into pixels. A small integer stands for the format: File builds and keeps
// the bytes for that number, and Run loops a decoder, passed in as a lambda, over them. Nothing
// else ties the two together, so each BM_ function must pass the number whose encoder matches its
// decoder.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// Something like a game's picture: a soft gradient, flat panels with a translucent edge, and
// a band of fine detail.
kp::PictureData Picture() {
    kp::PictureData p;
    p.width = kWidth;
    p.height = kHeight;
    p.alpha = true;
    p.pixels.resize(size_t(kWidth) * kHeight);
    // The seed is fixed, so each call produces the same noise and the same picture.
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Integer division keeps the ramp within 0 to 254: x = 799 gives 203745 / 800 = 254.
            uint32_t r = uint32_t(x * 255 / kWidth);
            uint32_t g = uint32_t(y * 255 / kHeight);
            uint32_t b = 128;
            uint32_t a = 255;
            // The bounds are exclusive: the panel spans x 101 to 699, with nine columns of alpha
            // 128 at either side and alpha 200 between them.
            if (x > 100 && x < 700 && y > 420 && y < 580) {
                r = 20, g = 30, b = 60;
                a = (x < 110 || x > 690) ? 128 : 200;
            }
            if (y > 200 && y < 260) {
                noise = noise * 1103515245u + 12345u;
                b = (noise >> 16) & 0xFF;
            }
            // Packed as 0xAARRGGBB; the top left pixel is 0xFF000080.
            p.pixels[size_t(y) * kWidth + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return p;
}

const std::vector<uint8_t>& File(int type) {
    static std::vector<uint8_t> files[4];
    // The first call for a type pays for the encoding; Run makes that call ahead of its loop,
    // which keeps it out of the timing.
    if (files[type].empty()) {
        const kp::PictureData p = Picture();
        switch (type) {
            case 0: KestEncodePgx(p, nullptr, 0, files[0]); break;
            case 1: kp::EncodePng(p, files[1]); break;
            case 2: kp::EncodeJpeg(p, 90, files[2]); break;
            default: KestEncodeBmp(p, 32, false, files[3]); break;
        }
    }
    return files[type];
}

template <class Decode>
void Run(benchmark::State& state, int type, Decode decode) {
    const std::vector<uint8_t>& file = File(type);
    for (auto _ : state) {
        // Constructed anew in each iteration, so no decode can reuse the pixel storage of the one
        // before.
        kp::PictureData out;
        if (!decode(file, out)) {
            state.SkipWithError("the picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.counters["file_bytes"] = double(file.size());
    // Counts decoded pixels, 1,920,000 bytes per iteration, not file bytes, so the rates compare
    // across formats.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_LoadPgx(benchmark::State& state) {
    Run(state, 0, [](const std::vector<uint8_t>& f, kp::PictureData& out) {
        return SUCCEEDED(KestDecodePgx(f.data(), f.size(), out, nullptr, nullptr));
    });
}
void BM_LoadPng(benchmark::State& state) {
    Run(state, 1, [](const std::vector<uint8_t>& f, kp::PictureData& out) { return kp::DecodePng(f.data(), f.size(), out); });
}
void BM_LoadJpg(benchmark::State& state) {
    Run(state, 2, [](const std::vector<uint8_t>& f, kp::PictureData& out) { return kp::DecodeJpeg(f.data(), f.size(), out); });
}
void BM_LoadBmp(benchmark::State& state) {
    Run(state, 3, [](const std::vector<uint8_t>& f, kp::PictureData& out) {
        return SUCCEEDED(KestDecodeBmp(f.data(), f.size(), out));
    });
}

}  // namespace

BENCHMARK(BM_LoadPgx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBmp)->Unit(benchmark::kMillisecond);
