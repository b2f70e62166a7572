// Fixtures of the picture tests: an interface manager with the real loader module, small
// pictures, and PNG files written byte by byte (stored deflate blocks), so that every colour
// type, depth and damage can be made exactly.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/mem_stream.h"
#include "platform/path.h"
#include "platform/picture_codec.h"
#include "render/bg.h"
#include "render/bg_loader.h"

namespace kest_picture_test {

// An interface manager with module/loader.dll of the build loaded; afterwards the game folder
// is `gameDir` (the module is looked for inside the game folder only while it loads).
class LoaderScope {
public:
    explicit LoaderScope(const std::string& gameDir = KEST_GAME_BUILD_DIR) {
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        EXPECT_EQ(KestCreateInterfaceMng(), S_OK);
        loaded = KestGetInterfaceMng()->LoadModule("module/loader.dll");
        kp::SetGameDir(gameDir);
    }
    ~LoaderScope() {
        KestReleaseInterfaceMng();
        kp::SetGameDir("");
    }
    LoaderScope(const LoaderScope&) = delete;
    LoaderScope& operator=(const LoaderScope&) = delete;

    HRESULT loaded = E_FAIL;
};

// A picture whose every pixel differs: the colour of (x, y) from a small hash, alpha from
// another (0 without alpha).
inline kp::PictureData Pattern(int32_t width, int32_t height, bool alpha, uint32_t seed = 1) {
    kp::PictureData p;
    p.width = width;
    p.height = height;
    p.alpha = alpha;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
            h = h * 2654435761u;
            const uint32_t rgb = (h >> 8) & 0x00FFFFFFu;
            p.pixels.push_back(alpha ? (rgb | ((h & 0xFFu) << 24)) : rgb);
        }
    }
    return p;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

inline ref_ptr<KestMemStream> StreamOf(const std::vector<uint8_t>& bytes) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s->Seek(0);
    return s;
}

// The pixels of a surface, row by row.
inline std::vector<uint32_t> PixelsOf(IKBg* bg) {
    std::vector<uint32_t> out;
    int32_t w = 0;
    int32_t h = 0;
    bg->QuerySize(&w, &h);
    uint32_t** rows = bg->GetRowTable();
    for (int32_t y = 0; y < h; ++y) out.insert(out.end(), rows[y], rows[y] + w);
    return out;
}

// One loader of the module, made by its class identifier.
inline ref_ptr<IKBgLoader> Loader(const GUID& cls) {
    ref_ptr<IKBgLoader> loader;
    EXPECT_EQ(KestCreateInstance<IKBgLoader>(cls, loader), S_OK);
    return loader;
}

// CanLoad and Load of one loader on bytes; the picture on success. *result gets the first
// negative code (or 0).
inline ref_ptr<IKBg> LoadWith(const GUID& cls, const std::vector<uint8_t>& bytes, HRESULT* result = nullptr) {
    ref_ptr<IKBgLoader> loader = Loader(cls);
    ref_ptr<KestMemStream> s = StreamOf(bytes);
    ref_ptr<IKBg> out;
    HRESULT hr = loader->CanLoad(s.get());
    if (SUCCEEDED(hr)) {
        IKBg* raw = reinterpret_cast<IKBg*>(uintptr_t{0x1});  // must stay untouched on failure
        hr = loader->Load(s.get(), &raw, 0);
        if (SUCCEEDED(hr)) {
            out.attach(raw);
        } else {
            EXPECT_EQ(raw, reinterpret_cast<IKBg*>(uintptr_t{0x1}));
        }
    }
    if (result) *result = hr;
    return out;
}

// ---------------------------------------------------------------------------------------------
// PNG files by hand.

inline uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(body.data(), body.size()));
}

// A zlib stream of stored blocks.
inline std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);
    return z;
}

// A zlib stream of n zero bytes in one fixed-Huffman block: a literal 0, then matches of 258
// bytes at distance 1 (13 bits each), so a picture of a gigabyte packs into a few hundred KB.
inline std::vector<uint8_t> ZlibZeros(uint64_t n) {
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int width) {  // least significant bit first
        for (int i = 0; i < width; ++i) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                z.push_back(static_cast<uint8_t>(bits));
                bits = 0;
                count = 0;
            }
        }
    };
    auto code = [&](uint32_t value, int width) {  // Huffman codes go most significant bit first
        for (int i = width - 1; i >= 0; --i) put((value >> i) & 1u, 1);
    };
    put(1, 1);  // the last block
    put(1, 2);  // fixed codes
    uint64_t left = n;
    if (left > 0) {
        code(0x30, 8);  // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (; left > 0; --left) code(0x30, 8);
    code(0, 7);  // end of block
    if (count > 0) z.push_back(static_cast<uint8_t>(bits));
    // Adler-32 of zeros: a stays 1, b adds 1 per byte.
    PutBE32(z, static_cast<uint32_t>((n % 65521) << 16) | 1u);
    return z;
}

// A valid black PNG of width x height (1-bit grey) whose pixels are a zlib stream of zeros:
// small on disk, huge once decoded.
inline std::vector<uint8_t> ZeroPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, width);
    PutBE32(ihdr, height);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", ZlibZeros(uint64_t{height} * (1 + (uint64_t{width} + 7) / 8)));
    Chunk(out, "IEND", {});
    return out;
}

struct PngSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t depth = 8;
    uint8_t colourType = 2;        // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    std::vector<uint8_t> rows;     // the scanlines without filter bytes
    std::vector<uint8_t> palette;  // PLTE data (RGB triples)
    std::vector<uint8_t> trns;     // tRNS data
};

inline std::vector<uint8_t> PngFile(const PngSpec& spec);

// A PNG of the given size, depth, colour type and scanlines (without filter bytes).
inline std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                std::vector<uint8_t> rows, std::vector<uint8_t> palette = {},
                                std::vector<uint8_t> trns = {}) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.depth = depth;
    spec.colourType = colourType;
    spec.rows = std::move(rows);
    spec.palette = std::move(palette);
    spec.trns = std::move(trns);
    return PngFile(spec);
}

inline std::vector<uint8_t> PngFile(const PngSpec& spec) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, spec.width);
    PutBE32(ihdr, spec.height);
    ihdr.insert(ihdr.end(), {spec.depth, spec.colourType, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    if (!spec.palette.empty()) Chunk(out, "PLTE", spec.palette);
    if (!spec.trns.empty()) Chunk(out, "tRNS", spec.trns);
    const size_t rowBytes = spec.height ? spec.rows.size() / spec.height : 0;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < spec.height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), spec.rows.begin() + y * rowBytes, spec.rows.begin() + (y + 1) * rowBytes);
    }
    Chunk(out, "IDAT", ZlibStored(raw));
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace kest_picture_test
