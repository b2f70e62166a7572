// module/loader.dll: registers the factories of the four picture loaders with the interface
// manager it is given. No loader is published as an instance; the picture manager makes one
// for every load.
#include <new>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "modules/loader/loaders.h"
#include "platform/module.h"

namespace {

// Makes loaders of class T that reach the engine through mng.
template <class T>
class KestLoaderFactory final : public KestUnknown<IKFactory> {
public:
    explicit KestLoaderFactory(IKInterfaceMng* mng) : mng_(mng) {}
    IUnknown* CreateObject() override { return new (std::nothrow) T(mng_); }

private:
    IKInterfaceMng* mng_;
};

template <class T>
HRESULT Register(IKInterfaceMng* mng, const GUID& cls) {
    auto* factory = new (std::nothrow) KestLoaderFactory<T>(mng);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // The manager takes its own reference (or none, when the class has a factory already).
    factory->AddRef();
    const HRESULT hr = mng->RegisterFactory(cls, factory);
    factory->Release();
    return hr;
}

}  // namespace

KEST_MODULE_EXPORT HRESULT KestInterfaceInitProc(IKInterfaceMng* mng) {
    if (mng == nullptr) return E_FAIL;
    HRESULT hr = S_OK;
    for (HRESULT r : {Register<KestLoaderPgx>(mng, CLSID_KestLoaderPgx), Register<KestLoaderBmp>(mng, CLSID_KestLoaderBmp),
                      Register<KestLoaderJpg>(mng, CLSID_KestLoaderJpg), Register<KestLoaderPng>(mng, CLSID_KestLoaderPng)}) {
        if (FAILED(r)) hr = r;
    }
    return hr;
}
