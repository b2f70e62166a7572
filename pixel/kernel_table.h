// The pixel-kernel table: one named slot per kernel role, filled once per process by the
// set-up (plain kernels first, then the variants the processor's feature word selects).
//
// A slot records two things: the role it holds (plain, integer, MMX, MMX-extension, SSE or
// CMOV variant, chosen by the feature word) and the implementation of that role. Every role
// has a portable implementation computing exactly what that variant computes; a family whose
// kernels are not written yet leaves its implementations null, and callers treat a null slot as
// "draw nothing". A role may also have faster implementations (SSE2, AVX2) giving the same
// bytes; the installer takes the best one the active level allows (pixel/simd.h) and records
// which implementation it took.
#pragma once
#include <cstdint>
#include "pixel/kernel_types.h"
#include "pixel/simd.h"

enum class KestKernelRole : uint8_t {
    Empty,    // never installed
    Plain,    // the plain kernel
    Integer,  // the second plain kernel that replaces the first on every processor
    Mmx,
    MmxExt,
    Sse,
    Cmov,
};

template <class Fn>
struct KestKernelSlot {
    Fn fn = nullptr;
    KestKernelRole role = KestKernelRole::Empty;
    const char* impl = "empty";  // "reference", "sse2", "avx2"; "empty" while fn is null
};

// A faster implementation of one role, for processors at `level` or above.
template <class Fn>
struct KestFastKernel {
    KestKernelRole role = KestKernelRole::Empty;
    KestSimdLevel level = KestSimdLevel::Scalar;
    Fn fn = nullptr;
};

// The implementations available for one slot, by role: the scalar reference of each role, and
// the fast implementations that replace a role on processors that have their level.
template <class Fn>
struct KestKernelImpls {
    Fn plain = nullptr;
    Fn integer = nullptr;
    Fn mmx = nullptr;
    Fn mmxExt = nullptr;
    Fn sse = nullptr;
    Fn cmov = nullptr;
    // Fast implementations of the roles above (pixel/kernel_catalog_fast.cpp adds them).
    KestFastKernel<Fn> fast[8];

    void AddFast(KestKernelRole role, KestSimdLevel level, Fn fn)
    {
        for (KestFastKernel<Fn>& f : fast)
            if (!f.fn) {
                f = {role, level, fn};
                return;
            }
        __builtin_trap();  // more fast kernels for one slot than it has room for: enlarge `fast`
    }

    // The implementation of `role` at `level`: the fast one of the highest level not above it,
    // else the reference. `impl` receives its name.
    Fn Pick(KestKernelRole role, KestSimdLevel level, const char*& impl) const
    {
        const KestFastKernel<Fn>* best = nullptr;
        for (const KestFastKernel<Fn>& f : fast)
            if (f.fn && f.role == role && f.level <= level && (!best || f.level > best->level)) best = &f;
        if (best) {
            impl = KestSimdLevelName(best->level);
            return best->fn;
        }
        const Fn fn = Get(role);
        impl = fn ? "reference" : "empty";
        return fn;
    }

    Fn Get(KestKernelRole role) const
    {
        switch (role) {
        case KestKernelRole::Plain: return plain;
        case KestKernelRole::Integer: return integer;
        case KestKernelRole::Mmx: return mmx;
        case KestKernelRole::MmxExt: return mmxExt;
        case KestKernelRole::Sse: return sse;
        case KestKernelRole::Cmov: return cmov;
        default: return nullptr;
        }
    }
};

struct KestPixelKernelTable {
#define KEST_KERNEL_SLOT(name, Fn) KestKernelSlot<Fn> name;
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

// Implementations by slot and role; each kernel family fills its members (pixel/kernel_catalog.cpp).
struct KestPixelKernelCatalog {
#define KEST_KERNEL_SLOT(name, Fn) KestKernelImpls<Fn> name;
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

enum class KestKernelSlotId : uint16_t {
#define KEST_KERNEL_SLOT(name, Fn) name,
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
    Count
};
constexpr int32_t kKestKernelSlotCount = static_cast<int32_t>(KestKernelSlotId::Count);
static_assert(kKestKernelSlotCount == 259, "the kernel table has 259 slots");

// The table, read by the dispatch operations; written only by the set-up.
extern KestPixelKernelTable KestPixelKernels;
const KestPixelKernelCatalog& KestKernelCatalog();
// Adds every family's fast implementations to the catalog (pixel/kernel_catalog_fast.cpp).
void KestAddFastKernels(KestPixelKernelCatalog& catalog);

// The feature word the table was installed for.
extern uint32_t KestCpuFeatures;

// Feature bits.
constexpr uint32_t KEST_CPU_FPU = 0x10000;
constexpr uint32_t KEST_CPU_MMX = 0x20000;
constexpr uint32_t KEST_CPU_3DNOW = 0x40000;
constexpr uint32_t KEST_CPU_SSE = 0x80000;
constexpr uint32_t KEST_CPU_CMOV = 0x100000;
constexpr uint32_t KEST_CPU_3DNOW_EXT = 0x200000;
constexpr uint32_t KEST_CPU_MMX_EXT = 0x400000;
constexpr uint32_t KEST_CPU_SSE2 = 0x800000;
constexpr uint32_t KEST_CPU_TSC = 0x1000000;
// Used when detection fails: FPU and MMX, nothing else.
constexpr uint32_t KEST_CPU_FALLBACK = 0x30000;

// Stores the plain kernel into every slot, then builds the lookup tables.
void KestInstallGenericKernels();
// Overrides slots with the variants `features` selects (the 24 store groups in order).
void KestInstallCpuKernels(uint32_t features);
// Both, with a given feature word (tests); sets KestCpuFeatures. The implementations behind the
// roles (and the fast blit rows, pixel/blit_rows.h) follow `simd`, by default the KEST_SIMD
// setting; the roles do not depend on it.
void KestInstallPixelKernels(uint32_t features);
void KestInstallPixelKernels(uint32_t features, KestSimdLevel simd);

// Role and implementation of a slot by its id (tests and diagnostics).
KestKernelRole KestKernelSlotRole(KestKernelSlotId id);
bool KestKernelSlotFilled(KestKernelSlotId id);
const char* KestKernelSlotName(KestKernelSlotId id);
// The implementation behind a slot's role: "reference", "sse2", "avx2", or "empty" when empty.
const char* KestKernelSlotImplementation(KestKernelSlotId id);
// "empty", "plain", "integer", "MMX", "MMX extensions", "SSE" or "CMOV".
const char* KestKernelRoleName(KestKernelRole role);

// The one-time set-up: detect the features (or take KEST_CPU_FEATURES=<hex> from the
// environment), install the kernels and build the tables. Runs once per process; an exception
// leaves it to run again at the next call. The first surface construction calls it.
void KestInitPixelKernels();
// Number of times the set-up has completed (1 after the first surface; tests).
int32_t KestPixelKernelInitCount();
