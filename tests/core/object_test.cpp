// The object model: counts, shared holders, holder kinds, receive, identifiers and callbacks.
#include <gtest/gtest.h>

#include "core/object.h"

namespace {

// Checks two levels of reference counting: the count inside an object and the `strong` and `refs`
// counts in the holder that copies of a `ref_ptr` share. `Probe` reports its own count and its
// `Release` calls, while the destructors of the helper types add to one global tally. The fixture
// zeroes that tally before a test body runs, so tests can compare it with absolute numbers. The
// identifier and callback tests further down do not read it and run without the fixture.
int g_destroyed = 0;

class IKProbe : public IUnknown {
public:
    virtual int32_t Count() = 0;
    virtual ~IKProbe() {}
};

class Probe : public KestUnknown<IKProbe> {
public:
    int32_t Count() override { return KestRefCount; }
    // The tally goes up before the base call because the last `Release` destroys the object, after
    // which its members must not be touched.
    uint32_t Release() override {
        ++releases;
        return KestUnknown<IKProbe>::Release();
    }
    ~Probe() override { ++g_destroyed; }
    int releases = 0;
};

struct Plain : KestObject {
    ~Plain() override { ++g_destroyed; }
};

// Has no base class, unlike `Plain`, so its lifetime rests entirely on the holder.
struct Element {
    ~Element() { ++g_destroyed; }
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(ObjectTest, CountsOfANewObjectAndOfSharedReferences) {
    Probe* p = new Probe();
    // A new object starts at zero, so the first `ref_ptr` brings it to 1 and is also the one that
    // ends it.
    EXPECT_EQ(p->Count(), 0);
    {
        ref_ptr<IKProbe> a(p);
        EXPECT_EQ(p->Count(), 1);
        ref_ptr<IKProbe> b(a);
        ref_ptr<IUnknown> c = a;  // up-conversion shares the same holder
        EXPECT_EQ(a.holder(), b.holder());
        EXPECT_EQ(a.holder(), c.holder());
        EXPECT_EQ(a.holder()->strong, 3);
        EXPECT_EQ(a.holder()->refs, 3);
        EXPECT_EQ(p->Count(), 1);  // copies count in the holder, not on the object
        // Takes `strong` from 3 to 2, and `c` then to 1. The object's own `Release` waits until
        // `strong` reaches 0, at the end of the scope.
        b.release();
        c.release();
        EXPECT_EQ(p->releases, 0);
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1);  // the last strong reference released the object once
}

TEST_F(ObjectTest, AssignmentReleasesTheOldObjectAndKeepsSelfAssignment) {
    ref_ptr<IKProbe> a(new Probe());
    ref_ptr<IKProbe> b(new Probe());
    // `a` held the sole reference to the first Probe, which dies here. Both names now share the
    // second one's holder, with `strong` at 2.
    a = b;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(a.get(), b.get());
    a = a;
    EXPECT_EQ(a.holder()->strong, 2);
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ObjectTest, CopiesOfEmptyReferencesAreEmpty) {
    ref_ptr<IKProbe> empty;
    ref_ptr<IKProbe> copy(empty);
    EXPECT_EQ(copy.holder(), nullptr);

    ref_ptr<IKProbe> failed;
    failed.receive();  // a creation that stored nothing
    ref_ptr<IKProbe> copy2(failed);
    // The source went through `receive()`, but a copy must not share a holder that has no object
    // in it.
    EXPECT_EQ(copy2.holder(), nullptr);
    EXPECT_EQ(copy2.get(), nullptr);
}

TEST_F(ObjectTest, ReceiveFilledByASuccessfulCreation) {
    Probe* p = new Probe();
    p->AddRef();  // what a creating call does before storing
    ref_ptr<IKProbe> r;
    IUnknown** slot = r.receive();
    *slot = p;
    EXPECT_EQ(r.get_const(), p);
    EXPECT_EQ(r.get(), p);
    // Still the 1 from the `AddRef` above: a pointer stored through the slot brings its own
    // reference, and the holder adds none.
    EXPECT_EQ(p->Count(), 1);
    r.release();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ObjectTest, ReceiveLeftEmptyByAFailedCreation) {
    ref_ptr<IKProbe> r;
    r.receive();
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_FALSE(r.is_valid());
    // A marker address that is compared but not dereferenced. It shows that a failing `copy_to`
    // leaves the caller's pointer as it was.
    IKProbe* out = reinterpret_cast<IKProbe*>(0x1);
    EXPECT_EQ(r.copy_to(&out), E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<IKProbe*>(0x1));
    r.release();  // frees the holder without calling anything
    EXPECT_EQ(r.holder(), nullptr);
}

TEST_F(ObjectTest, CopyToAddsOneCount) {
    ref_ptr<IKProbe> r(new Probe());
    IKProbe* out = nullptr;
    EXPECT_EQ(r.copy_to(&out), S_OK);
    EXPECT_EQ(out->Count(), 2);
    // The caller owns the count that `copy_to` added. Without this call the object would stay at 1
    // after `r` is gone and leak.
    out->Release();
}

TEST_F(ObjectTest, ResetAndTheConstructorAlwaysOwnAnInterface) {
    ref_ptr<IKProbe> r;
    r.reset(nullptr);
    EXPECT_EQ(r.holder(), nullptr);
    Probe* p = new Probe();
    r.reset(p);
    EXPECT_EQ(p->Count(), 1);

    ref_ptr<IKProbe> notOwning(p, false);  // owns is not used without a holder
    EXPECT_TRUE(notOwning.holder()->owns);
    // Two separate holders now count on one object, 1 from each. The two releases below give back
    // one apiece, so it is destroyed once.
    EXPECT_EQ(p->Count(), 2);
    notOwning.release();
    r.release();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ObjectTest, AttachTakesOverAReferenceAndReleasesTheOldHolder) {
    Probe* first = new Probe();
    // Raises the count from 0 to 1; this is the reference that `attach` takes over.
    first->AddRef();
    ref_ptr<IKProbe> r;
    r.attach(first);  // no AddRef: the pointer already carries its reference
    EXPECT_EQ(first->Count(), 1);
    Probe* second = new Probe();
    second->AddRef();
    r.attach(second);  // the old holder is released, not leaked
    EXPECT_EQ(g_destroyed, 1);
    r.release();
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ObjectTest, HolderKindsLetGoAsTheyShould) {
    {
        ref_ptr<Plain> plain(new Plain());
        ref_ptr<Plain> copy = plain;
        // The holder's concrete class decides how the object is let go, so the test asks for it by
        // dynamic type.
        EXPECT_NE(dynamic_cast<nonarray_ref_object<Plain>*>(plain.holder()), nullptr);
    }
    EXPECT_EQ(g_destroyed, 1);
    {
        ref_ptr<Element> arr = KestMakeArray<Element>(3);
        EXPECT_NE(dynamic_cast<array_ref_object<Element>*>(arr.holder()), nullptr);
    }
    // The tally runs on across the blocks: 1 for the Plain, then 3 array elements make 4, and the
    // Probe below makes 5.
    EXPECT_EQ(g_destroyed, 4);
    {
        ref_ptr<IKProbe> com(new Probe());
        EXPECT_NE(dynamic_cast<com_ref_object*>(com.holder()), nullptr);
    }
    EXPECT_EQ(g_destroyed, 5);
}

TEST_F(ObjectTest, NotOwningHolderKeepsTheObject) {
    Plain stackObject;
    {
        ref_ptr<Plain> r(&stackObject, false);
        EXPECT_EQ(r.get(), &stackObject);
    }
    // Has to be read while `stackObject` is still in scope, since its own destructor adds 1 at the
    // end of the test.
    EXPECT_EQ(g_destroyed, 0);
}

TEST_F(ObjectTest, CreateNewAndIsValid) {
    ref_ptr<Probe> r;
    EXPECT_FALSE(r.is_valid());
    ref_ptr<Probe>::create_new(r);
    ASSERT_TRUE(r.is_valid());
    EXPECT_EQ(r->Count(), 1);
    ref_ptr<Probe> copy = r;
    r.release();
    EXPECT_TRUE(copy.is_valid());
}

TEST_F(ObjectTest, AssignConvertsDownToTheImplementation) {
    ref_ptr<IUnknown> u(new Probe());
    ref_ptr<Probe> p;
    p.assign(u, false);
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p->Count(), 1);
    // The converted reference joins the existing holder: `strong` goes to 2 while the object's
    // count stays at 1.
    EXPECT_EQ(u.holder()->strong, 2);
}

TEST_F(ObjectTest, MoveLeavesTheSourceEmpty) {
    ref_ptr<IKProbe> a(new Probe());
    ref_ptr<IKProbe> b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);  // NOLINT: checking the moved-from state
    // The move hands the reference over instead of adding one; a copy would show 2.
    EXPECT_EQ(b.holder()->strong, 1);
}

