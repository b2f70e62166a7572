// The cache classes behind IKIfCash1/2/3: one template, three key types.
#pragma once
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/hash_string.h"
#include "core/ifcash.h"

template <class Interface, class KeyArg, class Key>
class KestIfCashImpl : public KestUnknown<Interface> {
public:
    KestIfCashImpl() : defaultMonitor_(new KestIfCashDefMonitor()), monitor_(defaultMonitor_) {}
    ~KestIfCashImpl() override { RemoveAll(); }

    HRESULT Initialize(uint32_t limit) override {
        Lock lock(mutex_);
        Uninitialize();
        limit_ = limit;
        return S_OK;
    }
    HRESULT Uninitialize() override { return RemoveAll(); }
    HRESULT SetLimit(uint32_t limit) override {
        Lock lock(mutex_);
        limit_ = limit;
        return S_OK;
    }
    uint32_t GetLimit() override {
        Lock lock(mutex_);
        return limit_;
    }

    HRESULT RemoveAll() override {
        std::unordered_map<Key, std::unique_ptr<Entry>> gone;
        {
            Lock lock(mutex_);
            order_.clear();
            holes_ = 0;
            unsure_.clear();
            totalCost_ = 0;
            soleCount_ = soleCost_ = 0;
            for (uint32_t& s : stats_) s = 0;
            limit_ = 0;
            gone.swap(index_);
        }
        // The objects are released here, with the cache already consistent.
        return S_OK;
    }

    HRESULT Add(KeyArg keyArg, IUnknown* object, uint32_t cost, int32_t tag) override {
        if (object == nullptr) return E_FAIL;
        const Key key(keyArg);
        ref_ptr<IUnknown> hold(object);  // the old entry may hold the only other reference
        RemoveKey(key);
        {
            Lock lock(mutex_);
            auto entry = std::make_unique<Entry>();
            Entry* e = entry.get();
            e->object.reset(object);
            e->cost = cost;
            e->tag = tag;
            e->key = &index_.emplace(key, std::move(entry)).first->first;
            LinkNewest(e);
            monitor_->OnUse(object);
        }
        hold.release();  // the entry holds it now
        return Collect();
    }

    HRESULT Lookup(KeyArg keyArg, IUnknown** out) override {
        const Key key(keyArg);
        Lock lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return E_FAIL;
        Entry* e = it->second.get();
        Unlink(e);
        LinkNewest(e);
        monitor_->OnUse(e->object.get());
        if (out) e->object.copy_to(out);
        return S_OK;
    }

    HRESULT Remove(KeyArg keyArg) override {
        RemoveKey(Key(keyArg));
        return S_OK;
    }

    HRESULT Collect() override {
        std::vector<std::unique_ptr<Entry>> dropped;
        Lock lock(mutex_);
        // The default monitor asks whether the cache holds the only reference. Once it does,
        // nobody else holds the object and nobody can take it up again but through Lookup,
        // which makes the entry unsure again: the answer stays true and is not asked again.
        // So a collect asks only the unsure entries (added or looked up since, or held
        // elsewhere when last asked). When all entries together cost no more than the limit,
        // no running sum can pass it (nor wrap), nothing goes, and the statistics follow from
        // the sums kept along the way; else the entries are walked from the newest.
        const bool plain = monitor_.get() == defaultMonitor_;
        if (plain && totalCost_ <= limit_) {
            for (size_t i = unsure_.size(); i-- > 0;) {  // MarkSole moves the last one to i
                Entry* e = unsure_[i];
                if (KestIfCashDefMonitor::HeldOnlyByCache(e->object.get())) MarkSole(e);
            }
            stats_[KEST_CASH_STAT_ENTRIES] = static_cast<uint32_t>(index_.size());
            stats_[KEST_CASH_STAT_COST] = static_cast<uint32_t>(totalCost_);
            stats_[KEST_CASH_STAT_RELEASABLE] = soleCount_;
            stats_[KEST_CASH_STAT_RELEASABLE_COST] = soleCost_;
            return S_OK;
        }
        for (uint32_t& s : stats_) s = 0;
        uint32_t sum = 0;
        for (size_t i = order_.size(); i-- > 0;) {
            Entry* e = order_[i].entry;
            if (e == nullptr) continue;
            ++stats_[KEST_CASH_STAT_ENTRIES];
            stats_[KEST_CASH_STAT_COST] += e->cost;
            bool releasable = plain && e->sole;
            if (!releasable) {
                releasable = plain ? KestIfCashDefMonitor::HeldOnlyByCache(e->object.get())
                                   : monitor_->CanRelease(e->object.get());
                if (plain && releasable) MarkSole(e);
            }
            if (releasable) {
                sum += e->cost;
                if (sum > limit_) {
                    monitor_->OnRemove(e->object.get());
                    dropped.push_back(Detach(e));
                } else {
                    ++stats_[KEST_CASH_STAT_RELEASABLE];
                    stats_[KEST_CASH_STAT_RELEASABLE_COST] += e->cost;
                }
            }
        }
        if (holes_ > order_.size() / 2) Compact();
        // The dropped objects are released when `dropped` goes, after the walk.
        return S_OK;
    }

