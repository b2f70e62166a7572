// ".pgx" pictures: header, description image and LZSS-packed pixels.
#include "data/picture_pgx.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "data/le_bytes.h"
#include "data/lzss.h"

namespace {

constexpr uint8_t kMagic[4] = {'K', 'P', 'G', 'X'};

}  // namespace

bool KestIsPgxSignature(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, kMagic, 4) == 0;
}

HRESULT KestReadPgxHeader(const uint8_t* data, size_t size, KestPgxHeader& out) {
    if (!KestIsPgxSignature(data, size) || size < kKestPgxHeaderSize) return E_FAIL;
    KestPgxHeader h;
    h.version = KestGetLe32(data + 4);
    const uint32_t width = KestGetLe32(data + 8);
    const uint32_t height = KestGetLe32(data + 12);
    h.flags = KestGetLe32(data + 16);
    h.infoSize = KestGetLe32(data + 20);
    h.pixelSize = KestGetLe32(data + 24);
    if (h.version != kKestPgxVersion) return E_FAIL;
    if ((h.flags & ~KEST_PGX_FLAG_ALPHA) != 0) return E_FAIL;
    if (!kp::IsPictureSizeAllowed(width, height)) return E_FAIL;
    h.width = static_cast<int32_t>(width);
    h.height = static_cast<int32_t>(height);
    const uint64_t plain = uint64_t{width} * height * 4;
    if (uint64_t{h.pixelSize} * KestLZSS::kMaxExpansion < plain) return E_FAIL;
    out = h;
    return S_OK;
}

HRESULT KestDecodePgx(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                      uint32_t* infoSize) {
    if (info) *info = nullptr;
    if (infoSize) *infoSize = 0;
    KestPgxHeader h;
    if (FAILED(KestReadPgxHeader(data, size, h))) return E_FAIL;
    const uint64_t infoEnd = uint64_t{kKestPgxHeaderSize} + h.infoSize;
    const uint64_t pixelEnd = infoEnd + h.pixelSize;
    if (pixelEnd > size) return E_FAIL;
    const uint8_t* description = data + kKestPgxHeaderSize;
    if (h.infoSize != 0 && (h.infoSize < 16 || std::memcmp(description, "CDBD", 4) != 0)) return E_FAIL;

    const uint32_t plain = static_cast<uint32_t>(uint64_t(h.width) * uint64_t(h.height) * 4);
    kp::PictureData result;
    result.width = h.width;
    result.height = h.height;
    result.alpha = (h.flags & KEST_PGX_FLAG_ALPHA) != 0;
    try {
        result.pixels.resize(size_t(h.width) * size_t(h.height));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::unique_ptr<KestLZSS> lz(new (std::nothrow) KestLZSS());
    if (!lz) return E_OUTOFMEMORY;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(result.pixels.data());
    uint32_t produced = plain;
    if (lz->DecodeSized(data + infoEnd, h.pixelSize, &bytes, &produced, false) != 0 || produced != plain) {
        return E_FAIL;
    }
    for (uint32_t& p : result.pixels) {
        if constexpr (std::endian::native != std::endian::little) {
            const auto* b = reinterpret_cast<const uint8_t*>(&p);
            p = KestGetLe32(b);
        }
        if (!result.alpha) p &= 0x00FFFFFFu;
    }
    picture = std::move(result);
    if (h.infoSize != 0) {
        if (info) *info = description;
        if (infoSize) *infoSize = h.infoSize;
    }
    return S_OK;
}

HRESULT KestEncodePgx(const kp::PictureData& picture, const uint8_t* info, uint32_t infoSize,
                      std::vector<uint8_t>& out) {
    if (!kp::IsPictureSizeAllowed(picture.width, picture.height) ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) {
        return E_INVALIDARG;
    }
    if (infoSize != 0 && info == nullptr) return E_INVALIDARG;
    std::vector<uint8_t> plain;
    plain.reserve(picture.pixels.size() * 4);
    for (uint32_t p : picture.pixels) {
        if (!picture.alpha) p &= 0x00FFFFFFu;
        KestAppendLe32(plain, p);
    }
    std::unique_ptr<KestLZSS> lz(new (std::nothrow) KestLZSS());
    if (!lz) return E_OUTOFMEMORY;
    uint8_t* packed = nullptr;
    uint32_t packedSize = 0;  // 0 with allocate: room for twice the input
    if (lz->EncodeInto(plain.data(), static_cast<uint32_t>(plain.size()), &packed, &packedSize, true) != 0) {
        delete[] packed;
        return E_FAIL;
    }
    out.clear();
    out.reserve(kKestPgxHeaderSize + infoSize + packedSize);
    out.insert(out.end(), kMagic, kMagic + 4);
    KestAppendLe32(out, kKestPgxVersion);
    KestAppendLe32(out, static_cast<uint32_t>(picture.width));
    KestAppendLe32(out, static_cast<uint32_t>(picture.height));
    KestAppendLe32(out, picture.alpha ? KEST_PGX_FLAG_ALPHA : 0);
    KestAppendLe32(out, infoSize);
    KestAppendLe32(out, packedSize);
    KestAppendLe32(out, 0);
    if (infoSize != 0) out.insert(out.end(), info, info + infoSize);
    out.insert(out.end(), packed, packed + packedSize);
    delete[] packed;
    return S_OK;
}
