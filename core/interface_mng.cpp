// The interface manager: factories, published instances, the process-wide pointer and the
// scope object of the program entry. Module loading is in module_load.cpp.
#include "core/interface_mng.h"

#include <cstdlib>

#include "core/class_registry.h"
#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng_impl.h"
#include "core/singleton.h"

namespace {
// KestCreateInterfaceMng stores a pointer that carries one counted reference, while
// KestSetInterfaceMng stores what it is given without adding one.
IKInterfaceMng* g_mng = nullptr;
}  // namespace

IKInterfaceMng* KestGetInterfaceMng() { return g_mng; }

// Used by KestInterfaceInitProc (module_load.cpp).
void KestSetInterfaceMng(IKInterfaceMng* mng) { g_mng = mng; }

HRESULT KestCreateInterfaceMng() {
    if (g_mng != nullptr) return E_FAIL;
    KestInterfaceMngClass* mng = new KestInterfaceMngClass();
    mng->AddRef();
    // The pointer is set before Initialize runs because KestCreateInstance, used there, goes
    // through KestGetInterfaceMng and would return E_FAIL on null.
    g_mng = mng;
    const HRESULT hr = mng->Initialize();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT KestReleaseInterfaceMng() {
    if (g_mng != nullptr) {
        IKInterfaceMng* mng = g_mng;
        // The pointer is cleared only after this call, so objects torn down by the manager's
        // destructor can still reach it through KestGetInterfaceMng.
        mng->Release();
        g_mng = nullptr;
    }
    return S_OK;
}

KestInterfaceMng::KestInterfaceMng() { (void)KestCreateInterfaceMng(); }
KestInterfaceMng::~KestInterfaceMng() { (void)KestReleaseInterfaceMng(); }

// ---------------------------------------------------------------------------------------------

KestInterfaceMngClass::KestInterfaceMngClass() = default;

HRESULT KestInterfaceMngClass::Initialize() {
    KestRegisterFactory<KestIfDebug>(CLSID_KestIfDebug);
    KestRegisterFactory<KestInstanceMng>(CLSID_KestInstanceMng);
    KestRegisterEngineClasses();

    ref_ptr<IKInstanceMng> instanceMng(new KestInstanceMng());
    RegisterInstance(IID_KestInstanceMngInstance, instanceMng.get());

    ref_ptr<IKIfDebug> tracker;
    // This relies on the KestIfDebug factory registered above; on failure the tracker stays empty
    // and nothing is published for it.
    KestCreateInstance<IKIfDebug>(CLSID_KestIfDebug, tracker);
    debug.assign(tracker, false);
    if (debug.get() != nullptr) RegisterInstance(IID_KestIfDebugInstance, debug.get());
    KestIfSingleton<IKIfDebug>::Get(IID_KestIfDebugInstance);
    return S_OK;
}

KestInterfaceMngClass::~KestInterfaceMngClass() {
    ref_ptr<IKInstanceMng> instanceMng;
    // A reference of its own keeps the instance manager usable after its entry leaves the map
    // below.
    QueryInstance(IID_KestInstanceMngInstance, instanceMng.receive());
    // With the factories gone, a CreateInstance call made during the teardown fails with E_FAIL.
    factories.clear();
    if (instanceMng.get() != nullptr) instanceMng->ReleaseAll();
    // Releasing one published object may unpublish others: take the map out first.
    while (!instances.empty()) {
        auto node = instances.extract(instances.begin());
        node.mapped().release();
    }
    // The modules are unloaded right after this, so factories, singletons, published objects and
    // the tracker let go first: their code may lie in a module.
    debug.release();
    while (!modules.empty()) modules.pop_front();
    instanceMng.release();
}

HRESULT KestInterfaceMngClass::RegisterFactory(const GUID& cls, IKFactory* factory) {
    const KestGUID key(cls);
    if (factories.find(key) != factories.end()) return S_OK;  // the first registration wins
    factories.emplace(key, ref_ptr<IKFactory>(factory));
    // Only keys that were really added get here, so undoing a failed module cannot remove a
    // factory that was registered earlier.
    if (registering_ != nullptr) registering_->push_back(key);
    return S_OK;
}

IKFactory* KestInterfaceMngClass::GetFactory(const GUID& cls) {
    auto it = factories.find(KestGUID(cls));
    return it != factories.end() ? it->second.get() : nullptr;
}

HRESULT KestInterfaceMngClass::CreateInstance(const GUID& cls, IUnknown** out) {
    IKFactory* factory = GetFactory(cls);
    if (factory == nullptr) return E_FAIL;
    IUnknown* object = factory->CreateObject();
    if (object == nullptr) return KEST_E_FACTORY_CREATED_NOTHING;
    // The factory hands over the object with count 0; this makes it 1, the caller's reference.
    object->AddRef();
    *out = object;
    return S_OK;
}

HRESULT KestInterfaceMngClass::RegisterInstance(const GUID& id, IUnknown* object) {
    const KestGUID key(id);
    auto it = instances.find(key);
    if (object == nullptr) {
        if (it != instances.end()) {
            ref_ptr<IUnknown> old = std::move(it->second);
            instances.erase(it);
            // old goes here, after the map no longer names it
        }
        return S_OK;
    }
    // The new reference is taken before the old one goes. Publishing the same object again under
    // its id, held only by the map, takes its count from 1 to 2 and back to 1, never through 0.
    ref_ptr<IUnknown> fresh(object);
    if (it != instances.end()) {
        // The old object is let go at the end of this block, when the entry already names the new
        // one, so a destructor that queries the id finds the replacement.
        ref_ptr<IUnknown> old = std::move(it->second);
        it->second = std::move(fresh);
    } else {
        instances.emplace(key, std::move(fresh));
    }
    return S_OK;
}

HRESULT KestInterfaceMngClass::QueryInstance(const GUID& id, IUnknown** out) {
    auto it = instances.find(KestGUID(id));
    if (it == instances.end()) return E_FAIL;
    IUnknown* object = it->second.get();
    if (object == nullptr) return E_FAIL;
    object->AddRef();
    *out = object;
    return S_OK;
}

// malloc(0) may return null, so a size of 0 asks for one byte and null is left to mean failure.
void* KestInterfaceMngClass::Alloc(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }
void KestInterfaceMngClass::Free(void* block) { std::free(block); }

IKIfDebug* KestInterfaceMngClass::GetDebug() { return debug.get(); }
