/*
 * Keeps one owned heap array together with its byte count, and creates such buffers through the
 * interface manager. Alloc, Resize and Free all release the current array, so a pointer from
 * GetData must be fetched again after them.
 */
#include "data/buffer.h"

#include <algorithm>
#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"

KestBuffer::KestBuffer() = default;

KestBuffer::~KestBuffer() { Free(); }

// New bytes are zeroed: contents past what the caller writes are never leftover heap.
HRESULT KestBuffer::Alloc(uint32_t n) {
    Free();
    data_ = new uint8_t[n]();
    size_ = n;
    return S_OK;
}

HRESULT KestBuffer::Resize(uint32_t n) {
    auto* fresh = new uint8_t[n]();
    // Copies before the old array is released: growing from 4 to 6 bytes keeps 4 and leaves 2
    // zeros.
    if (data_ != nullptr) std::memcpy(fresh, data_, std::min(size_, n));
    delete[] data_;
    data_ = fresh;
    size_ = n;
    return S_OK;
}

HRESULT KestBuffer::Free() {
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    return S_OK;
}

uint8_t* KestBuffer::GetData() { return data_; }

uint32_t KestBuffer::GetSize() { return size_; }

ref_ptr<IKBuffer> KestCreateBuffer() {
    ref_ptr<IKBuffer> out;
    KestCreateInstance<IKBuffer>(CLSID_KestBuffer, out);
    return out;
}
