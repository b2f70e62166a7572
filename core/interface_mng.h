// The interface manager: the one process-wide registry of the engine.
//
// It maps class identifiers to factories (RegisterFactory, GetFactory, CreateInstance),
// publishes objects under instance identifiers (RegisterInstance, QueryInstance), loads
// plug-in modules whose exported KestInterfaceInitProc registers more factories, and owns the
// instance manager (which releases the singleton containers at shutdown, newest first) and the
// leak tracker. The program entry creates it first and destroys it last (KestInterfaceMng).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

// Makes objects of one class. Slot order: the three of IUnknown, CreateObject, destructor.
class IKFactory : public IUnknown {
public:
    // A new object with count 0, or null when nothing was made.
    virtual IUnknown* CreateObject() = 0;
    virtual ~IKFactory() {}
};

class IKIfDebug;

class IKInterfaceMng : public IUnknown {
public:
    // The first registration under an identifier wins; always 0.
    virtual HRESULT RegisterFactory(const GUID& cls, IKFactory* factory) = 0;
    // E_FAIL without a factory, KEST_E_FACTORY_CREATED_NOTHING when it made nothing;
    // on success *out holds the new object with count 1. *out is written only on success.
    virtual HRESULT CreateInstance(const GUID& cls, IUnknown** out) = 0;
    virtual IKFactory* GetFactory(const GUID& cls) = 0;  // no reference added
    // 0, KEST_S_MODULE_ALREADY_LOADED, KEST_E_MODULE_MISSING, or the init procedure's failure.
    virtual HRESULT LoadModule(const char* path) = 0;
    // A non-null object replaces what is published under id; null unpublishes. Always 0.
    virtual HRESULT RegisterInstance(const GUID& id, IUnknown* object) = 0;
    // E_FAIL (out untouched) when nothing is published; else *out gets the object, AddRef-ed.
    virtual HRESULT QueryInstance(const GUID& id, IUnknown** out) = 0;
    virtual void* Alloc(uint32_t size) = 0;
    virtual void Free(void* block) = 0;
    virtual IKIfDebug* GetDebug() = 0;  // no reference added
    virtual ~IKInterfaceMng() {}
};

// Implemented by the singleton containers.
class IKInstance : public IUnknown {
public:
    virtual HRESULT ReleaseInstance() = 0;
    virtual ~IKInstance() {}
};

// Keeps the singleton containers in registration order and releases them newest first.
class IKInstanceMng : public IUnknown {
public:
    virtual HRESULT Add(IKInstance* instance) = 0;
    virtual HRESULT Remove(IKInstance* instance) = 0;
    virtual HRESULT ReleaseAll() = 0;
    virtual ~IKInstanceMng() {}
};

// The leak tracker: ids of resources marked alive and released.
class IKIfDebug : public IUnknown {
public:
    virtual HRESULT OnCreate(uint32_t id) = 0;
    virtual HRESULT OnRelease(uint32_t id) = 0;
    // The array ends at its first 0; null clears the break points.
    virtual HRESULT SetBreakPoints(const uint32_t* ids) = 0;
    virtual ~IKIfDebug() {}
};

// ---------------------------------------------------------------------------------------------
// Process-wide functions.

// Creates and initialises the global manager; E_FAIL when one exists already.
HRESULT KestCreateInterfaceMng();
// Releases the global manager (destroying it) and clears the global pointer. Returns 0.
HRESULT KestReleaseInterfaceMng();
// The global manager (no reference added), or null.
IKInterfaceMng* KestGetInterfaceMng();
// Loads every module file matching a file-search pattern (CP932, relative to the game folder).
// 0 when at least one loaded (or was loaded already), else E_FAIL.
HRESULT KestLoadModules(const char* pattern);

// A class a program makes through a module, with the words that name it in the log
// (".pgx loader").
struct KestModuleNeed {
    const GUID* cls;
    const char* what;
};
// After its module loaded: 0 when the manager holds a factory for every need, else
// KEST_E_MODULE_MISSING and one line naming the module (`path`), what its name stands for
// (`standsFor`, "the picture loader module") and what it lacks. A module that loads and runs its
// init procedure but is some other module (one copied over another) would otherwise leave the
// program without pictures or its cipher and nothing said.
HRESULT KestCheckModuleGives(const char* path, const char* standsFor, const KestModuleNeed* needs, size_t count);

// The module entry point: looked up by this name in every module; a module exports it with C
// linkage. Sets the global manager when none is set and registers the engine classes into it;
// when one is set, registers them all the same and returns E_FAIL.
extern "C" HRESULT KestInterfaceInitProc(IKInterfaceMng* mng);

// The scope object the program entry constructs before any other engine object and destroys
// at its very end.
class KestInterfaceMng : public KestObject {
public:
    KestInterfaceMng();
    ~KestInterfaceMng() override;
    KestInterfaceMng(const KestInterfaceMng&) = delete;
    KestInterfaceMng& operator=(const KestInterfaceMng&) = delete;
};

// Creates an object of class cls into out: receive on out, then the manager's CreateInstance.
// The result is passed through; on failure out holds an empty holder (get() is null).
template <class T>
HRESULT KestCreateInstance(const GUID& cls, ref_ptr<T>& out) {
    IUnknown** slot = out.receive();
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (mng == nullptr) return E_FAIL;
    return mng->CreateInstance(cls, slot);
}

// Fetches the object published under id into out; E_FAIL (out empty) when none.
template <class T>
HRESULT KestQueryInstance(const GUID& id, ref_ptr<T>& out) {
    IUnknown** slot = out.receive();
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (mng == nullptr) return E_FAIL;
    return mng->QueryInstance(id, slot);
}

// Publishes object under id (null unpublishes); E_FAIL when there is no manager.
inline HRESULT KestRegisterInstance(const GUID& id, IUnknown* object) {
    IKInterfaceMng* mng = KestGetInterfaceMng();
    return mng != nullptr ? mng->RegisterInstance(id, object) : E_FAIL;
}
