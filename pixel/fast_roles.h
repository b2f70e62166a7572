// Adding a family's fast rows to one slot of the catalog by role: the fast plain row replaces
// the plain role and every other role whose reference is the plain kernel; the fast variant row
// replaces the roles whose reference is the slot's MMX variant. A role whose reference is
// neither keeps its reference.
#pragma once
#include <initializer_list>

#include "pixel/kernel_table.h"

template <class Fn>
void KestAddFastRoles(KestKernelImpls<Fn>& slot, Fn plain, Fn variant, KestSimdLevel level)
{
    if (plain && slot.plain) slot.AddFast(KestKernelRole::Plain, level, plain);
    for (KestKernelRole role : {KestKernelRole::Mmx, KestKernelRole::MmxExt}) {
        const Fn reference = slot.Get(role);
        if (!reference) continue;
        if (reference == slot.plain) {
            if (plain) slot.AddFast(role, level, plain);
        } else if (reference == slot.mmx && variant) {
            slot.AddFast(role, level, variant);
        }
    }
}
