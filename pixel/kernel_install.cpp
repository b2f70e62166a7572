// The generic installer and the processor installer of the pixel-kernel table.
#include "pixel/blit_rows.h"
#include "pixel/composite_tables.h"
#include "pixel/kernel_table.h"

// Fills and describes a global table of function pointers, one slot per pixel kernel. The slot
// list pixel/kernel_slots.def is expanded several times into parallel arrays, so a slot id serves
// as the index into each of them. An install first gives every slot its plain role, then walks an
// ordered list of conditional stores that replace roles according to the processor feature word.
// The SIMD level has to be set before the first store, because each store asks the catalog for the
// best implementation at that level. The query functions at the end read the same table, so they
// report the latest install.
KestPixelKernelTable KestPixelKernels;
// Zero until an install writes it. Zero is also a legal word to install, so it does not prove that
// the table is still empty.
uint32_t KestCpuFeatures = 0;

namespace {

using Role = KestKernelRole;
using Id = KestKernelSlotId;

using StoreFn = void (*)(Role);
// One function per slot, since each slot has its own pointer type and a plain loop could not
// assign them. A store overwrites role, pointer and implementation name together. If the catalog
// has nothing for the role, the slot becomes null even when it held a working kernel before, so a
// role named in kStores needs a catalog entry to keep its slot drawing.
const StoreFn kStore[] = {
#define KEST_KERNEL_SLOT(name, Fn)                                              \
    [](Role r) {                                                                \
        KestKernelSlot<Fn>& slot = KestPixelKernels.name;                       \
        slot.role = r;                                                          \
        slot.fn = KestKernelCatalog().name.Pick(r, KestSimdActive, slot.impl);  \
    },
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

using RoleFn = Role (*)();
// These are functions rather than stored values because the role changes with each install and has
// to be read at call time.
const RoleFn kRole[] = {
#define KEST_KERNEL_SLOT(name, Fn) []() { return KestPixelKernels.name.role; },
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

using FilledFn = bool (*)();
// Tests the pointer, not the role: a slot can hold role Mmx and still be unfilled when the catalog
// has no implementation for it.
const FilledFn kFilled[] = {
#define KEST_KERNEL_SLOT(name, Fn) []() { return KestPixelKernels.name.fn != nullptr; },
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

using ImplFn = const char* (*)();
// Yields the name that Pick wrote during the last store, or "empty" from the slot's initialiser
// before any install.
const ImplFn kImpl[] = {
#define KEST_KERNEL_SLOT(name, Fn) []() { return KestPixelKernels.name.impl; },
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

// The macro turns each slot name into text, so renaming a slot in the .def file also changes what
// is reported here.
const char* const kName[] = {
#define KEST_KERNEL_SLOT(name, Fn) #name,
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
};

// An empty requirement: (features & 0) == 0 holds for any word, so these stores run even with a
// feature word of 0.
constexpr uint32_t kAlways = 0;
constexpr uint32_t kMmx = KEST_CPU_MMX;
// Both bits are required. With the fallback word 0x30000 the test gives 0x30000 & 0x420000 =
// 0x20000, which differs from 0x420000, so the store is skipped and the MMX one stays.
constexpr uint32_t kMmxExt = KEST_CPU_MMX | KEST_CPU_MMX_EXT;
constexpr uint32_t kMmxExtSse = KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE;
// Asks for SSE alone. The word 0x80000 therefore moves fillCached straight from plain to SSE, but
// leaves decodeFilterRow plain, because that SSE store needs kMmxExtSse.
constexpr uint32_t kSse = KEST_CPU_SSE;
constexpr uint32_t kCmov = KEST_CPU_CMOV;

// One conditional override. Several entries may name the same slot, so an entry for a more
// demanding variant has to come after the simpler one it replaces.
struct Store {
    uint32_t need;  // every bit must be in the word
    // Selects the catalog member to install and is also what the slot reports; the SIMD level
    // affects only which implementation stands behind it.
    Role role;
    // Converted to an integer to index kStore, which works because the enum and that array expand
    // the same .def file in the same order.
    Id slot;
};

// The 174 stores, in order; the last store to a slot wins.
const Store kStores[] = {
    // 1, 2: blend modes 11 and 12.
    {kMmx, Role::Mmx, Id::blend11FullClear}, {kMmx, Role::Mmx, Id::blend11FullSet},
    {kMmx, Role::Mmx, Id::blend11FadeClear}, {kMmx, Role::Mmx, Id::blend12Full},
    {kMmxExt, Role::MmxExt, Id::blend11FullClear}, {kMmxExt, Role::MmxExt, Id::blend11FullSet},
    {kMmxExt, Role::MmxExt, Id::blend11FadeClear}, {kMmxExt, Role::MmxExt, Id::blend12Full},
    // 3: blend mode 4 (one variant in both opacity slots), one conversion, six affine kernels,
    // blend modes 0, 2 and 3, one mask.
    {kMmx, Role::Mmx, Id::blend4FullClear}, {kMmx, Role::Mmx, Id::blend4FullSet},
    {kMmx, Role::Mmx, Id::blend4FadeClear}, {kMmx, Role::Mmx, Id::blend4FadeSet},
    {kMmx, Role::Mmx, Id::applyGammaPremul},
    {kMmx, Role::Mmx, Id::affineNearest0FullClear}, {kMmx, Role::Mmx, Id::affineNearest0FadeClear},
    {kMmx, Role::Mmx, Id::affineBilinear0Full}, {kMmx, Role::Mmx, Id::affineBilinear0Fade},
    {kMmx, Role::Mmx, Id::affineBilinear11Full}, {kMmx, Role::Mmx, Id::affineBilinear11Fade},
    {kMmx, Role::Mmx, Id::blend0FadeClear},
    {kMmx, Role::Mmx, Id::blend2FullClear}, {kMmx, Role::Mmx, Id::blend2FullSet},
    {kMmx, Role::Mmx, Id::blend2FadeClear}, {kMmx, Role::Mmx, Id::blend3Full},
    {kMmx, Role::Mmx, Id::mixRows},
    // 4: the blend-mode 0, 2 and 3 slots and the mask slot of 3.
    {kMmxExt, Role::MmxExt, Id::blend0FadeClear},
    {kMmxExt, Role::MmxExt, Id::blend2FullClear}, {kMmxExt, Role::MmxExt, Id::blend2FullSet},
    {kMmxExt, Role::MmxExt, Id::blend2FadeClear}, {kMmxExt, Role::MmxExt, Id::blend3Full},
    {kMmxExt, Role::MmxExt, Id::mixRows},
    // 5, 6: box blur, all eight slots.
    {kMmx, Role::Mmx, Id::blurColumnOpaque16}, {kMmx, Role::Mmx, Id::blurSlideOpaque16},
    {kMmx, Role::Mmx, Id::blurColumnAlpha16}, {kMmx, Role::Mmx, Id::blurSlideAlpha16},
    {kMmx, Role::Mmx, Id::blurColumnOpaque32}, {kMmx, Role::Mmx, Id::blurSlideOpaque32},
    {kMmx, Role::Mmx, Id::blurColumnAlpha32}, {kMmx, Role::Mmx, Id::blurSlideAlpha32},
    {kMmxExt, Role::MmxExt, Id::blurColumnOpaque16}, {kMmxExt, Role::MmxExt, Id::blurSlideOpaque16},
    {kMmxExt, Role::MmxExt, Id::blurColumnAlpha16}, {kMmxExt, Role::MmxExt, Id::blurSlideAlpha16},
    {kMmxExt, Role::MmxExt, Id::blurColumnOpaque32}, {kMmxExt, Role::MmxExt, Id::blurSlideOpaque32},
    {kMmxExt, Role::MmxExt, Id::blurColumnAlpha32}, {kMmxExt, Role::MmxExt, Id::blurSlideAlpha32},
    // 7: the slide slots of the two small-box passes.
    {kMmxExtSse, Role::Sse, Id::blurSlideOpaque16}, {kMmxExtSse, Role::Sse, Id::blurSlideAlpha16},
    // 8, 9: colour fills.
    {kMmx, Role::Mmx, Id::fillCached},
    {kSse, Role::Sse, Id::fillCached}, {kSse, Role::Sse, Id::fillStreaming},
    // 10, 11: set colour keeping alpha, six mask kernels; three of those with MMX extensions.
    {kMmx, Role::Mmx, Id::setColorKeepAlpha},
    {kMmx, Role::Mmx, Id::maskPaint6Xrgb}, {kMmx, Role::Mmx, Id::maskPaint6Argb},
    {kMmx, Role::Mmx, Id::maskPaint6Premul}, {kMmx, Role::Mmx, Id::tintRowKeep},
    {kMmx, Role::Mmx, Id::tintRowArgb}, {kMmx, Role::Mmx, Id::tintRowPremul},
    {kMmxExt, Role::MmxExt, Id::maskPaint6Xrgb}, {kMmxExt, Role::MmxExt, Id::maskPaint6Argb},
    {kMmxExt, Role::MmxExt, Id::maskPaint6Premul},
    // 12: blend modes 8 and 9.
    {kMmx, Role::Mmx, Id::blend8FullClear}, {kMmx, Role::Mmx, Id::blend8FullSet},
    {kMmx, Role::Mmx, Id::blend9FullClear}, {kMmx, Role::Mmx, Id::blend9FullSet},
    // 13: colour key.
    {kCmov, Role::Cmov, Id::colorKey},
    // 14: blend mode 6, four conversions (one variant in both 24-to-32 slots), blend mode 10,
    // eleven stretch kernels, blend mode 5 (one variant in both opacity slots).
    {kMmx, Role::Mmx, Id::blend6FullClear}, {kMmx, Role::Mmx, Id::blend6FullSet},
    {kMmx, Role::Mmx, Id::blend6FadeClear}, {kMmx, Role::Mmx, Id::blend6FadeSet},
    {kMmx, Role::Mmx, Id::rgb24To32A}, {kMmx, Role::Mmx, Id::rgb24To32B},
    {kMmx, Role::Mmx, Id::rgb32To565Dither}, {kMmx, Role::Mmx, Id::rgb32To555Dither},
    {kMmx, Role::Mmx, Id::blend10FullClear}, {kMmx, Role::Mmx, Id::blend10FullSet},
    {kMmx, Role::Mmx, Id::blend10FadeClear}, {kMmx, Role::Mmx, Id::blend10FadeSet},
    {kMmx, Role::Mmx, Id::stretchNearest0FullClear}, {kMmx, Role::Mmx, Id::stretchNearest0FadeClear},
    {kMmx, Role::Mmx, Id::stretchNearest2FullClear}, {kMmx, Role::Mmx, Id::stretchNearest11FullClear},
    {kMmx, Role::Mmx, Id::stretchBilinear0Full}, {kMmx, Role::Mmx, Id::stretchBilinear0Fade},
    {kMmx, Role::Mmx, Id::stretchBilinear11Full}, {kMmx, Role::Mmx, Id::stretchBilinear11Fade},
    {kMmx, Role::Mmx, Id::doubleRowWidth}, {kMmx, Role::Mmx, Id::doubleRowWidthMirrored},
    {kMmx, Role::Mmx, Id::averageRows},
    {kMmx, Role::Mmx, Id::blend5FullClear}, {kMmx, Role::Mmx, Id::blend5FullSet},
    {kMmx, Role::Mmx, Id::blend5FadeClear}, {kMmx, Role::Mmx, Id::blend5FadeSet},
    // 15: the window decompressor's second plain kernel, on every processor.
    {kAlways, Role::Integer, Id::windowDecompress},
    // 16, 17: two conversions and the filter decoder.
    {kMmx, Role::Mmx, Id::composePlanes3}, {kMmx, Role::Mmx, Id::composePlanes4},
    {kMmx, Role::Mmx, Id::decodeFilterRow},
    {kMmxExtSse, Role::Sse, Id::decodeFilterRow},
    // 18-20: the residual decoders.
    {kAlways, Role::Integer, Id::decodeResidualsFirst}, {kAlways, Role::Integer, Id::decodeResidualsNext},
    {kMmx, Role::Mmx, Id::decodeResidualsFirst}, {kMmx, Role::Mmx, Id::decodeResidualsNext},
    {kMmxExt, Role::MmxExt, Id::decodeResidualsFirst}, {kMmxExt, Role::MmxExt, Id::decodeResidualsNext},
    // 21: the 64 layer-mode slots, the rule-weight table and the rule mix read in its format.
#define KEST_LAYER_STORES(m)                                                          \
    {kMmx, Role::Mmx, Id::layer##m##Full}, {kMmx, Role::Mmx, Id::layer##m##Fade},     \
        {kMmx, Role::Mmx, Id::layer##m##Alpha}, {kMmx, Role::Mmx, Id::layer##m##AlphaFade},
    KEST_LAYER_STORES(16) KEST_LAYER_STORES(17) KEST_LAYER_STORES(18) KEST_LAYER_STORES(19)
    KEST_LAYER_STORES(20) KEST_LAYER_STORES(21) KEST_LAYER_STORES(22) KEST_LAYER_STORES(23)
    KEST_LAYER_STORES(24) KEST_LAYER_STORES(25) KEST_LAYER_STORES(26) KEST_LAYER_STORES(27)
    KEST_LAYER_STORES(28) KEST_LAYER_STORES(29) KEST_LAYER_STORES(30) KEST_LAYER_STORES(31)
#undef KEST_LAYER_STORES
    {kMmx, Role::Mmx, Id::ruleWeightTable}, {kMmx, Role::Mmx, Id::ruleMixRows},
    // 22-24: the two rule mixes.
    {kMmxExt, Role::MmxExt, Id::ruleMixRows},
    {kMmx, Role::Mmx, Id::ruleMixRowsClip},
    {kMmxExt, Role::MmxExt, Id::ruleMixRowsClip},
};
// Catches a dropped or extra entry, including those made by KEST_LAYER_STORES (16 modes with 4
// slots each, so 64). It cannot notice two entries in the wrong order or a wrong condition.
static_assert(sizeof(kStores) / sizeof(kStores[0]) == 174, "174 stores");

}  // namespace

// Touches every slot, so it also wipes the variants of an earlier install. It picks by the current
// KestSimdActive, which the caller sets beforehand.
void KestInstallGenericKernels()
{
    // A slot without a plain implementation ends up with role Plain and a null pointer, not with
    // role Empty.
    for (int32_t i = 0; i < kKestKernelSlotCount; ++i) kStore[i](Role::Plain);
    KestBuildCompositeTables();
}

// Only adds overrides: a slot whose conditions all fail keeps what it held. It therefore belongs
// after the generic install, otherwise variants from a previous word would survive.
void KestInstallCpuKernels(uint32_t features)
{
    // For decodeResidualsFirst, a word of 0 stops at Integer, 0x20000 goes on to Mmx, and 0x420000
    // ends at MmxExt, because later matches overwrite earlier ones.
    for (const Store& s : kStores)
        if ((features & s.need) == s.need) kStore[static_cast<int32_t>(s.slot)](s.role);
}

// Can be called repeatedly with different words or levels; each call rebuilds the whole table from
// the plain kernels up.
void KestInstallPixelKernels(uint32_t features, KestSimdLevel simd)
{
    // Keeps the word exactly as given, including bits that no store tests, such as KEST_CPU_TSC.
    KestCpuFeatures = features;
    // Must precede both installers, since every store reads this global; set later, the slots
    // would carry implementations chosen for the previous level.
    KestSimdActive = simd;
    // Comes before the processor stores, as the plain pass would otherwise overwrite every variant
    // they selected.
    KestInstallGenericKernels();
    KestInstallCpuKernels(features);
    // The blit rows are not slots of this table, so they need their own call to follow the same
    // level.
    KestInstallBlitRows(simd);
}

// Takes the level from the process setting, so the same feature word can give different
// implementations, though the same roles, under another KEST_SIMD value.
void KestInstallPixelKernels(uint32_t features) { KestInstallPixelKernels(features, KestSimdSetting()); }

// The id is used directly as an index here and in the three functions below, so it must be less
// than Count, which is one past the last slot.
KestKernelRole KestKernelSlotRole(KestKernelSlotId id) { return kRole[static_cast<int32_t>(id)](); }
// Check this rather than the role before expecting a slot to draw.
bool KestKernelSlotFilled(KestKernelSlotId id) { return kFilled[static_cast<int32_t>(id)](); }
// Needs no install, because the names are compile-time text independent of the table.
const char* KestKernelSlotName(KestKernelSlotId id) { return kName[static_cast<int32_t>(id)]; }
// Tells apart two installs that differ only in SIMD level, where KestKernelSlotRole gives the same
// answer for both.
const char* KestKernelSlotImplementation(KestKernelSlotId id) { return kImpl[static_cast<int32_t>(id)](); }

// Depends only on its argument and never reads the table.
const char* KestKernelRoleName(KestKernelRole role)
{
    // Empty has no case of its own and falls to the default, as would a role added to the enum
    // without a line here.
    switch (role) {
    case Role::Plain: return "plain";
    case Role::Integer: return "integer";
    case Role::Mmx: return "MMX";
    case Role::MmxExt: return "MMX extensions";
    case Role::Sse: return "SSE";
    case Role::Cmov: return "CMOV";
    default: return "empty";
    }
}