    HRESULT GetStatistics(uint32_t out[4]) override {
        Lock lock(mutex_);
        if (out)
            for (int i = 0; i < 4; ++i) out[i] = stats_[i];
        return S_OK;
    }

    bool Contains(KeyArg keyArg) override {
        const Key key(keyArg);
        Lock lock(mutex_);
        return index_.count(key) != 0;
    }

    HRESULT SetMonitor(IKIfCashMonitor* monitor) override {
        if (monitor == nullptr) return S_OK;  // a cache always has a monitor
        ref_ptr<IKIfCashMonitor> old;
        Lock lock(mutex_);
        old = monitor_;
        monitor_.reset(monitor);
        defaultMonitor_ = nullptr;  // it may go with `old`; its address may come back
        return S_OK;
    }

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    // An entry, owned by the index; `slot` is its place in the recency order. An entry is
    // sole once the default monitor found the cache holding the only reference, else unsure
    // (at `unsure` in the list of those).
    struct Entry : KestObject {
        size_t slot = 0;
        size_t unsure = 0;
        bool sole = false;
        const Key* key = nullptr;
        int32_t tag = 0;  // kept for the user, never read here
        uint32_t cost = 0;
        ref_ptr<IUnknown> object;
    };

    // The recency order is an array, oldest first, rather than a linked list, so that a walk
    // reads adjacent slots. An entry used again moves to the end and leaves a hole (null),
    // which the walk skips; once holes are the majority the array is closed up.
    struct Slot {
        Entry* entry;
    };

    // Makes the entry the newest, unsure, and counts its cost.
    void LinkNewest(Entry* e) {
        if (holes_ > 16 && holes_ > order_.size() / 2) Compact();
        e->slot = order_.size();
        order_.push_back(Slot{e});
        e->sole = false;
        e->unsure = unsure_.size();
        unsure_.push_back(e);
        totalCost_ += e->cost;
    }

    void Unlink(Entry* e) {
        order_[e->slot] = Slot{nullptr};
        ++holes_;
        totalCost_ -= e->cost;
        if (e->sole) {
            --soleCount_;
            soleCost_ -= e->cost;
            e->sole = false;
        } else {
            DropUnsure(e);
        }
    }

    void MarkSole(Entry* e) {
        DropUnsure(e);
        e->sole = true;
        ++soleCount_;
        soleCost_ += e->cost;
    }

    void DropUnsure(Entry* e) {
        Entry* last = unsure_.back();
        unsure_[e->unsure] = last;
        last->unsure = e->unsure;
        unsure_.pop_back();
    }

    void Compact() {
        size_t kept = 0;
        for (const Slot& slot : order_) {
            if (slot.entry == nullptr) continue;
            slot.entry->slot = kept;
            order_[kept++] = slot;
        }
        order_.resize(kept);
        holes_ = 0;
    }

    // Takes the entry out of the list and the index; the caller releases it.
    std::unique_ptr<Entry> Detach(Entry* e) {
        Unlink(e);
        auto it = index_.find(*e->key);
        std::unique_ptr<Entry> owned = std::move(it->second);
        index_.erase(it);
        return owned;
    }

    void RemoveKey(const Key& key) {
        std::unique_ptr<Entry> gone;
        Lock lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return;
        monitor_->OnRemove(it->second->object.get());
        gone = Detach(it->second.get());
    }

    std::recursive_mutex mutex_;
    uint32_t stats_[4] = {0, 0, 0, 0};
    std::vector<Slot> order_;
    size_t holes_ = 0;
    std::vector<Entry*> unsure_;
    uint64_t totalCost_ = 0;  // of all entries
    uint32_t soleCount_ = 0;  // sole entries, and their cost (as the statistics count it)
    uint32_t soleCost_ = 0;
    uint32_t limit_ = 0;
    std::unordered_map<Key, std::unique_ptr<Entry>> index_;
    // The monitor made with the cache, held by `monitor_` until SetMonitor replaces it.
    KestIfCashDefMonitor* defaultMonitor_;
    ref_ptr<IKIfCashMonitor> monitor_;
};

// Text keys: the hash picks the bucket, the full text decides equality.
class KestIfCash : public KestIfCashImpl<IKIfCash1, const char*, hash_string> {};
// 32-bit integer keys.
class KestIfCash2 : public KestIfCashImpl<IKIfCash2, uint32_t, uint32_t> {};
// Identifier keys: the identifier's hash picks the bucket, all 16 bytes decide equality.
class KestIfCash3 : public KestIfCashImpl<IKIfCash3, const GUID&, KestGUID> {};
