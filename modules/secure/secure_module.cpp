// module/secure.dll: registers the cipher manager's factory with the interface manager it
// is given. Everything here reaches the engine only through that manager: the buffers
// handed out are the engine's own KestBuffer objects made by its class identifier.
#include <new>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/secure.h"
#include "modules/secure/keystream.h"
#include "platform/module.h"

namespace {

class KestSecure final : public KestUnknown<IKSecure> {
public:
    KestSecure(IKInterfaceMng* mng, const uint8_t* key) : mng_(mng), ks_(kest_secure::MakeKeystream(key)) {}

    HRESULT Encode(IKBuffer* in, IKBuffer** out) override { return Transform(in, out); }
    HRESULT Decode(IKBuffer* in, IKBuffer** out) override { return Transform(in, out); }

private:
    HRESULT Transform(IKBuffer* in, IKBuffer** out) {
        if (in == nullptr || out == nullptr) return E_INVALIDARG;
        IUnknown* made = nullptr;
        HRESULT hr = mng_->CreateInstance(CLSID_KestBuffer, &made);
        if (FAILED(hr) || made == nullptr) return FAILED(hr) ? hr : E_FAIL;
        auto* buffer = static_cast<IKBuffer*>(made);
        uint32_t n = in->GetSize();
        buffer->Alloc(n);
        if (n != 0) {
            if (buffer->GetData() == nullptr || in->GetData() == nullptr) {
                buffer->Release();
                return E_FAIL;
            }
            kest_secure::Apply(ks_, in->GetData(), buffer->GetData(), n);
        }
        *out = buffer;
        return S_OK;
    }

    IKInterfaceMng* mng_;
    kest_secure::Keystream ks_;
};

class KestSecureMng final : public KestUnknown<IKSecureMng> {
public:
    explicit KestSecureMng(IKInterfaceMng* mng) : mng_(mng) {}

    HRESULT Reserved() override { return S_OK; }

    const uint8_t* CreateKeyBlock() override {
        if (!kest_secure::RandomKeyBlock(block_)) return nullptr;
        return block_;
    }

    HRESULT CreateSecure(const uint8_t* key, IKSecure** out) override {
        if (key == nullptr || out == nullptr) return E_INVALIDARG;
        auto* secure = new (std::nothrow) KestSecure(mng_, key);
        if (secure == nullptr) return E_OUTOFMEMORY;
        secure->AddRef();
        *out = secure;
        return S_OK;
    }

private:
    IKInterfaceMng* mng_;
    uint8_t block_[kKestKeyBlockSize] = {};
};

class KestSecureMngFactory final : public KestUnknown<IKFactory> {
public:
    explicit KestSecureMngFactory(IKInterfaceMng* mng) : mng_(mng) {}
    IUnknown* CreateObject() override { return new (std::nothrow) KestSecureMng(mng_); }

private:
    IKInterfaceMng* mng_;
};

}  // namespace

KEST_MODULE_EXPORT HRESULT KestInterfaceInitProc(IKInterfaceMng* mng) {
    if (mng == nullptr) return E_FAIL;
    auto* factory = new (std::nothrow) KestSecureMngFactory(mng);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // The manager takes its own reference; ours goes at once (a second registration under
    // the same identifier is ignored by the manager and frees the factory here).
    factory->AddRef();
    HRESULT hr = mng->RegisterFactory(CLSID_KestSecureMng, factory);
    factory->Release();
    return FAILED(hr) ? hr : S_OK;
}
