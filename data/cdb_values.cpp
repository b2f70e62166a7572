/*
 * Stores a binary value as a reference to a buffer object. SetBuffer installs the caller's buffer,
 * SetData a new one, and the size and pointer getters read through the reference, giving null and
 * 0 while there is none.
 */
#include "data/cdb_values.h"

#include <cstring>

HRESULT KestCDBDataBinary::SetBuffer(IKBuffer* buffer) {
    buffer_.reset(buffer);
    return S_OK;
}

HRESULT KestCDBDataBinary::SetData(const void* data, uint32_t size) {
    // The new buffer replaces the old one last, so a failed creation keeps the former value.
    ref_ptr<IKBuffer> fresh = KestCreateBuffer();
    if (!fresh) return E_FAIL;
    fresh->Alloc(size);
    if (size != 0 && data != nullptr) std::memcpy(fresh->GetData(), data, size);
    buffer_ = fresh;
    return S_OK;
}

HRESULT KestCDBDataBinary::GetBuffer(IKBuffer** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    return buffer_.copy_to(out);
}

HRESULT KestCDBDataBinary::GetData(uint8_t** data, uint32_t* size) {
    IKBuffer* b = buffer_.get();
    if (data) *data = b ? b->GetData() : nullptr;
    if (size) *size = b ? b->GetSize() : 0;
    return b ? S_OK : E_FAIL;
}

uint32_t KestCDBDataBinary::GetSize() {
    IKBuffer* b = buffer_.get();
    return b ? b->GetSize() : 0;
}

uint8_t* KestCDBDataBinary::GetPointer() {
    IKBuffer* b = buffer_.get();
    return b ? b->GetData() : nullptr;
}
