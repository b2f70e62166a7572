// ".pgx" pictures: header, description image and LZSS-packed pixels.
#include "data/picture_pgx.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "data/le_bytes.h"
#include "data/lzss.h"

namespace {

constexpr uint8_t kMagic[4] = {'K', 'P', 'G', 'X'};

}  // namespace

// The length is tested before the comparison, so shorter input is refused without being read past
// its end.
bool KestIsPgxSignature(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, kMagic, 4) == 0;
}

namespace {

// Sets the cause of a refusal when one is asked for, and answers E_FAIL.
HRESULT Refuse(std::string* why, std::string cause) {
    if (why != nullptr) *why = std::move(cause);
    return E_FAIL;
}

// Checks the header, then the extents, then the description, and only then allocates and expands
// the pixels. Both info outputs are cleared first, so they are null and 0 after a failure; picture
// is replaced only on success. A non-null why receives the cause of a refusal, but not of an
// allocation failure.
HRESULT Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info, uint32_t* infoSize,
               std::string* why) {
    if (info) *info = nullptr;
    if (infoSize) *infoSize = 0;
    KestPgxHeader h;
    if (FAILED(KestReadPgxHeader(data, size, h, why))) return E_FAIL;
    // Both sizes come from the file and can be near 4 GiB, so the ends are added in 64 bits to
    // avoid wrapping.
    const uint64_t infoEnd = uint64_t{kKestPgxHeaderSize} + h.infoSize;
    const uint64_t pixelEnd = infoEnd + h.pixelSize;
    if (pixelEnd > size) {
        return Refuse(why, "its description of " + std::to_string(h.infoSize) + " bytes and pixels of " +
                               std::to_string(h.pixelSize) + " bytes end at " + std::to_string(pixelEnd) +
                               ", past its " + std::to_string(size) + " bytes");
    }
    const uint8_t* description = data + kKestPgxHeaderSize;
    // The length test comes first so that the comparison of 4 bytes stays inside the description.
    // An empty description is accepted.
    if (h.infoSize != 0 && (h.infoSize < 16 || std::memcmp(description, "CDBD", 4) != 0)) {
        return Refuse(why, "its description of " + std::to_string(h.infoSize) +
                               " bytes is no configuration-database image");
    }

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
    // DecodeSized refuses output beyond produced but succeeds with less when the input ends
    // between items, so the length must be compared as well. Otherwise the remaining pixels would
    // silently stay 0.
    if (lz->DecodeSized(data + infoEnd, h.pixelSize, &bytes, &produced, false) != 0 || produced != plain) {
        return Refuse(why, "its packed pixels do not expand to the " + std::to_string(plain) + " bytes of " +
                               std::to_string(h.width) + " x " + std::to_string(h.height));
    }
    // The unpacked bytes are little-endian pixels, so other hosts reassemble each value in place.
    // Without the alpha flag the top byte is cleared, whatever the file held there.
    for (uint32_t& p : result.pixels) {
        if constexpr (std::endian::native != std::endian::little) {
            const auto* b = reinterpret_cast<const uint8_t*>(&p);
            p = KestGetLe32(b);
        }
        if (!result.alpha) p &= 0x00FFFFFFu;
    }
    picture = std::move(result);
    if (h.infoSize != 0) {
        // This points into data rather than to a copy, so it is valid only as long as the caller
        // keeps data.
        if (info) *info = description;
        if (infoSize) *infoSize = h.infoSize;
    }
    return S_OK;
}

}  // namespace

