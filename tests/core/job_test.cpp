// The job tree outside a rooted tree: ordering, queued changes and their commit, the
// only-reference drop, moves between parents, enumeration and the walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/job.h"
#include "platform/headless.h"
#include "platform/text.h"

namespace {

std::vector<std::string> g_log;

class RecordingJob : public KestJob {
public:
    explicit RecordingJob(std::string name) : name_(std::move(name)) {}
    ~RecordingJob() override { g_log.push_back("dtor:" + name_); }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

using JobRef = ref_ptr<RecordingJob>;

JobRef Make(const char* name) { return JobRef(new RecordingJob(name)); }

// The number of references held on a job.
uint32_t Count(KestJob* job) {
    job->AddRef();
    return job->Release();
}

std::string Name(KestJob* job) { return job ? static_cast<RecordingJob*>(job)->Name() : "-"; }

std::string Children(KestJob* parent, bool reverse = false) {
    std::string out;
    KestJobEnumHandle h = reverse ? parent->BeginEnumReverse() : parent->BeginEnum();
    while (KestJob* child = reverse ? parent->NextEnumReverse(h) : parent->NextEnum(h)) {
        out += Name(child);
    }
    if (reverse) {
        parent->EndEnumReverse(h);
    } else {
        parent->EndEnum(h);
    }
    return out;
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        kp::headless::ClearMessageBoxes();
    }
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> out;
        for (const auto& box : kp::headless::MessageBoxes()) out.push_back(kp::SjisToUtf8Lossy(box.text));
        return out;
    }
};

TEST_F(JobTest, ChildrenAscendByOrderAndKeepCommitOrderAmongEquals) {
    JobRef p = Make("P");
    struct Case {
        const char* name;
        int32_t order;
    };
    const Case cases[] = {{"a", 5}, {"b", -1}, {"c", 5}, {"d", 0}, {"e", 5}, {"f", INT32_MIN}};
    std::vector<JobRef> jobs;
    for (const Case& c : cases) {
        jobs.push_back(Make(c.name));
        // Outside a rooted tree an addition is committed before AddChild returns.
        EXPECT_EQ(p->AddChild(jobs.back().get(), c.order), S_OK);
        EXPECT_EQ(jobs.back()->GetParent(), p.get());
        EXPECT_EQ(jobs.back()->GetOrder(), c.order);
    }
    EXPECT_EQ(Children(p.get()), "fbdace");
    EXPECT_EQ(Children(p.get(), true), "ecadbf");

    // The same order again changes nothing; a new order re-inserts after the equal entries.
    p->AddChild(jobs[0].get(), 5);
    EXPECT_EQ(Children(p.get()), "fbdace");
    p->AddChild(jobs[2].get(), 0);
    EXPECT_EQ(Children(p.get()), "fbdcae");
    p->AddChild(jobs[5].get(), 5);
    EXPECT_EQ(Children(p.get()), "bdcaef");
    EXPECT_EQ(jobs[5]->GetOrder(), 5);
    p->Step();
    EXPECT_EQ(Children(p.get()), "bdcaef");
    // Each child is held once by the parent, once by the test.
    for (const JobRef& job : jobs) EXPECT_EQ(Count(job.get()), 2u) << job->Name();
}

