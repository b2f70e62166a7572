// Singleton containers over the interface manager, and the class registry.
#include <gtest/gtest.h>

#include <string>

#include "core/class_registry.h"
#include "core/counter.h"
#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/interface_mng_impl.h"
#include "core/singleton.h"

namespace {

// Checks how KestIfSingleton's container for an interface works with the interface manager's map
// of published objects. The first Get looks the identifier up, or creates and publishes the object
// when a class is given; the container then keeps that answer, even a null one, until the
// containers are released or Set replaces it. Reference counts show who holds an object at each
// step. The fixture makes the manager before each test and releases it afterwards, and the tests
// rely on that to start with empty containers.
constexpr GUID kServiceId = KestMakeGUID("{22222222-3333-4444-5555-666666666601}");
constexpr GUID kServiceCls = KestMakeGUID("{22222222-3333-4444-5555-666666666602}");

int g_destroyed = 0;

// The current count of an engine object.
uint32_t Refs(IUnknown* p) {
    // The added reference is dropped again at once, so Release returns the count as it was before
    // the call.
    p->AddRef();
    return p->Release();
}

class IKService : public IUnknown {
public:
    virtual int32_t Count() = 0;
    virtual ~IKService() {}
};

class Service : public KestUnknown<IKService> {
public:
    // Reads the count without touching it, so it also works through a plain pointer that holds no
    // reference.
    int32_t Count() override { return KestRefCount; }
    ~Service() override { ++g_destroyed; }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is global, and services of the test before may have been destroyed as late
        // as its TearDown.
        g_destroyed = 0;
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        mng = KestGetInterfaceMng();
    }
    void TearDown() override { KestReleaseInterfaceMng(); }

    // The number may include containers of the engine itself, so tests compare it with an earlier
    // reading and not with a fixed value.
    size_t ContainerCount() {
        ref_ptr<IKInstanceMng> instances;
        KestQueryInstance<IKInstanceMng>(IID_KestInstanceMngInstance, instances);
        return static_cast<KestInstanceMng*>(instances.get())->GetCount();
    }

    IKInterfaceMng* mng = nullptr;
};

TEST_F(SingletonTest, OneContainerLooksTheServiceUpOnce) {
    // Held by a plain pointer, so the counts below contain no reference of the test's own.
    Service* first = new Service();
    mng->RegisterInstance(kServiceId, first);
    const size_t before = ContainerCount();
    IKService* got = KestIfSingleton<IKService>::Get(kServiceId);
    EXPECT_EQ(got, first);
    EXPECT_EQ(first->Count(), 2);  // the map and the container
    EXPECT_EQ(ContainerCount(), before + 1);

    mng->RegisterInstance(kServiceId, new Service());  // not looked at again
    EXPECT_EQ(KestIfSingleton<IKService>::Get(kServiceId), first);
    EXPECT_EQ(ContainerCount(), before + 1);
    // Unpublished, the container keeps it alive until the containers are released.
    mng->RegisterInstance(kServiceId, nullptr);
    EXPECT_EQ(first->Count(), 1);
    ref_ptr<IKInstanceMng> instances;
    KestQueryInstance<IKInstanceMng>(IID_KestInstanceMngInstance, instances);
    instances->ReleaseAll();
    // The second service went when its map entry was cleared, the first one just now with its
    // container.
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(KestIfSingleton<IKService>::Static().get(), nullptr);
}

TEST_F(SingletonTest, AnEarlyGetNeverRefreshes) {
    // The failed lookup is kept as well: the service published below is not found by the second
    // Get.
    EXPECT_EQ(KestIfSingleton<IKService>::Get(kServiceId), nullptr);
    ref_ptr<IKService> later(new Service());
    mng->RegisterInstance(kServiceId, later.get());
    EXPECT_EQ(KestIfSingleton<IKService>::Get(kServiceId), nullptr);
}

TEST_F(SingletonTest, QueryOrCreatePublishesANewObject) {
    KestRegisterFactory<Service>(kServiceCls);
    IKService* made = KestIfSingleton<IKService>::Get(kServiceId, kServiceCls);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Count(), 2);  // published and held by the container
    IUnknown* published = nullptr;
    ASSERT_EQ(mng->QueryInstance(kServiceId, &published), S_OK);
    EXPECT_EQ(published, static_cast<IUnknown*>(made));
    // QueryInstance handed out a reference of its own, which has to be given back.
    published->Release();
}

TEST_F(SingletonTest, CounterSetTwiceKeepsOneContainerAndAnswersTheOtherIdentifier) {
    const size_t before = ContainerCount();
    ref_ptr<IKCounter> first(new KestCounter());
    ref_ptr<IKCounter> second(new KestCounter());
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, first.get());
    EXPECT_EQ(Refs(first.get()), 3u);  // ours, the map's and the container's
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, second.get());
    EXPECT_EQ(ContainerCount(), before + 1);
    // A filled container answers without looking at the identifier, so this one, under which
    // nothing is published, still gives the second counter.
    EXPECT_EQ(KestIfSingleton<IKCounter>::Get(IID_KestCounterSingleton), second.get());
    IUnknown* none = nullptr;
    EXPECT_EQ(mng->QueryInstance(IID_KestCounterSingleton, &none), E_FAIL);  // nothing published there
    // first: only our reference is left (the map entry was replaced, the container released).
    EXPECT_EQ(Refs(first.get()), 1u);
    EXPECT_EQ(Refs(second.get()), 3u);
}

TEST_F(SingletonTest, RegisteringTheEngineClassesAgainChangesNothing) {
    IKFactory* buffer = mng->GetFactory(CLSID_KestBuffer);
    ASSERT_NE(buffer, nullptr);
    const size_t count = static_cast<KestInterfaceMngClass*>(mng)->GetFactoryCount();
    EXPECT_EQ(KestRegisterEngineClasses(), S_OK);
    // The same pointer and the same count: the second registration neither replaces a factory nor
    // adds one.
    EXPECT_EQ(mng->GetFactory(CLSID_KestBuffer), buffer);
    EXPECT_EQ(static_cast<KestInterfaceMngClass*>(mng)->GetFactoryCount(), count);
}

}  // namespace
