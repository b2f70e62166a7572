// KestAlphaMap: the rule map and its "AMAP" file (see alpha_map.h and AMAP.md).
#include "render/alpha_map.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "data/buffer.h"
#include "data/le_bytes.h"
#include "data/lzss_buffer.h"
#include "data/size_bound.h"
#include "data/stream.h"
#include "render/bg.h"

namespace {

// Holds a plane of 8-bit values and moves it between pictures, memory and "AMAP" streams. Create
// is the one place that allocates, and both CreateFromPicture and Load go through it, so the pitch
// equals the width and Save can pack the plane as one unbroken run. Save writes a 20-byte header
// and then the LZSS payload. Load reads them back in that order, checking the header before it
// sizes a buffer from it and expanding the payload before it touches the current map. The reason
// for a refusal is gathered as text, logged and kept in refusal_.
constexpr uint8_t kMagic[4] = {'A', 'M', 'A', 'P'};

// Both ends count: 1 and 16384 pass, 0 and 16385 do not. Create and the header check share this
// test, so a header that passes cannot fail in Create because of its sides.
bool SideAllowed(int64_t v) { return v >= 1 && v <= kKestAlphaMapMaxSide; }

// The most the codec writes for n bytes: every byte a literal, one flag byte per eight.
uint64_t MaxPackedSize(uint64_t n) { return n + (n + 7) / 8; }

}  // namespace

ref_ptr<IKAlphaMap> KestCreateAlphaMap() {
    ref_ptr<IKAlphaMap> map;
    KestCreateInstance(CLSID_KestAlphaMap, map);
    return map;
}

// The caller must supply all 20 header bytes. The checks run in order and the first failure
// returns, so packedSize is set only once both sides have passed; use the outputs only when the
// result is empty.
std::string KestCheckAlphaMapHeader(const uint8_t* header, uint64_t remaining, int32_t& width, int32_t& height,
                                    uint32_t& packedSize) {
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return "it does not begin with \"AMAP\"";
    width = KestGetLe16(header + 4);
    height = KestGetLe16(header + 6);
    const std::string sides = " (1 to " + std::to_string(kKestAlphaMapMaxSide) + ")";
    if (!SideAllowed(width)) return "its width is " + std::to_string(width) + sides;
    if (!SideAllowed(height)) return "its height is " + std::to_string(height) + sides;
    packedSize = KestGetLe32(header + 12);
    const uint64_t plain = KestGetLe32(header + 16);
    // Multiplied in 64 bits; with both sides at 16384 the product is 2^28, which also fits the
    // 32-bit field it is compared with.
    const uint64_t values = uint64_t(width) * uint64_t(height);
    if (plain != values) {
        return "its plain size is " + std::to_string(plain) + " where its width x height is " + std::to_string(values);
    }
    // Bounds the packed size by the codec's worst case: a 4 x 4 map has 16 values, so 16 + 2 flag
    // bytes allow 1 to 18.
    if (packedSize == 0 || packedSize > MaxPackedSize(plain)) {
        return "its packed size is " + std::to_string(packedSize) + " (1 to " + std::to_string(MaxPackedSize(plain)) +
               " for " + std::to_string(plain) + " values)";
    }
    // Stops a small file from making Load allocate for a payload that the stream does not hold.
    if (packedSize > remaining) {
        return "its packed size is " + std::to_string(packedSize) + " where " + std::to_string(remaining) +
               " bytes follow its header";
    }
    return "";
}

uint8_t KestAlphaMapGreyLevel(uint8_t value) {
    // A grey level g gives g * 1023 >> 10, which is g - 1 for every g from 1: one level above the
    // value comes back as the value, and black stays black.
    return value == 0 ? 0 : static_cast<uint8_t>(std::min(value + 1, 255));
}

HRESULT KestAlphaMap::Create(int32_t width, int32_t height) {
    // The old plane goes first, so every failure below leaves an empty map with zero size and
    // pitch.
    Free();
    if (!SideAllowed(width) || !SideAllowed(height)) return E_FAIL;
    const size_t n = size_t(width) * size_t(height);
    // The nothrow form gives null instead of an exception, and the array comes uninitialised,
    // hence the memset after it.
    bytes_.reset(new (std::nothrow) uint8_t[n]);
    if (!bytes_) return E_OUTOFMEMORY;
    std::memset(bytes_.get(), 0, n);
    size_ = SIZE{width, height};
    pitch_ = width;
    return S_OK;
}

HRESULT KestAlphaMap::CreateFromPicture(IKBg* picture) {
    Free();
    if (!picture) return E_FAIL;
    int32_t w = 0, h = 0;
    picture->QuerySize(&w, &h);
    const HRESULT hr = Create(w, h);
    if (FAILED(hr)) return hr;
    const bool alpha = picture->GetAlphaChannel();
    const uint32_t* src = picture->GetBits();
    const int32_t srcPitch = picture->GetPitch();  // in bytes
    for (int32_t y = 0; y < h; ++y) {
        // The picture's pitch counts bytes, so the row offset is added to a byte pointer before
        // the cast back to pixels.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) +
                                                                 int64_t(y) * srcPitch);
        uint8_t* out = bytes_.get() + int64_t(y) * pitch_;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // The weights add up to 1023, not 1024, so white gives 255 * 1023 = 260865, and >> 10
            // makes that 254.
            const uint32_t sum = ((p >> 16) & 0xFF) * 306u + ((p >> 8) & 0xFF) * 600u + (p & 0xFF) * 117u;
            // With alpha, the extra 8 bits of shift divide by 256: opaque white is 260865 * 255 >>
            // 18 = 253. The largest product, 66520575, stays well inside 32 bits.
            out[x] = static_cast<uint8_t>(alpha ? (sum * (p >> 24)) >> 18 : sum >> 10);
        }
    }
    return S_OK;
}

