/*
 * Fills the blend, nearest and bilinear slots of the global kernel table with recording stubs for
 * the lifetime of a KernelStubs object. The slot list is expanded once, and each slot's function
 * type selects its stub.
 */
#include "kernel_stubs.h"

#include <type_traits>

namespace kest_pixel_test {

std::vector<KernelCall> g_calls;

namespace {

template <int Id, class Fn>
void Install(Fn& fn)
{
    // Slots of any other type match no branch and keep their installed kernel.
    if constexpr (std::is_same_v<Fn, KestBlendRowFn>) fn = &StubBlend<Id>;
    else if constexpr (std::is_same_v<Fn, KestBlendRowOpacityFn>) fn = &StubBlendOp<Id>;
    else if constexpr (std::is_same_v<Fn, KestNearestRowFn>) fn = &StubNearest<Id>;
    else if constexpr (std::is_same_v<Fn, KestNearestRowOpacityFn>) fn = &StubNearestOp<Id>;
    else if constexpr (std::is_same_v<Fn, KestBilinearRowFn>) fn = &StubBilinear<Id>;
    else if constexpr (std::is_same_v<Fn, KestBilinearRowOpacityFn>) fn = &StubBilinearOp<Id>;
}

}  // namespace

KernelStubs::KernelStubs() : saved_(KestPixelKernels)
{
    g_calls.clear();
#define KEST_KERNEL_SLOT(name, Fn) Install<int(KestKernelSlotId::name)>(KestPixelKernels.name.fn);
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
}

KernelStubs::~KernelStubs()
{
    KestPixelKernels = saved_;
    g_calls.clear();
}

}  // namespace kest_pixel_test