// Checks the fields without touching the pixels, so size may cover just the header. The whole
// header is required before a field is read, and out is written only when every check passes.
HRESULT KestReadPgxHeader(const uint8_t* data, size_t size, KestPgxHeader& out, std::string* why) {
    if (!KestIsPgxSignature(data, size)) return Refuse(why, "it does not begin with \"KPGX\"");
    if (size < kKestPgxHeaderSize) {
        return Refuse(why, "its header ends after " + std::to_string(size) + " of its " +
                               std::to_string(kKestPgxHeaderSize) + " bytes");
    }
    KestPgxHeader h;
    h.version = KestGetLe32(data + 4);
    const uint32_t width = KestGetLe32(data + 8);
    const uint32_t height = KestGetLe32(data + 12);
    h.flags = KestGetLe32(data + 16);
    h.infoSize = KestGetLe32(data + 20);
    h.pixelSize = KestGetLe32(data + 24);
    if (h.version != kKestPgxVersion) {
        return Refuse(why, "its version is " + std::to_string(h.version) + " (" + std::to_string(kKestPgxVersion) + ")");
    }
    // Any bit other than alpha is refused, not ignored.
    if ((h.flags & ~KEST_PGX_FLAG_ALPHA) != 0) {
        return Refuse(why, "its flags are " + std::to_string(h.flags) + " (0 or 1)");
    }
    if (!kp::IsPictureSizeAllowed(width, height)) {
        return Refuse(why, "its size is " + std::to_string(width) + " x " + std::to_string(height) + " (1 to " +
                               std::to_string(kp::kMaxPictureSide) + " each)");
    }
    h.width = static_cast<int32_t>(width);
    h.height = static_cast<int32_t>(height);
    const uint64_t plain = uint64_t{width} * height * 4;
    // Refuses impossible sizes before Decode allocates pixels for them. A 100 x 100 picture needs
    // 40000 bytes, so at least 4445 packed bytes, since 4444 * 9 is only 39996.
    if (uint64_t{h.pixelSize} * KestLZSS::kMaxExpansion < plain) {
        return Refuse(why, "its packed pixels of " + std::to_string(h.pixelSize) + " bytes cannot expand to the " +
                               std::to_string(plain) + " bytes of " + std::to_string(width) + " x " +
                               std::to_string(height));
    }
    out = h;
    return S_OK;
}

HRESULT KestDecodePgx(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                      uint32_t* infoSize) {
    return Decode(data, size, picture, info, infoSize, nullptr);
}

HRESULT KestDecodePgx(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                      uint32_t* infoSize, std::string& why) {
    return Decode(data, size, picture, info, infoSize, &why);
}

// Flattens the pixels to bytes, packs them, and then writes header, description and packed data in
// the order Decode expects. The content of info is not checked here, although Decode accepts only
// a description of at least 16 bytes that starts with "CDBD".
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
        // Clearing the unused byte makes the packed data independent of leftover top bytes and
        // equal to what Decode returns.
        if (!picture.alpha) p &= 0x00FFFFFFu;
        KestAppendLe32(plain, p);
    }
    std::unique_ptr<KestLZSS> lz(new (std::nothrow) KestLZSS());
    if (!lz) return E_OUTOFMEMORY;
    uint8_t* packed = nullptr;
    uint32_t packedSize = 0;  // 0 with allocate: room for twice the input
    // Twice the input is ample: even literals alone cost only 9 bytes for every 8. On return
    // packedSize is the length actually used.
    if (lz->EncodeInto(plain.data(), static_cast<uint32_t>(plain.size()), &packed, &packedSize, true) != 0) {
        delete[] packed;
        return E_FAIL;
    }
    // Left until packing has succeeded, so the failures above keep the caller's previous content.
    out.clear();
    out.reserve(kKestPgxHeaderSize + infoSize + packedSize);
    out.insert(out.end(), kMagic, kMagic + 4);
    KestAppendLe32(out, kKestPgxVersion);
    KestAppendLe32(out, static_cast<uint32_t>(picture.width));
    KestAppendLe32(out, static_cast<uint32_t>(picture.height));
    KestAppendLe32(out, picture.alpha ? KEST_PGX_FLAG_ALPHA : 0);
    KestAppendLe32(out, infoSize);
    KestAppendLe32(out, packedSize);
    // Completes the header to eight 4-byte fields, 32 bytes in all; KestReadPgxHeader does not
    // read this one.
    KestAppendLe32(out, 0);
    if (infoSize != 0) out.insert(out.end(), info, info + infoSize);
    out.insert(out.end(), packed, packed + packedSize);
    delete[] packed;
    return S_OK;
}
