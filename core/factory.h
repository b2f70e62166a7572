// Factories: one per engine class, registered with the interface manager under the class
// identifier. CreateObject makes a new default-constructed object with count 0.
#pragma once
#include "core/interface_mng.h"
#include "core/object.h"

// Makes T objects. T must be IUnknown-derived and default-constructible.
template <class T>
class KestFactory : public KestUnknown<IKFactory> {
public:
    IUnknown* CreateObject() override { return static_cast<IUnknown*>(new T()); }
    ~KestFactory() override {}
    // The second entry after the destructor: the same as CreateObject.
    virtual IUnknown* CreateObject2() { return CreateObject(); }
};

// A factory declared for T that makes a U derived from T.
template <class T, class U>
class KestFactory2 : public KestUnknown<IKFactory> {
    static_assert(std::is_base_of_v<T, U>, "KestFactory2<T, U>: U must derive from T");

public:
    IUnknown* CreateObject() override { return static_cast<IUnknown*>(static_cast<T*>(new U())); }
    ~KestFactory2() override {}
    virtual IUnknown* CreateObject2() { return CreateObject(); }
};

// Registers a new KestFactory<T> under cls with the global manager (the manager's entry owns
// it; a class registered already keeps its first factory). E_FAIL without a manager.
template <class T>
HRESULT KestRegisterFactory(const GUID& cls) {
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (mng == nullptr) return E_FAIL;
    ref_ptr<IKFactory> factory(new KestFactory<T>());
    return mng->RegisterFactory(cls, factory.get());
}
