// The engine's interface manager (KestInterfaceMngClass), its module record, the instance
// manager and the leak tracker. Engine code reaches them through IKInterfaceMng and the
// identifiers of guids.h; this header is for the manager's own files and tests.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/interface_mng.h"
#include "core/object.h"

class KestIfDebug;

class KestInterfaceMngClass : public KestUnknown<IKInterfaceMng> {
public:
    // A loaded module: unloaded (one FreeModule) when the record goes.
    class KestModule : public KestObject {
    public:
        KestModule() = default;
        ~KestModule() override;
        KestModule(const KestModule&) = delete;
        KestModule& operator=(const KestModule&) = delete;
        virtual HMODULE GetHandle() { return handle; }
        // Loads the file (once per record); KEST_E_MODULE_MISSING when it cannot be loaded.
        HRESULT Load(const char* path);

        std::string path;
        int32_t load_count = 0;
        HMODULE handle = nullptr;
    };

    KestInterfaceMngClass();
    ~KestInterfaceMngClass() override;

    HRESULT RegisterFactory(const GUID& cls, IKFactory* factory) override;
    HRESULT CreateInstance(const GUID& cls, IUnknown** out) override;
    IKFactory* GetFactory(const GUID& cls) override;
    HRESULT LoadModule(const char* path) override;
    HRESULT RegisterInstance(const GUID& id, IUnknown* object) override;
    HRESULT QueryInstance(const GUID& id, IUnknown** out) override;
    void* Alloc(uint32_t size) override;
    void Free(void* block) override;
    IKIfDebug* GetDebug() override;

    // Run once by KestCreateInterfaceMng.
    HRESULT Initialize();

    // For tests.
    size_t GetModuleCount() const { return modules.size(); }
    size_t GetFactoryCount() const { return factories.size(); }

private:
    using FactoryMap = std::unordered_map<KestGUID, ref_ptr<IKFactory>, KestGUIDHasher>;

    FactoryMap factories;
    std::list<ref_ptr<KestModule>> modules;  // most recently loaded first
    std::unordered_map<KestGUID, ref_ptr<IUnknown>, KestGUIDHasher> instances;
    ref_ptr<KestIfDebug> debug;
    // While an init procedure runs: the classes it registers, so that a failing module's
    // factories can be removed before the module is unloaded.
    std::vector<KestGUID>* registering_ = nullptr;
};

// Keeps the singleton containers and releases them newest first.
class KestInstanceMng : public KestUnknown<IKInstanceMng> {
public:
    HRESULT Add(IKInstance* instance) override;
    HRESULT Remove(IKInstance* instance) override;
    HRESULT ReleaseAll() override;
    ~KestInstanceMng() override;

    size_t GetCount() const { return containers.size(); }  // tests

private:
    std::list<ref_ptr<IKInstance>> containers;  // registration order
};

// The leak tracker.
class KestIfDebug : public KestUnknown<IKIfDebug> {
public:
    HRESULT OnCreate(uint32_t id) override;
    HRESULT OnRelease(uint32_t id) override;
    HRESULT SetBreakPoints(const uint32_t* ids) override;
    ~KestIfDebug() override;

    int32_t GetLive() const { return live; }  // tests
    // The debugger-output text of the leak report (empty when nothing is alive).
    std::string FormatLeakList() const;

private:
    enum : int32_t { kAlive = 1, kReleased = 2 };
    int32_t live = 0;
    std::map<uint32_t, int32_t> states;
    std::set<uint32_t> break_points;
};