TEST(GuidTest, HashesOfTheKnownIdentifiers) {
    EXPECT_EQ(KestGUID(KestMakeGUID("{466C2E43-D97D-47C5-8071-125E458654EF}")).hash, 0xE5E0DD55u);
    EXPECT_EQ(KestGUID(KestMakeGUID("{0E40FCAF-C5E0-491E-ADA3-8169C3E0C735}")).hash, 0x45A58E6Bu);
}

TEST(GuidTest, EqualHashesAreStillDifferentKeys) {
    // b[8] and b[12] swapped: the sums, and so the hashes, coincide.
    const KestGUID a(KestMakeGUID("{466C2E43-D97D-47C5-8071-125E458654EF}"));
    const KestGUID b(KestMakeGUID("{466C2E43-D97D-47C5-4571-125E808654EF}"));
    EXPECT_EQ(a.hash, b.hash);
    // Equality must compare more than the hash. Swapping 0x80 and 0x45 leaves the sum alone but
    // gives another identifier.
    EXPECT_FALSE(a == b);
}

TEST(GuidTest, ParsingAcceptsBracesAndRejectsMalformedText) {
    GUID g{};
    EXPECT_TRUE(KestParseGUID("466c2e43-d97d-47c5-8071-125e458654ef", g));
    EXPECT_EQ(g, KestMakeGUID("{466C2E43-D97D-47C5-8071-125E458654EF}"));
    // The third text lacks its first hyphen but has an extra digit at the end, so it keeps the
    // proper 36 characters and a length check alone would accept it. The last one ends in a
    // character that is not hexadecimal.
    for (const char* bad : {"", "{466C2E43-D97D-47C5-8071-125E458654EF", "466C2E43D97D-47C5-8071-125E458654EF0",
                            "466C2E43-D97D-47C5-8071-125E458654EG"}) {
        EXPECT_FALSE(KestParseGUID(bad, g)) << bad;
    }
}

