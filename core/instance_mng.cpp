// The instance manager: singleton containers in registration order, released newest first.
#include "core/interface_mng_impl.h"

HRESULT KestInstanceMng::Add(IKInstance* instance) {
    Remove(instance);
    containers.push_back(ref_ptr<IKInstance>(instance));
    return S_OK;
}

HRESULT KestInstanceMng::Remove(IKInstance* instance) {
    for (auto it = containers.begin(); it != containers.end(); ++it) {
        if (it->get() != instance) continue;
        ref_ptr<IKInstance> keep = *it;  // the container lives through its ReleaseInstance
        keep->ReleaseInstance();
        containers.erase(it);
        break;
    }
    return S_OK;
}

HRESULT KestInstanceMng::ReleaseAll() {
    while (!containers.empty()) {
        ref_ptr<IKInstance> last = containers.back();
        last->ReleaseInstance();
        // ReleaseInstance may have changed the list; erase this container's entry if still there.
        for (auto it = containers.end(); it != containers.begin();) {
            --it;
            if (it->get() == last.get()) {
                containers.erase(it);
                break;
            }
        }
    }
    return S_OK;
}

KestInstanceMng::~KestInstanceMng() {
    while (!containers.empty()) containers.pop_back();
}
