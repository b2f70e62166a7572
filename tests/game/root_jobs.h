// The root job's children of a type, for tests that look at what a screen put under the root.
#pragma once
#include <vector>

#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"

namespace game_test {

inline KestRootJob* RootJob() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

// The root's children that are a T, in their order.
template <class T>
std::vector<T*> JobsUnderRoot() {
    std::vector<T*> out;
    KestRootJob* root = RootJob();
    KestJobEnumHandle h = root->BeginEnum();
    while (KestJob* child = root->NextEnum(h)) {
        if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
    }
    root->EndEnum(h);
    return out;
}

}  // namespace game_test
