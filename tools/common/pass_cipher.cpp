/*
 * Replaces encryption by plain copying: once the factory is registered, the manager it makes hands
 * out ciphers whose two directions both run through one copy routine into a fresh buffer, so the
 * input is left as it was.
 */
#include "tools/common/pass_cipher.h"

#include <cstring>

#include "core/factory.h"
#include "core/guids.h"
#include "data/buffer.h"

namespace {

class PassSecure : public KestUnknown<IKSecure> {
public:
    HRESULT Encode(IKBuffer* in, IKBuffer** out) override { return Copy(in, out); }
    HRESULT Decode(IKBuffer* in, IKBuffer** out) override { return Copy(in, out); }

private:
    static HRESULT Copy(IKBuffer* in, IKBuffer** out) {
        if (in == nullptr || out == nullptr) return E_FAIL;
        ref_ptr<IKBuffer> b = KestCreateBuffer();
        if (b.get() == nullptr || FAILED(b->Alloc(in->GetSize()))) return E_FAIL;
        if (in->GetSize() != 0) std::memcpy(b->GetData(), in->GetData(), in->GetSize());
        return b.copy_to(out);
    }
};

}  // namespace

uint8_t* KestPassSecureMng::KeyBlock() {
    // One block for the whole process: a write through this pointer shows in every manager's key
    // block.
    static uint8_t block[kKestKeyBlockSize] = {};
    return block;
}

HRESULT KestPassSecureMng::CreateSecure(const uint8_t*, IKSecure** out) {
    if (out == nullptr) return E_FAIL;
    auto* s = new PassSecure();
    // This reference goes to the caller, who has to release it.
    s->AddRef();
    *out = s;
    return S_OK;
}

HRESULT KestRegisterPassCipher() { return KestRegisterFactory<KestPassSecureMng>(CLSID_KestSecureMng); }
