// The roles of the kernel slots under differential test: for each role of a slot that has a
// reference, that reference and the fast rows this processor can run, each turned into a run of
// the differential helper (differential.h) by the family's own adapter.
//
//   std::vector<kest_diff::RoleUnderTest> roles;
//   kest_diff::CollectRoles(roles, "mixRows", catalog.mixRows, {3, false}, [](KestMixRowsFn f) { return Run(f); });
//   kest_diff::ExpectEveryRoleFast(roles);
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "differential.h"
#include "pixel/kernel_table.h"

namespace kest_diff {

struct RoleUnderTest {
    std::string name;  // "<slot> <role>"
    RowSpec shape;
    RowRun reference;
    FastRuns fasts;
};

template <class Fn, class MakeRun>
void CollectRoles(std::vector<RoleUnderTest>& out, const std::string& name, const KestKernelImpls<Fn>& slot,
                  const RowSpec& shape, MakeRun makeRun)
{
    for (KestKernelRole role : {KestKernelRole::Plain, KestKernelRole::Integer, KestKernelRole::Mmx,
                                KestKernelRole::MmxExt, KestKernelRole::Sse, KestKernelRole::Cmov}) {
        const Fn reference = slot.Get(role);
        if (!reference) continue;
        RoleUnderTest t{name + " " + KestKernelRoleName(role), shape, makeRun(reference), {}};
        for (const KestFastKernel<Fn>& f : slot.fast)
            if (f.fn && f.role == role && f.level <= KestSimdBest())
                t.fasts.push_back({KestSimdLevelName(f.level), makeRun(f.fn)});
        out.push_back(std::move(t));
    }
}

// Every role that has a reference has its fast row at each level this processor has.
inline void ExpectEveryRoleFast(const std::vector<RoleUnderTest>& roles)
{
#if defined(__x86_64__)
    for (const RoleUnderTest& t : roles)
        EXPECT_EQ(t.fasts.size(), KestSimdBest() >= KestSimdLevel::Avx2 ? 2u : 1u) << t.name;
#else
    (void)roles;
#endif
}

}  // namespace kest_diff
