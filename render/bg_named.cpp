// KestBg: the named data buffers and the "info" node parsed from them.
#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "render/bg.h"

namespace {

// A new buffer holding a copy of `bytes` (an empty buffer for null data), with one reference
// for the caller; null when no buffer can be made.
IKBuffer* CopyToNewBuffer(const uint8_t* bytes, uint32_t size)
{
    ref_ptr<IKBuffer> buffer;
    if (FAILED(KestCreateInstance(CLSID_KestBuffer, buffer)) || !buffer.get()) return nullptr;
    if (size > 0) {
        if (FAILED(buffer->Alloc(size)) || !buffer->GetData()) return nullptr;
        std::memcpy(buffer->GetData(), bytes, size);
    }
    IKBuffer* out = buffer.get();
    out->AddRef();
    return out;
}

IKBuffer* CopyBuffer(IKBuffer* stored)
{
    // An entry stored without a buffer hands out an empty one.
    if (!stored) return CopyToNewBuffer(nullptr, 0);
    return CopyToNewBuffer(stored->GetData(), stored->GetSize());
}

}  // namespace

HRESULT KestBg::SetNamedData(const char* key, IKBuffer* data)
{
    if (!key) return E_POINTER;
    if (std::strcmp(key, "info") == 0) {
        ref_ptr<IKCDBNode> node;
        KestCreateInstance(CLSID_KestCDBNode, node);
        if (node.get() && data) node->LoadFromBuffer(data);  // a damaged image leaves what the loader made
        info_ = node;
    }
    ref_ptr<IKBuffer>& entry = named_[std::string(key)];
    entry.release();
    if (data) entry = data;
    return S_OK;
}

HRESULT KestBg::GetNamedData(const char* key, IKBuffer** data)
{
    if (!key || !data) return E_FAIL;
    const auto it = named_.find(std::string(key));
    if (it == named_.end()) return E_FAIL;
    IKBuffer* copy = CopyBuffer(it->second.get());
    if (!copy) return E_FAIL;
    *data = copy;
    return S_OK;
}

HRESULT KestBg::GetNamedDataAt(int32_t index, IKBuffer** key, IKBuffer** data)
{
    if (index < 0 || size_t(index) >= named_.size() || !key || !data) return E_FAIL;
    auto it = named_.begin();
    std::advance(it, index);
    IKBuffer* keyCopy =
        CopyToNewBuffer(reinterpret_cast<const uint8_t*>(it->first.c_str()), uint32_t(it->first.size() + 1));
    if (!keyCopy) return E_FAIL;
    IKBuffer* dataCopy = CopyBuffer(it->second.get());
    if (!dataCopy) {
        keyCopy->Release();
        return E_FAIL;
    }
    *key = keyCopy;
    *data = dataCopy;
    return S_OK;
}

HRESULT KestBg::ClearNamedData()
{
    named_.clear();
    return S_OK;
}

HRESULT KestBg::GetNamedDataCount(int32_t* count)
{
    if (count) *count = static_cast<int32_t>(named_.size());
    return S_OK;
}

IKCDBNode* KestBg::GetInfo() { return info_.get(); }