TEST_F(JobTest, AddThenRemoveBeforeTheCommitLeavesNoTrace) {
    JobRef p = Make("P");
    JobRef k = Make("k");
    // What AddChild does in a rooted tree: the addition waits for the parent's Step.
    p->QueueOp(KestJob::kOpAdd, k.get(), 3);
    k->SetParent(p.get(), 3);
    EXPECT_EQ(Count(k.get()), 2u);  // the queued record holds one
    EXPECT_EQ(k->RemoveFromParent(), S_OK);
    EXPECT_EQ(k->GetParent(), nullptr);
    EXPECT_EQ(Count(k.get()), 1u);
    p->Step();
    EXPECT_EQ(Children(p.get()), "");
    EXPECT_EQ(k->GetParent(), nullptr);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(JobTest, RemovalOutsideARootedTreeCommitsAtOnce) {
    JobRef p = Make("P");
    JobRef k = Make("k");
    p->AddChild(k.get(), 0);
    EXPECT_EQ(k->RemoveFromParent(), S_OK);
    EXPECT_EQ(Children(p.get()), "");
    EXPECT_EQ(k->GetParent(), nullptr);
    EXPECT_EQ(Count(k.get()), 1u);
    EXPECT_EQ(k->RemoveFromParent(), S_OK);  // without a parent: nothing
}

TEST_F(JobTest, OnlyReferencedChildrenAreDroppedUnlessPersistent) {
    JobRef p = Make("P");
    {
        JobRef loose = Make("loose");
        JobRef kept = Make("kept");
        JobRef held = Make("held");
        kept->MarkPersistent();
        EXPECT_TRUE(kept->IsPersistent());
        p->AddChild(loose.get(), 0);
        p->AddChild(kept.get(), 1);
        p->AddChild(held.get(), 2);
        // Additions are committed after the children are checked: nothing is dropped yet.
        EXPECT_EQ(Children(p.get()), "loosekeptheld");
        static JobRef s_held;
        s_held = held;
    }
    EXPECT_TRUE(g_log.empty());
    p->Step();
    EXPECT_EQ(Children(p.get()), "keptheld");
    EXPECT_EQ(g_log, std::vector<std::string>{"dtor:loose"});
    p->Step();
    EXPECT_EQ(Children(p.get()), "keptheld");
}

// Children added one by one outside a rooted tree are committed at once without looking at
// the children already there (a parent of many would otherwise pay their square); the
// only-reference drop waits for the parent's Step.
TEST_F(JobTest, AnAdditionOutsideATreeLooksAtNoOtherChild) {
    static int32_t s_looks = 0;
    class CountedJob : public KestJob {
    public:
        bool IsPersistent() override {
            ++s_looks;
            return false;
        }
    };
    JobRef p = Make("P");
    std::vector<ref_ptr<KestJob>> held;
    for (int32_t i = 0; i < 100; ++i) {
        held.emplace_back(new CountedJob());
        ASSERT_EQ(p->AddChild(held.back().get(), i), S_OK);
        EXPECT_EQ(held.back()->GetParent(), p.get());
    }
    EXPECT_EQ(s_looks, 0);
    KestJobEnumHandle h = p->BeginEnum();
    int32_t n = 0;
    while (p->NextEnum(h) != nullptr) ++n;
    p->EndEnum(h);
    EXPECT_EQ(n, 100);
    held.resize(40);
    p->Step();
    EXPECT_EQ(s_looks, 100);
    h = p->BeginEnum();
    n = 0;
    while (p->NextEnum(h) != nullptr) ++n;
    p->EndEnum(h);
    EXPECT_EQ(n, 40);
}

TEST_F(JobTest, MoveBetweenUnrootedParentsKeepsTheNewParent) {
    JobRef q = Make("Q");
    JobRef p = Make("P");
    JobRef k = Make("k");
    q->AddChild(k.get(), 0);
    // Another parent: the job moves whatever its order.
    EXPECT_EQ(p->AddChild(k.get(), 0), S_OK);
    EXPECT_EQ(Children(p.get()), "k");
    EXPECT_EQ(Children(q.get()), "k");  // the old parent lets go at its own Step
    EXPECT_EQ(k->GetParent(), p.get());
    EXPECT_EQ(Count(k.get()), 4u);  // test, Q's entry, Q's removal record, P's entry
    q->Step();
    EXPECT_EQ(Children(q.get()), "");
    EXPECT_EQ(k->GetParent(), p.get());
    EXPECT_EQ(Count(k.get()), 2u);
}

TEST_F(JobTest, MoveAwayWinsOverTheOnlyReferenceDrop) {
    JobRef q = Make("Q");
    JobRef p = Make("P");
    {
        JobRef k = Make("k");
        q->AddChild(k.get(), 0);
        p->AddChild(k.get(), 7);
    }
    q->Step();  // one release for Q's entry, none for the record beyond its own
    EXPECT_EQ(Children(q.get()), "");
    ASSERT_EQ(Children(p.get()), "k");
    KestJobEnumHandle h = p->BeginEnum();
    KestJob* k = p->NextEnum(h);
    p->EndEnum(h);
    EXPECT_EQ(Count(k), 1u);
    EXPECT_EQ(k->GetParent(), p.get());
    EXPECT_TRUE(g_log.empty());
    p->Step();  // now P holds the only reference
    EXPECT_EQ(g_log, std::vector<std::string>{"dtor:k"});
}

TEST_F(JobTest, DestroyedParentClearsItsChildrensLinks) {
    JobRef k = Make("k");
    JobRef queued = Make("queued");
    {
        JobRef p = Make("P");
        p->AddChild(k.get(), 0);
        p->QueueOp(KestJob::kOpAdd, queued.get(), 0);
        queued->SetParent(p.get(), 0);
    }
    EXPECT_EQ(g_log, std::vector<std::string>{"dtor:P"});
    EXPECT_EQ(k->GetParent(), nullptr);
    EXPECT_EQ(queued->GetParent(), nullptr);
    EXPECT_EQ(Count(k.get()), 1u);
    EXPECT_EQ(Count(queued.get()), 1u);
}

TEST_F(JobTest, AJobCannotBecomeItsOwnDescendant) {
    JobRef a = Make("a");
    JobRef b = Make("b");
    a->AddChild(b.get(), 0);
    EXPECT_EQ(b->AddChild(a.get(), 0), E_INVALIDARG);
    EXPECT_EQ(a->AddChild(a.get(), 0), E_INVALIDARG);
    EXPECT_EQ(a->AddChild(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(Children(b.get()), "");
}

TEST_F(JobTest, UnknownOperationCodeIsReportedAndChangesNothing) {
    JobRef p = Make("P");
    JobRef k = Make("k");
    for (int32_t code : {0, 7, -1}) EXPECT_EQ(p->QueueOp(code, k.get(), 0), S_OK);
    p->Step();
    EXPECT_EQ(Children(p.get()), "");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"不正なタスクです", "不正なタスクです", "不正なタスクです"}));
    ASSERT_FALSE(kp::headless::MessageBoxes().empty());
    EXPECT_EQ(kp::SjisToUtf8Lossy(kp::headless::MessageBoxes()[0].caption), "エラー");
}