HRESULT KestAlphaMap::Free() {
    bytes_.reset();
    size_ = SIZE{0, 0};
    pitch_ = 0;
    return S_OK;
}

HRESULT KestAlphaMap::Clear() {
    if (bytes_) std::memset(bytes_.get(), 0, size_t(pitch_) * size_t(size_.cy));
    return S_OK;
}

HRESULT KestAlphaMap::Save(IKStream* stream) {
    if (!stream || !bytes_) return E_FAIL;
    const uint32_t plain = uint32_t(pitch_) * uint32_t(size_.cy);
    ref_ptr<IKBuffer> packed;
    // Packing comes before the first write, so a failure here leaves the stream untouched.
    if (FAILED(KestLZSSEncodeToBuffer(packed, bytes_.get(), plain)) || !packed) return E_FAIL;
    uint8_t header[kKestAlphaMapHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    KestPutLe16(header + 4, static_cast<uint16_t>(size_.cx));  // at most 16384: Create's bound
    KestPutLe16(header + 6, static_cast<uint16_t>(size_.cy));
    KestPutLe16(header + 8, 8);
    KestPutLe16(header + 10, 0);
    KestPutLe32(header + 12, packed->GetSize());
    KestPutLe32(header + 16, plain);
    if (stream->Write(header, sizeof header) != sizeof header) return E_FAIL;
    if (stream->Write(packed->GetData(), packed->GetSize()) != packed->GetSize()) return E_FAIL;
    return S_OK;
}

HRESULT KestAlphaMap::Load(IKStream* stream) {
    if (!stream) return E_FAIL;
    // The payload is read whole: a file past the bound is refused before a byte is read.
    refusal_ = KestStreamSizeRefusal(stream, kKestMaxWholeFile, "any rule map");
    if (!refusal_.empty()) {
        KestSystemLog().Print("AlphaMap: refused a file " + refusal_);
        return E_FAIL;
    }
    const uint64_t start = stream->Tell();
    const uint64_t total = stream->GetSize();
    uint8_t header[kKestAlphaMapHeaderSize];
    std::string failed;
    int32_t w = 0, h = 0;
    uint32_t packedSize = 0;
    std::vector<uint8_t> packed;
    ref_ptr<IKBuffer> plain;
    // Only the bytes that arrived are compared: a file of just "AM" matches so far and is reported
    // as a header ending after 2 of 20 bytes, while "BM" is reported as not beginning with "AMAP".
    if (const uint32_t got = stream->Read(header, sizeof header); got != sizeof header) {
        // A short file of another kind is named by what it is not.
        failed = std::memcmp(header, kMagic, std::min<size_t>(got, sizeof kMagic)) != 0
                     ? "it does not begin with \"AMAP\""
                     : "its header ends after " + std::to_string(got) + " of its " + std::to_string(sizeof header) +
                           " bytes";
    } else {
        // The map may start in the middle of a stream, so the bytes left are counted from start.
        // The comparison keeps the unsigned subtraction from wrapping.
        const uint64_t used = start + kKestAlphaMapHeaderSize;
        failed = KestCheckAlphaMapHeader(header, total > used ? total - used : 0, w, h, packedSize);
    }
    if (failed.empty()) {
        // The header check has already held packedSize to the bytes left in the stream.
        packed.resize(packedSize);
        if (stream->Read(packed.data(), packedSize) != packedSize) failed = "its payload ends early";
    }
    if (failed.empty()) {
        const uint32_t plainSize = uint32_t(w) * uint32_t(h);
        // The expanded size must match exactly, because the copy at the end fills the whole plane
        // from this buffer.
        if (FAILED(KestLZSSDecodeToBuffer(plain, packed.data(), packedSize, plainSize)) || !plain ||
            plain->GetSize() != plainSize)
            failed = "its payload does not expand to " + std::to_string(plainSize) + " values";
    }
    // Assigned on success too, which clears the reason left by an earlier refusal.
    refusal_ = failed;
    if (!failed.empty()) {
        KestSystemLog().Printf("AlphaMap: refused a damaged file: %s", failed.c_str());
        return E_FAIL;
    }
    // Assigning an empty vector releases the packed bytes before Create allocates the plane;
    // clear() would keep the capacity.
    packed = std::vector<uint8_t>();
    // The first step that changes the map; each refusal above returns before it.
    if (FAILED(Create(w, h))) return E_FAIL;
    std::memcpy(bytes_.get(), plain->GetData(), plain->GetSize());
    return S_OK;
}

bool KestAlphaMap::CanLoad(IKStream* stream) {
    if (!stream) return false;
    const uint32_t position = stream->Tell();
    uint8_t header[kKestAlphaMapHeaderSize];
    const uint32_t n = stream->Read(header, sizeof header);
    stream->Seek(position);
    // The length is tested first, so header bytes that were never read are not compared.
    return n == sizeof header && std::memcmp(header, kMagic, sizeof kMagic) == 0;
}
