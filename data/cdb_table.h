// The table behind a node's children and values: a linear-hashing table whose enumeration
// order is fixed by the engine's formats. It starts with one bucket; before a name it does not
// hold yet is inserted, one bucket is added when it holds 4 x (buckets) entries or more, which
// splits exactly one older bucket. Buckets are visited in ascending order and the names inside
// a bucket in ascending byte order, so a table that never grew enumerates in byte order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/cdb_key.h"

template <class V>
class KestCDBTable {
public:
    struct Entry {
        std::string name;
        uint32_t hash;
        V value;
    };

    // An enumeration position: the bucket and name of the entry returned last, so removing
    // that entry does not disturb the walk.
    struct Cursor {
        bool started = false;
        uint32_t bucket = 0;
        std::string last;
    };

    KestCDBTable() : buckets_(1) {}
    KestCDBTable(const KestCDBTable&) = delete;
    KestCDBTable& operator=(const KestCDBTable&) = delete;

    size_t size() const { return count_; }
    uint32_t bucket_count() const { return static_cast<uint32_t>(buckets_.size()); }

    V* Find(std::string_view name, uint32_t hash) {
        Bucket& b = buckets_[KestCDBBucket(hash, bucket_count())];
        auto it = LowerBound(b, name);
        if (it != b.end() && (*it)->name == name) return &(*it)->value;
        return nullptr;
    }

    // Stores the value under the name. A value already there is handed back through `old`
    // (so the caller releases it once the table is consistent again).
    void Put(std::string_view name, uint32_t hash, V value, V* old = nullptr) {
        {
            Bucket& b = buckets_[KestCDBBucket(hash, bucket_count())];
            auto it = LowerBound(b, name);
            if (it != b.end() && (*it)->name == name) {
                if (old) *old = std::move((*it)->value);
                (*it)->value = std::move(value);
                return;
            }
        }
        if (count_ >= 4 * buckets_.size()) Grow();
        Bucket& b = buckets_[KestCDBBucket(hash, bucket_count())];
        auto entry = std::make_unique<Entry>(Entry{std::string(name), hash, std::move(value)});
        b.insert(LowerBound(b, name), std::move(entry));
        ++count_;
    }

    // Takes the entry out; its value is handed back through `removed`. False when absent.
    bool Erase(std::string_view name, uint32_t hash, V* removed) {
        Bucket& b = buckets_[KestCDBBucket(hash, bucket_count())];
        auto it = LowerBound(b, name);
        if (it == b.end() || (*it)->name != name) return false;
        std::unique_ptr<Entry> entry = std::move(*it);
        b.erase(it);
        --count_;
        if (removed) *removed = std::move(entry->value);
        return true;
    }

    // Empties the table and returns it to one bucket; the values are handed back in
    // enumeration order.
    std::vector<V> TakeAll() {
        std::vector<V> out;
        out.reserve(count_);
        for (Bucket& b : buckets_)
            for (auto& e : b) out.push_back(std::move(e->value));
        buckets_.clear();
        buckets_.resize(1);
        count_ = 0;
        return out;
    }

    // The next entry in enumeration order, or null at the end.
    Entry* Next(Cursor& c) {
        uint32_t bi = 0;
        size_t idx = 0;
        if (c.started) {
            bi = c.bucket;
            if (bi >= buckets_.size()) return nullptr;
            const Bucket& b = buckets_[bi];
            idx = static_cast<size_t>(
                std::upper_bound(b.begin(), b.end(), std::string_view(c.last),
                                 [](std::string_view n, const std::unique_ptr<Entry>& e) { return n < e->name; }) -
                b.begin());
        }
        for (; bi < buckets_.size(); ++bi, idx = 0) {
            Bucket& b = buckets_[bi];
            if (idx < b.size()) {
                c.started = true;
                c.bucket = bi;
                c.last = b[idx]->name;
                return b[idx].get();
            }
        }
        return nullptr;
    }

    // Calls f(entry) for every entry in enumeration order; f must not change the table.
    template <class F>
    void ForEach(F&& f) const {
        for (const Bucket& b : buckets_)
            for (const auto& e : b) f(*e);
    }

private:
    using Bucket = std::vector<std::unique_ptr<Entry>>;

    static typename Bucket::iterator LowerBound(Bucket& b, std::string_view name) {
        return std::lower_bound(b.begin(), b.end(), name,
                                [](const std::unique_ptr<Entry>& e, std::string_view n) { return e->name < n; });
    }

    // Adds bucket m (m = the old count): it takes from bucket m - (M + 1) / 2 the names that
    // now belong to it, where M is the new mask; no other name moves.
    void Grow() {
        const uint32_t m = bucket_count();
        uint32_t mask = 1;
        while (mask < m) mask = mask * 2 + 1;
        // Everything that allocates comes before the first entry moves: a failed allocation
        // leaves the table as it was, never with entries moved into locals that unwinding drops.
        buckets_.reserve(buckets_.size() + 1);
        Bucket& source = buckets_[m - (mask + 1) / 2];
        Bucket moved;
        Bucket kept;
        moved.reserve(source.size());
        kept.reserve(source.size());
        for (auto& e : source) {
            if (KestCDBBucket(e->hash, m + 1) == m)
                moved.push_back(std::move(e));
            else
                kept.push_back(std::move(e));
        }
        source = std::move(kept);
        buckets_.push_back(std::move(moved));
    }

    std::vector<Bucket> buckets_;
    size_t count_ = 0;
};
