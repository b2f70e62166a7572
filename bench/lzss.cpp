// LZSS throughput on 16 MB of text-like and picture-like data.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/lzss.h"

namespace {

// 16,777,216 bytes. PictureData writes kSize / 4 whole pixels, so the size has to stay a multiple
// of 4.
constexpr size_t kSize = 16u << 20;

// Both data sets draw from this one state, so their contents depend on which is built first:
// running only the picture benchmarks gives different noise than a full run.
uint32_t g_state = 1;
uint32_t Next() {
    g_state = g_state * 214013u + 2531011u;
    // Keeps bits 16 to 30, giving 0 to 32767. The first call turns state 1 into 2745024 and
    // returns 41.
    return (g_state >> 16) & 0x7FFF;
}

// Script-like lines: a small vocabulary, numbers and line ends.
const std::vector<uint8_t>& TextData() {
    // Built on the first call, which happens before Encode or Decode starts its timed loop.
    static const std::vector<uint8_t> data = [] {
        static const char* words[] = {"bg ", "chara ", "wait ", "se_play ", "\x81\x75", "\x81\x76", "name,",
                                      "voice_", "fade ", "the ", "and ", "\x82\xA0\x82\xA2", "\r\n"};
        std::vector<uint8_t> d;
        d.reserve(kSize);
        while (d.size() < kSize) {
            // The 13 must match the number of entries in words. A first draw of 41 picks index 2,
            // "wait ".
            const char* w = words[Next() % 13];
            while (*w && d.size() < kSize) d.push_back(static_cast<uint8_t>(*w++));
            if (Next() % 5 == 0)
                for (char c : std::to_string(Next() % 1000))
                    if (d.size() < kSize) d.push_back(static_cast<uint8_t>(c));
        }
        return d;
    }();
    return data;
}

// 32-bit pixels: gradients with flat areas and a little noise.
const std::vector<uint8_t>& PictureData() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kSize);
        const size_t width = 1024;
        for (size_t i = 0; i < kSize / 4; ++i) {
            const size_t x = i % width;
            const size_t y = i / width;
            // Tiles of 64 x 64 pixels, flat along diagonals: x = 64, y = 128 gives 1 + 2 = 3,
            // which is flat.
            const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
            const uint8_t noise = static_cast<uint8_t>(Next() & 3);
            // The cast wraps past 255: x = 1023 with noise 3 gives 258, stored as 2.
            d[i * 4 + 0] = flat ? 0x20 : static_cast<uint8_t>(x / 4 + noise);
            d[i * 4 + 1] = flat ? 0x40 : static_cast<uint8_t>(y / 4);
            d[i * 4 + 2] = flat ? 0x60 : static_cast<uint8_t>((x + y) / 8);
            d[i * 4 + 3] = 0xFF;
        }
        return d;
    }();
    return data;
}

void Encode(benchmark::State& state, const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size() * 2);
    uint32_t len = 0;
    for (auto _ : state) {
        // Constructing and destroying the coder is part of the time measured here, while Decode
        // reuses one object.
        auto lz = std::make_unique<KestLZSS>();
        uint8_t* block = out.data();
        // EncodeInto gets len by address and it is read as the packed size afterwards, so the full
        // buffer size is restored before each pass.
        len = static_cast<uint32_t>(out.size());
        lz->EncodeInto(in.data(), static_cast<uint32_t>(in.size()), &block, &len, false);
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
    // Packed size over input size from the last pass: 0.5 means half.
    state.counters["ratio"] = static_cast<double>(len) / static_cast<double>(in.size());
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& in) {
    auto lz = std::make_unique<KestLZSS>();
    std::vector<uint8_t> packed(in.size() * 2);
    uint8_t* block = packed.data();
    uint32_t len = static_cast<uint32_t>(packed.size());
    lz->EncodeInto(in.data(), static_cast<uint32_t>(in.size()), &block, &len, false);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        uint8_t* dst = out.data();
        benchmark::DoNotOptimize(lz->Decode(packed.data(), len, &dst, static_cast<uint32_t>(out.size()), nullptr, false));
    }
    // Counts unpacked bytes, so the rate compares directly with Encode.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_EncodeText(benchmark::State& s) { Encode(s, TextData()); }
void BM_EncodePicture(benchmark::State& s) { Encode(s, PictureData()); }
void BM_DecodeText(benchmark::State& s) { Decode(s, TextData()); }
void BM_DecodePicture(benchmark::State& s) { Decode(s, PictureData()); }

}  // namespace

BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond);