class Owner {
public:
    void OnJob(int v) { sum += v; }
    int32_t Handle(const char* a, const char* b, int c) { return c * 2; }
    int sum = 0;
};

// Gives 6 for 5 where `Handle` gives 10, so the result tells which function was reached.
int32_t FreeHandler(const char*, const char*, int c) { return c + 1; }

TEST(CallbackTest, MemberAndFreeCallbacksHoldNoReferenceToTheirObject) {
    Probe* bound = new Probe();
    ref_ptr<IKProbe> keep(bound);
    {
        // Lives on the stack with no count, so the callbacks bound to it must not outlive it.
        // Declared after it, they are destroyed first.
        Owner owner;
        auto v1 = KestCreateCallback_mv1<Owner, int>(&owner, &Owner::OnJob);
        v1->Invoke(3);
        v1->Invoke(4);
        EXPECT_EQ(owner.sum, 7);
        auto r3 = KestCreateCallback_mr3(&owner, &Owner::Handle);
        EXPECT_EQ(r3->Invoke("a", "b", 5), 10);
        EXPECT_EQ(r3.holder()->strong, 1);
    }
    auto g3 = KestCreateCallback_gr3(&FreeHandler);
    EXPECT_EQ(g3->Invoke("a", "b", 5), 6);
    EXPECT_EQ(bound->Count(), 1);
}

}  // namespace
