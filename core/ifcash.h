// Interface caches: reference-counted objects kept under a key in order of last use. Once the
// summed cost of the entries that nobody else holds passes the limit, the least recently used
// of them are dropped. Three classes share one design and differ in the key:
//   KestIfCash  (IKIfCash1) text keys      KestIfCash2 (IKIfCash2) 32-bit integer keys
//   KestIfCash3 (IKIfCash3) identifier keys
// A monitor decides whether an entry may be dropped; the default one allows it when the cache
// holds the only reference. Every operation takes the cache's own (recursive) mutex.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKIfCashMonitor : public IUnknown {
public:
    virtual bool CanRelease(IUnknown* object) = 0;
    virtual HRESULT OnRemove(IUnknown* object) = 0;
    virtual HRESULT OnUse(IUnknown* object) = 0;
    // A further notification; the caches never call it.
    virtual HRESULT OnNotify(IUnknown* object) = 0;
    virtual ~IKIfCashMonitor() {}
};

// Indexes of the statistics GetStatistics writes (as of the last Collect).
enum : int32_t {
    KEST_CASH_STAT_ENTRIES = 0,
    KEST_CASH_STAT_RELEASABLE = 1,       // kept releasable entries
    KEST_CASH_STAT_COST = 2,             // total cost
    KEST_CASH_STAT_RELEASABLE_COST = 3,  // kept releasable cost
};

// The operations of all three cache interfaces, in slot order, for one key argument type.
template <class KeyArg>
class IKIfCashT : public IUnknown {
public:
    // Uninitialize, then set the limit.
    virtual HRESULT Initialize(uint32_t limit) = 0;
    virtual HRESULT Uninitialize() = 0;  // RemoveAll
    virtual HRESULT SetLimit(uint32_t limit) = 0;
    // Drops every entry without telling the monitor; the limit becomes 0.
    virtual HRESULT RemoveAll() = 0;
    // Replaces any entry of the key, makes the new entry the newest, then collects.
    virtual HRESULT Add(KeyArg key, IUnknown* object, uint32_t cost, int32_t tag) = 0;
    // E_FAIL (out untouched) when absent; else *out holds the object, AddRef-ed, and the entry
    // becomes the newest.
    virtual HRESULT Lookup(KeyArg key, IUnknown** out) = 0;
    virtual HRESULT Remove(KeyArg key) = 0;
    virtual HRESULT Collect() = 0;
    virtual HRESULT GetStatistics(uint32_t out[4]) = 0;
    virtual bool Contains(KeyArg key) = 0;
    virtual uint32_t GetLimit() = 0;
    // Holds the new monitor in place of the old; null keeps the current one.
    virtual HRESULT SetMonitor(IKIfCashMonitor* monitor) = 0;
    virtual ~IKIfCashT() {}
};

class IKIfCash1 : public IKIfCashT<const char*> {};
class IKIfCash2 : public IKIfCashT<uint32_t> {};
class IKIfCash3 : public IKIfCashT<const GUID&> {};

// The default monitor: an entry may go when the cache holds the only reference.
class KestIfCashDefMonitor : public KestUnknown<IKIfCashMonitor> {
public:
    bool CanRelease(IUnknown* object) override;
    // The answer of CanRelease, for the caches' walk to ask without a virtual call.
    static bool HeldOnlyByCache(IUnknown* object) {
        if (object == nullptr) return true;
        object->AddRef();
        return object->Release() == 1;
    }
    HRESULT OnRemove(IUnknown*) override { return S_OK; }
    HRESULT OnUse(IUnknown*) override { return S_OK; }
    HRESULT OnNotify(IUnknown*) override { return S_OK; }
};

class KestIfCash;   // IKIfCash1
class KestIfCash2;  // IKIfCash2
class KestIfCash3;  // IKIfCash3
