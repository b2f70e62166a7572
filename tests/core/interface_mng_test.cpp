// The interface manager: factories, creation results, publishing, the instance manager and
// the leak tracker. Each test runs in its own process, so each makes its own manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/interface_mng_impl.h"
#include "render/blend_tables.h"

namespace {

// The three values differ only in their last digits. kClsA and kClsNothing serve as class
// identifiers only, while kId is used both as a class and as an instance identifier, to show that
// the two kinds do not collide.
constexpr GUID kClsA = KestMakeGUID("{11111111-2222-3333-4444-555555555501}");
constexpr GUID kClsNothing = KestMakeGUID("{11111111-2222-3333-4444-555555555502}");
constexpr GUID kId = KestMakeGUID("{11111111-2222-3333-4444-555555555503}");

// Shared by the test classes and the tests. The fixture empties it in SetUp; a test without the
// fixture that reads it has to empty it itself.
std::vector<std::string> g_log;

class Thing : public KestUnknown<IUnknown> {
public:
    explicit Thing(std::string name = "thing") : name_(std::move(name)) {}
    ~Thing() override { g_log.push_back("dtor:" + name_); }
    // Reads the counter directly, so looking at it takes no reference and the tests can compare
    // exact numbers.
    int32_t Count() const { return KestRefCount; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

class ThingA : public Thing {
public:
    ThingA() : Thing("A") {}
};
class ThingB : public Thing {
public:
    ThingB() : Thing("B") {}
};

class NothingFactory : public KestUnknown<IKFactory> {
public:
    // The class is known but yields no object, which CreateInstance reports with its own code,
    // apart from the E_FAIL for an unknown class.
    IUnknown* CreateObject() override { return nullptr; }
};

// A container that records when it lets go.
class RecordingInstance : public KestUnknown<IKInstance> {
public:
    explicit RecordingInstance(std::string name) : name_(std::move(name)) {}
    // Only records the call. The reference count is not touched, so the container stays valid for
    // as long as somebody holds it.
    HRESULT ReleaseInstance() override {
        g_log.push_back("release:" + name_);
        return S_OK;
    }

private:
    std::string name_;
};

class InterfaceMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        mng = KestGetInterfaceMng();
        ASSERT_NE(mng, nullptr);
    }
    // Runs after the test body has returned, so the body's ref_ptr locals have already let go when
    // the manager is released.
    void TearDown() override { KestReleaseInterfaceMng(); }

