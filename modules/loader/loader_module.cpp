// module/loader.dll: registers the factories of the four picture loaders with the interface
// manager it is given. No loader is published as an instance; the picture manager makes one
// for every load.
#include <new>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "modules/loader/loaders.h"
#include "platform/module.h"

namespace {

// Makes loaders of one format that reach the engine through mng.
class KestLoaderFactory final : public KestUnknown<IKFactory> {
public:
    KestLoaderFactory(IKInterfaceMng* mng, const KestPictureFormat& format) : mng_(mng), format_(format) {}
    IUnknown* CreateObject() override { return new (std::nothrow) KestBgLoader(mng_, format_); }

private:
    IKInterfaceMng* mng_;
    const KestPictureFormat& format_;
};

HRESULT Register(IKInterfaceMng* mng, const KestLoaderClass& loader) {
    auto* factory = new (std::nothrow) KestLoaderFactory(mng, loader.format);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // The manager takes its own reference (or none, when the class has a factory already).
    factory->AddRef();
    const HRESULT hr = mng->RegisterFactory(*loader.cls, factory);
    factory->Release();
    return hr;
}

}  // namespace

KEST_MODULE_EXPORT HRESULT KestInterfaceInitProc(IKInterfaceMng* mng) {
    if (mng == nullptr) return E_FAIL;
    HRESULT hr = S_OK;
    for (const KestLoaderClass& loader : kKestLoaderClasses) {
        const HRESULT r = Register(mng, loader);
        if (FAILED(r)) hr = r;
    }
    return hr;
}
