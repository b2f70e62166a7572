#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/ifcash_impl.h"
#include "core/interface_mng.h"

namespace {

// A cached object that records its destruction.
class Item : public KestUnknown<IUnknown> {
public:
    explicit Item(std::vector<std::string>* log = nullptr, std::string name = {}) : log_(log), name_(std::move(name)) {}
    ~Item() override {
        if (log_) log_->push_back(name_);
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Records the hooks; releases nothing when `keep` is set.
class RecordingMonitor : public KestUnknown<IKIfCashMonitor> {
public:
    bool CanRelease(IUnknown* object) override {
        if (keep) return false;
        object->AddRef();
        return object->Release() == 1;
    }
    HRESULT OnRemove(IUnknown*) override {
        ++removes;
        return S_OK;
    }
    HRESULT OnUse(IUnknown*) override {
        ++uses;
        return S_OK;
    }
    HRESULT OnNotify(IUnknown*) override { return S_OK; }

    bool keep = false;
    int removes = 0;
    int uses = 0;
};

std::vector<uint32_t> Stats(IKIfCash1& cash) {
    uint32_t s[4] = {};
    cash.GetStatistics(s);
    return {s[0], s[1], s[2], s[3]};
}

TEST(IfCash, CollectKeepsTheNewestReleasableEntriesWithinTheLimit) {
    std::vector<std::string> gone;
    ref_ptr<KestIfCash> cash(new KestIfCash());
    cash->Initialize(10);
    cash->Add("three", new Item(&gone, "three"), 3, 0);
    cash->Add("five", new Item(&gone, "five"), 5, 0);
    EXPECT_TRUE(gone.empty());
    cash->Add("six", new Item(&gone, "six"), 6, 0);
    // 6 fits; 6 + 5 passes the limit, and the older 3 goes as well although it would fit.
    EXPECT_EQ(gone, (std::vector<std::string>{"five", "three"}));
    EXPECT_TRUE(cash->Contains("six"));
    EXPECT_FALSE(cash->Contains("five"));
    EXPECT_FALSE(cash->Contains("three"));
    // entries and cost are counted before the drops; the kept releasable ones after.
    EXPECT_EQ(Stats(*cash), (std::vector<uint32_t>{3, 1, 14, 6}));
}

TEST(IfCash, EntriesHeldElsewhereAreNeverDroppedNorCounted) {
    ref_ptr<KestIfCash> cash(new KestIfCash());
    cash->Initialize(10);
    cash->Add("three", new Item(), 3, 0);
    ref_ptr<IUnknown> held(new Item());
    cash->Add("five", held.get(), 5, 0);
    cash->Add("six", new Item(), 6, 0);
    EXPECT_TRUE(cash->Contains("three"));  // 6 + 3 = 9: the held 5 does not count
    EXPECT_TRUE(cash->Contains("five"));
    EXPECT_EQ(Stats(*cash), (std::vector<uint32_t>{3, 2, 14, 9}));
    // With a limit of 0 only the held entry stays.
    cash->SetLimit(0);
    cash->Collect();
    EXPECT_FALSE(cash->Contains("six"));
    EXPECT_FALSE(cash->Contains("three"));
    EXPECT_TRUE(cash->Contains("five"));
}

TEST(IfCash, RemoveAllResetsTheLimitAndZeroCostEntriesSurviveIt) {
    ref_ptr<KestIfCash2> cash(new KestIfCash2());
    cash->Initialize(100);
    cash->Add(1, new Item(), 1, 0);
    EXPECT_EQ(cash->GetLimit(), 100u);
    cash->RemoveAll();
    EXPECT_EQ(cash->GetLimit(), 0u);
    EXPECT_FALSE(cash->Contains(1));
    // Limit 0: an entry of cost 0 stays, any other releasable entry goes at once, and so
    // does every older releasable entry.
    cash->Add(2, new Item(), 0, 0);
    EXPECT_TRUE(cash->Contains(2));
    cash->Add(3, new Item(), 1, 0);
    EXPECT_FALSE(cash->Contains(3));
    EXPECT_FALSE(cash->Contains(2));
}

TEST(IfCash, LookupRefreshesRecencyAndAddReplaces) {
    ref_ptr<KestIfCash> cash(new KestIfCash());
    ref_ptr<RecordingMonitor> monitor(new RecordingMonitor());
    cash->SetMonitor(monitor.get());
    cash->Initialize(10);
    cash->Add("a", new Item(), 5, 0);
    cash->Add("b", new Item(), 5, 0);
    IUnknown* out = nullptr;
    ASSERT_EQ(cash->Lookup("a", &out), S_OK);
    ASSERT_NE(out, nullptr);
    out->Release();
    cash->Add("c", new Item(), 5, 0);  // b is now the oldest
    EXPECT_TRUE(cash->Contains("a"));
    EXPECT_FALSE(cash->Contains("b"));
    EXPECT_EQ(monitor->removes, 1);
    // Adding under a present key replaces the entry (OnRemove) and makes it the newest.
    cash->Add("a", new Item(), 5, 0);
    EXPECT_EQ(monitor->removes, 2);
    cash->Add("d", new Item(), 5, 0);
    EXPECT_TRUE(cash->Contains("a"));
    EXPECT_FALSE(cash->Contains("c"));
    // An absent key: E_FAIL and out untouched.
    IUnknown* untouched = reinterpret_cast<IUnknown*>(&out);
    EXPECT_EQ(cash->Lookup("zz", &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<IUnknown*>(&out));
    EXPECT_EQ(cash->Remove("zz"), S_OK);
}

// Long runs of lookups, replacements and removals (which leave holes in the recency order and
// close them up again) keep the order of last use: a collect under a smaller limit keeps
// exactly the most recently used keys, as a plain list of the keys says.
TEST(IfCash, RecencyHoldsThroughLongRunsOfUse) {
    struct Case {
        uint32_t keys, steps, step, keep;
    };
    for (const Case& c : {Case{40, 300, 7, 10}, Case{200, 2000, 13, 57}, Case{5, 100, 3, 1}}) {
        ref_ptr<KestIfCash2> cash(new KestIfCash2());
        cash->Initialize(c.keys);
        std::vector<uint32_t> model;  // newest first
        auto use = [&](uint32_t key) {
            model.erase(std::remove(model.begin(), model.end(), key), model.end());
            model.insert(model.begin(), key);
        };
        for (uint32_t k = 0; k < c.keys; ++k) {
            cash->Add(k, new Item(), 1, 0);
            use(k);
        }
        uint32_t key = 0;
        for (uint32_t i = 0; i < c.steps; ++i) {
            key = (key + c.step) % c.keys;
            if (i % 11 == 5) {
                cash->Add(key, new Item(), 1, 0);  // replaces
                use(key);
            } else if (i % 17 == 3) {
                cash->Remove(key);
                model.erase(std::remove(model.begin(), model.end(), key), model.end());
            } else {
                IUnknown* out = nullptr;
                if (cash->Lookup(key, &out) == S_OK) {
                    out->Release();
                    use(key);
                }
            }
        }
        cash->SetLimit(c.keep);
        cash->Collect();
        for (uint32_t k = 0; k < c.keys; ++k) {
            const auto at = std::find(model.begin(), model.end(), k);
            const bool kept = at != model.end() && at - model.begin() < int64_t(c.keep);
            EXPECT_EQ(cash->Contains(k), kept) << "case of " << c.keys << " keys, key " << k;
        }
        uint32_t s[4] = {};
        cash->GetStatistics(s);
        EXPECT_EQ(s[KEST_CASH_STAT_ENTRIES], model.size());
        EXPECT_EQ(s[KEST_CASH_STAT_RELEASABLE], std::min<uint32_t>(c.keep, uint32_t(model.size())));
    }
}

// An entry that an earlier collect found held only by the cache is held elsewhere again once
// Lookup hands it out, and is neither dropped nor counted until that holder lets it go.
TEST(IfCash, LookupTakesAnEntryOutOfTheReleasableOnes) {
    ref_ptr<KestIfCash2> cash(new KestIfCash2());
    cash->Initialize(10);
    cash->Add(1, new Item(), 5, 0);
    cash->Add(2, new Item(), 5, 0);
    IUnknown* held = nullptr;
    ASSERT_EQ(cash->Lookup(1, &held), S_OK);
    cash->Add(3, new Item(), 5, 0);  // 3 and 2 make 10; the held 1 does not count
    EXPECT_TRUE(cash->Contains(1));
    EXPECT_TRUE(cash->Contains(2));
    uint32_t s[4] = {};
    cash->GetStatistics(s);
    EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{3, 2, 15, 10}));
    held->Release();
    cash->Add(4, new Item(), 5, 0);  // 4 and 3 make 10; 1 (free again) and 2 go
    EXPECT_TRUE(cash->Contains(3));
    EXPECT_FALSE(cash->Contains(1));
    EXPECT_FALSE(cash->Contains(2));
}

TEST(IfCash, SetMonitorNullKeepsTheCurrentMonitor) {
    ref_ptr<KestIfCash2> cash(new KestIfCash2());
    ref_ptr<RecordingMonitor> monitor(new RecordingMonitor());
    monitor->keep = true;
    cash->SetMonitor(monitor.get());
    EXPECT_EQ(cash->SetMonitor(nullptr), S_OK);
    cash->Add(7, new Item(), 50, 0);  // limit 0, but the monitor keeps everything
    EXPECT_TRUE(cash->Contains(7));
    EXPECT_GT(monitor->uses, 0);
}

TEST(IfCash, KeysCompareInFullNotByHash) {
    // "Az" and "B\x19" have the same engine hash.
    ASSERT_EQ(KestStringHash("Az"), KestStringHash("B\x19"));
    ref_ptr<KestIfCash> text(new KestIfCash());
    text->Initialize(100);
    text->Add("Az", new Item(), 1, 0);
    EXPECT_FALSE(text->Contains("B\x19"));
    text->Add("B\x19", new Item(), 1, 0);
    EXPECT_TRUE(text->Contains("Az"));
    EXPECT_TRUE(text->Contains("B\x19"));

    // Identifiers with b[8] and b[12] swapped share a hash but are different keys.
    GUID g1 = KestMakeGUID("{00000001-0002-0003-0405-060708090A0B}");
    GUID g2 = g1;
    std::swap(g2.Data4[0], g2.Data4[4]);
    ASSERT_EQ(KestGUIDHash(g1), KestGUIDHash(g2));
    ref_ptr<KestIfCash3> ids(new KestIfCash3());
    ids->Initialize(100);
    ids->Add(g1, new Item(), 1, 0);
    EXPECT_TRUE(ids->Contains(g1));
    EXPECT_FALSE(ids->Contains(g2));
}

TEST(IfCash, MadeByClassIdentifier) {
    KestInterfaceMng mng;
    for (const GUID& cls : {CLSID_KestIfCash, CLSID_KestIfCash2, CLSID_KestIfCash3}) {
        ref_ptr<IUnknown> cash;
        EXPECT_EQ(KestCreateInstance(cls, cash), S_OK);
        EXPECT_NE(cash.get(), nullptr);
    }
    ref_ptr<IKIfCash1> cash;
    KestCreateInstance(CLSID_KestIfCash, cash);
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->GetLimit(), 0u);
}

}  // namespace