TEST_F(JobTest, EnumerationHandlesOfTheWrongDirectionAreRefused) {
    JobRef p = Make("P");
    JobRef k = Make("k");
    p->AddChild(k.get(), 0);
    KestJobEnumHandle forward = p->BeginEnum();
    KestJobEnumHandle reverse = p->BeginEnumReverse();
    EXPECT_EQ(p->NextEnum(reverse), nullptr);
    EXPECT_EQ(p->NextEnumReverse(forward), nullptr);
    EXPECT_EQ(p->NextEnum(nullptr), nullptr);
    EXPECT_EQ(p->EndEnum(reverse), S_OK);  // frees nothing
    EXPECT_EQ(p->EndEnumReverse(nullptr), S_OK);
    EXPECT_EQ(BoxTexts().size(), 5u);
    for (const std::string& text : BoxTexts()) EXPECT_EQ(text, "KestJob::列挙ハンドルが異常です");
    // Both handles still work.
    EXPECT_EQ(p->NextEnum(forward), k.get());
    EXPECT_EQ(p->NextEnumReverse(reverse), k.get());
    EXPECT_EQ(p->EndEnum(forward), S_OK);
    EXPECT_EQ(p->EndEnumReverse(reverse), S_OK);
    EXPECT_EQ(BoxTexts().size(), 5u);
}

TEST_F(JobTest, EnumerationSurvivesAChildErasedUnderIt) {
    JobRef p = Make("P");
    JobRef a = Make("a");
    JobRef b = Make("b");
    JobRef c = Make("c");
    p->AddChild(a.get(), 0);
    p->AddChild(b.get(), 1);
    p->AddChild(c.get(), 2);
    KestJobEnumHandle h = p->BeginEnum();
    EXPECT_EQ(p->NextEnum(h), a.get());
    EXPECT_EQ(p->NextEnum(h), b.get());
    p->QueueOp(KestJob::kOpEraseNow, b.get(), 0);   // the entry under the handle goes
    p->QueueOp(KestJob::kOpInsertNow, b.get(), -1);  // and comes back before the position
    EXPECT_EQ(p->NextEnum(h), c.get());
    EXPECT_EQ(p->NextEnum(h), nullptr);
    p->EndEnum(h);
    EXPECT_EQ(Children(p.get()), "bac");
}

// The walks, over a with children b (order 1) and c (order 0), and b with d and e (both 0).
TEST_F(JobTest, WalksVisitPreOrderAscendingAndPostOrderDescending) {
    JobRef a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d"), e = Make("e");
    a->AddChild(b.get(), 1);
    a->AddChild(c.get(), 0);
    b->AddChild(d.get(), 0);
    b->AddChild(e.get(), 0);

    struct Recorder {
        std::string seen;
        void Visit(KestJob* job) { seen += Name(job); }
    };
    struct Case {
        bool pre;
        const char* expected;
    };
    for (const Case& c : {Case{true, "acbde"}, Case{false, "edbca"}}) {
        Recorder recorder;
        ref_ptr<KestJobCallback> callback = KestCreateCallback_mv1<Recorder, KestJob*>(&recorder, &Recorder::Visit);
        if (c.pre) {
            a->TraversePreOrder(a.get(), callback.get());
        } else {
            a->TraversePostOrder(a.get(), callback.get());
        }
        EXPECT_EQ(recorder.seen, c.expected);
    }
}

}  // namespace
