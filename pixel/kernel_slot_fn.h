// Typed access to a slot of the pixel-kernel table by its id: the slot's kernel when its shape
// is Want, else null.
#pragma once
#include <type_traits>

#include "pixel/kernel_table.h"

template <class Want>
Want KestKernelSlotFn(KestKernelSlotId id)
{
    switch (id) {
#define KEST_KERNEL_SLOT(name, Fn)                                              \
    case KestKernelSlotId::name:                                                \
        if constexpr (std::is_same_v<Fn, Want>) return KestPixelKernels.name.fn; \
        else return nullptr;
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
    default: return nullptr;
    }
}

// The slot id of a slot name; Count when there is none.
KestKernelSlotId KestKernelSlotByName(const char* name);

// The catalog's implementation of a role for a slot when its shape is Want, else null.
template <class Want>
Want KestKernelCatalogFn(KestKernelSlotId id, KestKernelRole role)
{
    switch (id) {
#define KEST_KERNEL_SLOT(name, Fn)                                                     \
    case KestKernelSlotId::name:                                                       \
        if constexpr (std::is_same_v<Fn, Want>) return KestKernelCatalog().name.Get(role); \
        else return nullptr;
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
    default: return nullptr;
    }
}