    IKInterfaceMng* mng = nullptr;
};

TEST_F(InterfaceMngTest, SecondManagerIsRefused) {
    EXPECT_EQ(KestCreateInterfaceMng(), E_FAIL);
    EXPECT_EQ(KestGetInterfaceMng(), mng);
}

TEST_F(InterfaceMngTest, FirstFactoryWins) {
    EXPECT_EQ(KestRegisterFactory<ThingA>(kClsA), S_OK);
    IKFactory* first = mng->GetFactory(kClsA);
    // The second registration also returns S_OK although it changes nothing, so the result cannot
    // tell; only the factory pointer and the name of the created object do.
    EXPECT_EQ(KestRegisterFactory<ThingB>(kClsA), S_OK);
    EXPECT_EQ(mng->GetFactory(kClsA), first);
    ref_ptr<IUnknown> made;
    ASSERT_EQ(KestCreateInstance<IUnknown>(kClsA, made), S_OK);
    EXPECT_EQ(static_cast<Thing*>(made.get())->Name(), "A");
}

TEST_F(InterfaceMngTest, CreateInstanceResults) {
    KestRegisterFactory<ThingA>(kClsA);
    ref_ptr<IKFactory> nothing(new NothingFactory());
    mng->RegisterFactory(kClsNothing, nothing.get());

    // A marker that is neither null nor a real object. It tells an output left alone from one set
    // to null, and must never be dereferenced.
    IUnknown* untouched = reinterpret_cast<IUnknown*>(0x10);
    IUnknown* out = untouched;
    EXPECT_EQ(mng->CreateInstance(KestMakeGUID("{99999999-0000-0000-0000-000000000000}"), &out), E_FAIL);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(mng->CreateInstance(kClsNothing, &out), KEST_E_FACTORY_CREATED_NOTHING);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(mng->CreateInstance(kClsA, &out), S_OK);
    // Has to be fatal: going on with the marker would make the cast and Count() below read address
    // 0x10.
    ASSERT_NE(out, untouched);
    EXPECT_EQ(static_cast<Thing*>(out)->Count(), 1);  // created with 0, AddRef-ed once
    // The raw pointer carries the one reference CreateInstance added, so it is given back by hand.
    out->Release();

    ref_ptr<IUnknown> failed;
    EXPECT_EQ(KestCreateInstance<IUnknown>(kClsNothing, failed), KEST_E_FACTORY_CREATED_NOTHING);
    EXPECT_EQ(failed.get(), nullptr);
}

TEST_F(InterfaceMngTest, PublishingReplacesAndUnpublishes) {
    ref_ptr<Thing> first(new Thing("first"));
    ref_ptr<Thing> second(new Thing("second"));
    EXPECT_EQ(mng->RegisterInstance(kId, first.get()), S_OK);
    // One reference is the test's ref_ptr, the other the map's.
    EXPECT_EQ(first->Count(), 2);
    EXPECT_EQ(mng->RegisterInstance(kId, second.get()), S_OK);
    EXPECT_EQ(first->Count(), 1);  // the map's reference went
    EXPECT_EQ(second->Count(), 2);

    ref_ptr<Thing> found;
    ASSERT_EQ(KestQueryInstance<Thing>(kId, found), S_OK);
    EXPECT_EQ(found.get(), second.get());
    // Held by second, by the map and by found.
    EXPECT_EQ(second->Count(), 3);

    // A null object withdraws the identifier: the map's reference goes (3 to 2) and later queries
    // fail.
    EXPECT_EQ(mng->RegisterInstance(kId, nullptr), S_OK);
    EXPECT_EQ(second->Count(), 2);
    IUnknown* out = nullptr;
    EXPECT_EQ(mng->QueryInstance(kId, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

TEST_F(InterfaceMngTest, ClassesAndInstancesAreSeparateMaps) {
    KestRegisterFactory<ThingA>(kId);
    IUnknown* out = nullptr;
    EXPECT_EQ(mng->QueryInstance(kId, &out), E_FAIL);
    ref_ptr<Thing> published(new Thing("published"));
    mng->RegisterInstance(kId, published.get());
    // Withdrawing the instance must leave the factory registered under the same kId in place.
    mng->RegisterInstance(kId, nullptr);
    EXPECT_NE(mng->GetFactory(kId), nullptr);
    // The manager's own objects use one identifier for both.
    EXPECT_NE(mng->GetFactory(CLSID_KestInstanceMng), nullptr);
    ASSERT_EQ(mng->QueryInstance(IID_KestInstanceMngInstance, &out), S_OK);
    out->Release();
}

TEST_F(InterfaceMngTest, InitialisationMadeTheServicesAndTheTables) {
    EXPECT_NE(mng->GetDebug(), nullptr);
    IUnknown* tracker = nullptr;
    ASSERT_EQ(mng->QueryInstance(IID_KestIfDebugInstance, &tracker), S_OK);
    EXPECT_EQ(static_cast<IKIfDebug*>(tracker), mng->GetDebug());
    tracker->Release();
    EXPECT_NE(mng->GetFactory(CLSID_KestBuffer), nullptr);
    EXPECT_NE(mng->GetFactory(CLSID_KestBg), nullptr);
    // The test fills no table itself. With 255 as the second operand, 128 gives 128, and the
    // inverse form gives 255 - 128 = 127.
    EXPECT_EQ(KestBlendMul(128, 255), 128);
    EXPECT_EQ(KestBlendInvMul(128, 255), 127);
}

ref_ptr<IKInstanceMng> InstanceMng() {
    ref_ptr<IKInstanceMng> out;
    KestQueryInstance<IKInstanceMng>(IID_KestInstanceMngInstance, out);
    return out;
}

TEST_F(InterfaceMngTest, InstanceManagerReleasesNewestFirstAndReAddMovesToTheEnd) {
    ref_ptr<IKInstanceMng> instances = InstanceMng();
    ASSERT_NE(instances.get(), nullptr);
    ref_ptr<IKInstance> a(new RecordingInstance("a"));
    ref_ptr<IKInstance> b(new RecordingInstance("b"));
    ref_ptr<IKInstance> c(new RecordingInstance("c"));
    // The list may already hold containers from the manager's creation, so the count is compared
    // with this start value.
    const size_t before = static_cast<KestInstanceMng*>(instances.get())->GetCount();
    instances->Add(a.get());
    instances->Add(b.get());
    instances->Add(c.get());
    instances->Add(a.get());  // already listed: released, then moved to the end
    // Four calls add three entries: a, b, c becomes b, c, a. Walked from the end, that gives the
    // release order a, c, b expected below.
    EXPECT_EQ(static_cast<KestInstanceMng*>(instances.get())->GetCount(), before + 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"release:a"}));
    g_log.clear();
    instances->ReleaseAll();
    EXPECT_EQ(g_log, (std::vector<std::string>{"release:a", "release:c", "release:b"}));
    // An absolute zero: ReleaseAll also drops whatever was listed before this test added its own.
    EXPECT_EQ(static_cast<KestInstanceMng*>(instances.get())->GetCount(), 0u);
    instances->Remove(b.get());  // no longer listed: nothing happens
    EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(InterfaceMngTest, InitProcWithAManagerSetRegistersAndFails) {
    KestRegisterFactory<ThingA>(kClsA);
    IKFactory* engineBuffer = mng->GetFactory(CLSID_KestBuffer);
    // The failure undoes nothing: the current manager, the buffer factory it already had and the
    // test's own class are all still there.
    EXPECT_EQ(KestInterfaceInitProc(mng), E_FAIL);
    EXPECT_EQ(KestGetInterfaceMng(), mng);
    EXPECT_EQ(mng->GetFactory(CLSID_KestBuffer), engineBuffer);
    EXPECT_NE(mng->GetFactory(kClsA), nullptr);
}

// Works without the fixture because it releases the manager halfway and looks at the log
// afterwards.
TEST(InterfaceMngLifecycle, DestructionReleasesContainersBeforePublishedObjects) {
    g_log.clear();
    ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
    IKInterfaceMng* mng = KestGetInterfaceMng();
    ref_ptr<IKInstanceMng> instances = InstanceMng();
    {
        // The inner block ends the test's own references, so the published object lives on only
        // through the map and its destructor marks the moment the map lets go.
        ref_ptr<IKInstance> container(new RecordingInstance("container"));
        instances->Add(container.get());
        ref_ptr<Thing> published(new Thing("published"));
        mng->RegisterInstance(kId, published.get());
    }
    // Here release() drops the reference and empties the pointer, unlike std::unique_ptr's. Kept,
    // it would hold the instance manager alive past its owner.
    instances.release();
    KestReleaseInterfaceMng();
    EXPECT_EQ(KestGetInterfaceMng(), nullptr);
    std::vector<std::string> mine;
    for (const std::string& line : g_log) {
        if (line == "release:container" || line == "dtor:published") mine.push_back(line);
    }
    EXPECT_EQ(mine, (std::vector<std::string>{"release:container", "dtor:published"}));
    // A new manager can be made afterwards.
    EXPECT_EQ(KestCreateInterfaceMng(), S_OK);
    KestReleaseInterfaceMng();
}

TEST(LeakTrackerTest, CountsAndFormatsTheLeakList) {
    ref_ptr<KestIfDebug> tracker(new KestIfDebug());
    for (uint32_t id = 1; id <= 11; ++id) tracker->OnCreate(id);
    tracker->OnRelease(3);
    EXPECT_EQ(tracker->GetLive(), 10);
    // Ten identifiers remain, 3 being gone, in ascending order as eight hex digits (11 is
    // 0x0000000b), closed by a 0.
    EXPECT_EQ(tracker->FormatLeakList(),
              "DWORD breakpoint[]={\n0x00000001,0x00000002,0x00000004,0x00000005,0x00000006,0x00000007,"
              "0x00000008,0x00000009,0x0000000a,0x0000000b,\n0 };\n");
    for (uint32_t id = 1; id <= 11; ++id) {
        // 3 was released above, and a second release would count as misuse; leaving out 5 keeps
        // exactly one alive.
        if (id != 3 && id != 5) tracker->OnRelease(id);
    }
    EXPECT_EQ(tracker->GetLive(), 1);  // one left: no report at the end
    // No length goes with the pointer; as in the printed list, a 0 closes the entries, and 12
    // stands behind it.
    const uint32_t breaks[] = {7, 9, 0, 12};
    EXPECT_EQ(tracker->SetBreakPoints(breaks), S_OK);
    EXPECT_EQ(tracker->SetBreakPoints(nullptr), S_OK);
}

}  // namespace

#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/text.h"

namespace {

TEST(LeakTrackerTest, WarnsOnMisuseAndReportsWithoutOwnerAtItsEnd) {
    kp::headless::ClearMessageBoxes();
    // A raw pointer with one manual AddRef, so that the Release below destroys the tracker at a
    // known point and its final report can be read.
    auto* tracker = new KestIfDebug();
    tracker->AddRef();
    tracker->OnCreate(5);
    tracker->OnCreate(5);   // alive already
    tracker->OnRelease(9);  // never created
    tracker->OnCreate(6);
    tracker->OnCreate(7);
    // Neither misuse changes the count: 5 is counted once and the release of 9 takes nothing off,
    // which leaves 5, 6 and 7.
    ASSERT_EQ(tracker->GetLive(), 3);
    tracker->Release();
    const auto& boxes = kp::headless::MessageBoxes();
    // Two warnings plus the report at destruction. Fatal, because the entries are indexed next.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, kp::Lit("リソース取り扱い異常（生成時）"));
    EXPECT_EQ(boxes[1].text, kp::Lit("リソース取り扱い異常（開放時）"));
    EXPECT_EQ(boxes[2].text, "InterfaceResource Left:( 3 )");
    EXPECT_EQ(boxes[2].caption, kp::Lit("異常"));
    EXPECT_EQ(boxes[2].type, kp::MB_OK);
    EXPECT_EQ(boxes[2].owner, nullptr);
}

}  // namespace
