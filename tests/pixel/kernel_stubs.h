// Recording stand-ins for the row kernels of the blend and stretch dispatch: the test swaps them
// into the kernel table (KernelStubs), runs the dispatch and reads what was called with what;
// the destructor puts the installed table back.
#pragma once
#include <cstdint>
#include <vector>

#include "pixel/kernel_table.h"

namespace kest_pixel_test {

struct KernelCall {
    KestKernelSlotId slot;
    uint32_t* dst;
    int32_t count;
    const uint32_t* src;    // source row (unscaled, nearest) or upper row (bilinear)
    const uint32_t* lower;  // bilinear only
    int32_t x, step;
    uint32_t weight;   // bilinear vertical weight
    uint32_t opacity;  // 255 for the kernels without opacity
};

extern std::vector<KernelCall> g_calls;

template <int Slot>
void StubBlend(uint32_t* d, const uint32_t* s, int32_t n)
{
    g_calls.push_back({KestKernelSlotId(Slot), d, n, s, nullptr, 0, 0, 0, 255});
}
template <int Slot>
void StubBlendOp(uint32_t* d, const uint32_t* s, int32_t n, uint32_t op)
{
    g_calls.push_back({KestKernelSlotId(Slot), d, n, s, nullptr, 0, 0, 0, op});
}
template <int Slot>
void StubNearest(uint32_t* d, int32_t n, const uint32_t* s, int32_t x, int32_t step)
{
    g_calls.push_back({KestKernelSlotId(Slot), d, n, s, nullptr, x, step, 0, 255});
}
template <int Slot>
void StubNearestOp(uint32_t* d, int32_t n, const uint32_t* s, int32_t x, int32_t step, uint32_t op)
{
    g_calls.push_back({KestKernelSlotId(Slot), d, n, s, nullptr, x, step, 0, op});
}
template <int Slot>
void StubBilinear(uint32_t* d, int32_t n, const uint32_t* u, const uint32_t* l, uint32_t w, int32_t x, int32_t step)
{
    g_calls.push_back({KestKernelSlotId(Slot), d, n, u, l, x, step, w, 255});
}
template <int Slot>
void StubBilinearOp(uint32_t* d, int32_t n, const uint32_t* u, const uint32_t* l, uint32_t w, int32_t x,
                    int32_t step, uint32_t op)
{
    g_calls.push_back({KestKernelSlotId(Slot), d, n, u, l, x, step, w, op});
}

// Puts a recording stub into every blend, nearest and bilinear slot; restores on destruction.
class KernelStubs {
public:
    KernelStubs();
    ~KernelStubs();
    KernelStubs(const KernelStubs&) = delete;
    KernelStubs& operator=(const KernelStubs&) = delete;

private:
    KestPixelKernelTable saved_;
};

}  // namespace kest_pixel_test
