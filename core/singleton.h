// KestIfSingleton<T>: process-wide services reached by their instance identifier.
//
// Each type T has one static reference to a small container (an IKInstance). The first Get
// makes the container, which looks the service up once and keeps a reference to it, and
// registers the container with the instance manager, which releases all containers at
// shutdown, the newest first. A container never refreshes itself: a Get before the service is
// published keeps answering null until the containers are released.
#pragma once
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/object.h"

template <class T>
class KestIfSingleton {
public:
    class SingletonContainer : public KestUnknown<IKInstance> {
    public:
        SingletonContainer() = default;
        // Lets go of the service and of the type's static reference (when it holds this
        // container). The container itself goes when the instance manager drops it.
        HRESULT ReleaseInstance() override {
            instance.release();
            ref_ptr<SingletonContainer>& slot = Static();
            if (slot.get_const() == this) slot.release();
            return S_OK;
        }
        ~SingletonContainer() override { instance.release(); }

        ref_ptr<IUnknown> instance;
    };

    // The service published under id, looked up at the first call only. No reference is added
    // for the caller. Null when nothing was published then or the instance manager is missing.
    static T* Get(const GUID& id) {
        ref_ptr<SingletonContainer>& slot = Static();
        if (slot.get() == nullptr) {
            ref_ptr<SingletonContainer> container(new SingletonContainer());
            IKInterfaceMng* mng = KestGetInterfaceMng();
            if (mng != nullptr) mng->QueryInstance(id, container->instance.receive());
            slot = container;
            ref_ptr<IKInstanceMng> instanceMng;
            if (FAILED(KestQueryInstance<IKInstanceMng>(IID_KestInstanceMngInstance, instanceMng)) ||
                instanceMng.get() == nullptr) {
                return nullptr;
            }
            instanceMng->Add(container.get());
        }
        return Held();
    }

    // The query-or-create way (the stream manager): when nothing is published under id, a new
    // object of class cls is created and published under id.
    static T* Get(const GUID& id, const GUID& cls) {
        ref_ptr<SingletonContainer>& slot = Static();
        if (slot.get() == nullptr) {
            ref_ptr<SingletonContainer> container(new SingletonContainer());
            IKInterfaceMng* mng = KestGetInterfaceMng();
            if (mng != nullptr && FAILED(mng->QueryInstance(id, container->instance.receive()))) {
                if (SUCCEEDED(mng->CreateInstance(cls, container->instance.receive()))) {
                    mng->RegisterInstance(id, container->instance.get());
                }
            }
            slot = container;
            ref_ptr<IKInstanceMng> instanceMng;
            KestQueryInstance<IKInstanceMng>(IID_KestInstanceMngInstance, instanceMng);
            if (instanceMng.get() != nullptr) instanceMng->Add(container.get());
        }
        return Held();
    }

    // The publishing way (the counter): publishes object under id and makes it the type's
    // container object, replacing (and releasing) an earlier container.
    static void Set(const GUID& id, T* object) {
        ref_ptr<IKInstanceMng> instanceMng;
        KestQueryInstance<IKInstanceMng>(IID_KestInstanceMngInstance, instanceMng);
        ref_ptr<SingletonContainer>& slot = Static();
        if (slot.get() != nullptr) {
            if (instanceMng.get() != nullptr) instanceMng->Remove(slot.get());
            slot.release();
        }
        ref_ptr<SingletonContainer> container(new SingletonContainer());
        IUnknown* unknown = static_cast<IUnknown*>(object);
        KestRegisterInstance(id, unknown);
        container->instance.reset(unknown);
        slot = container;
        if (instanceMng.get() != nullptr) instanceMng->Add(container.get());
    }

    // The type's container reference (tests look at it).
    static ref_ptr<SingletonContainer>& Static() {
        static ref_ptr<SingletonContainer> slot;
        return slot;
    }

private:
    static T* Held() {
        SingletonContainer* container = Static().get();
        if (container == nullptr) return nullptr;
        IUnknown* object = container->instance.get();
        return object != nullptr ? static_cast<T*>(object) : nullptr;
    }
};
