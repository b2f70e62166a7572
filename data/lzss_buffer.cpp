/*
 * Packs and unpacks data through a single KestLZSS object into a new IKBuffer that is sized before
 * the final pass. Packing runs the encoder twice, once to count and once to write, while unpacking
 * measures the input only when the caller gives no plain size.
 */
#include "data/lzss_buffer.h"

#include <cstring>
#include <memory>

#include "data/lzss.h"

HRESULT KestLZSSEncodeToBuffer(ref_ptr<IKBuffer>& out, const void* data, uint32_t size) {
    out.release();
    if (!data || size == 0) return E_FAIL;
    auto lz = std::make_unique<KestLZSS>();
    uint32_t packed = lz->GetEncodedSize(data, size);
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (!buffer) return E_FAIL;
    buffer->Alloc(packed);
    uint8_t* block = buffer->GetData();
    // Here packed is the capacity going in and the output length coming out; the counting pass
    // made it exactly large enough.
    if (lz->EncodeInto(data, size, &block, &packed, false) != 0) return E_FAIL;
    out = buffer;
    return S_OK;
}

HRESULT KestLZSSDecodeToBuffer(ref_ptr<IKBuffer>& out, const void* data, uint32_t size, uint32_t plainSize) {
    out.release();
    if (!data || size == 0) return E_FAIL;
    auto lz = std::make_unique<KestLZSS>();
    if (plainSize == 0) plainSize = lz->GetDecodedSize(data, size);
    if (plainSize == 0) return E_FAIL;
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (!buffer) return E_FAIL;
    buffer->Alloc(plainSize);
    uint8_t* block = buffer->GetData();
    // Must come before Decode, which may stop early and leave the tail unwritten.
    std::memset(block, 0, plainSize);
    // Decode stops at the end of the output; it fails when the input ends first, and then
    // leaves what it produced in place.
    const int32_t r = lz->Decode(data, size, &block, plainSize, nullptr, false);
    out = buffer;
    return r == 0 ? S_OK : E_FAIL;
}
