// Scalar references of the 64 layer-mode row kernels, one template per mode and variant.
#include "pixel/layer_kernels.h"

#include <algorithm>
#include <cstdlib>

#include "pixel/kernel_table.h"
#include "pixel/layer_tables.h"

namespace {

// The overlay of s over base d computed directly with 7-bit products: can reach 257.
int32_t OverlayDirect(int32_t base, int32_t over)
{
    // Example: base 100 with over 200 gives 20000 >> 7 = 156. At base 255 with over 255, p is 508
    // and the result is 1020 - 508 - 255 = 257, so the caller has to clamp after weighting.
    const int32_t p = (base * over) >> 7;
    return base < 128 ? p : 2 * base + 2 * over - p - 255;
}

// Blends one channel pair; applying the weight is left to LayerRow. Mmx changes only modes 21 and
// 22. Modes that look up a table read globals, so KestBuildLayerModeTables has to run before those
// rows do.
template <uint32_t Mode, bool Mmx>
inline int32_t Value(int32_t d, int32_t s)
{
    if constexpr (Mode == 16) return s;
    if constexpr (Mode == 17) return std::min(d + s, 255);
    if constexpr (Mode == 18) return std::max(d + s - 255, 0);
    if constexpr (Mode == 19) return (d * s) >> 8;
    // Dividing by 256 makes 255 on 255 come to 510 - 254 = 256, one above a byte. In the plain
    // role the weight is at most 255 of 256, which brings the stored channel back to 255.
    if constexpr (Mode == 20) return d + s - ((d * s) >> 8);
    if constexpr (Mode == 21) return Mmx ? OverlayDirect(d, s) : KestOverlayTable[s * 256 + d];
    // The operands of mode 21 swapped, so here s picks the branch instead of d.
    if constexpr (Mode == 22) return Mmx ? OverlayDirect(s, d) : KestOverlayTable[d * 256 + s];
    if constexpr (Mode == 23) return KestPowerLightTable[s * 256 + d];
    if constexpr (Mode == 24 || Mode == 25) return KestColorDodgeTable[s * 256 + d];
    if constexpr (Mode == 26) return KestColorBurnTable[s * 256 + d];
    if constexpr (Mode == 27) return std::max(d, s);
    if constexpr (Mode == 28) return std::min(d, s);
    if constexpr (Mode == 29 || Mode == 30) return std::abs(d - s);
    if constexpr (Mode == 31) return d + s - ((d * s) >> 7);
    return d;
}

// Modes 25 and 30 scale the source by the weight and write the blend value unweighted.
constexpr bool Prescaled(uint32_t mode) { return mode == 25 || mode == 30; }
// Modes whose MMX alpha lane takes b = sa instead of the formula.
constexpr bool TableMode(uint32_t mode) { return mode == 23 || mode == 24 || mode == 26; }

// A channel weighted towards b: d + floor((b - d) w / 2^shift) (arithmetic shift floors).
inline int32_t Weighted(int32_t d, int32_t b, int32_t w, int shift) { return d + (((b - d) * w) >> shift); }

template <uint32_t Mode, bool Mmx, bool AlphaDst, bool Fade>
void LayerRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    const int32_t op = int32_t(std::min<uint32_t>(opacity, 255));
    constexpr int shift = Mmx ? 7 : 8;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t dp = dst[i], sp = src[i];
        const int32_t sa = int32_t(sp >> 24), da = int32_t(dp >> 24);
        int32_t w = Mmx ? sa >> 1 : sa;
        // Opacity 255 is still slightly weaker than the full row: an opaque source gets 65025 >> 8
        // = 254 in the plain role instead of 255, and 126 in the MMX role instead of 127.
        if (Fade) w = (w * op) >> 8;
        uint32_t out = 0;
        for (int c = 0; c < 24; c += 8) {
            const int32_t d = int32_t(dp >> c) & 0xFF, s = int32_t(sp >> c) & 0xFF;
            int32_t r;
            if constexpr (Prescaled(Mode)) {
                // Example: s 200 at plain weight 128 becomes 100, and mode 30 then stores |d -
                // 100|. A table entry or a difference of two bytes is already a byte, so no clamp
                // follows.
                r = Value<Mode, Mmx>(d, (s * w) >> shift);
            } else {
                r = Weighted(d, Value<Mode, Mmx>(d, s), w, shift);
                // Overlay can push r past a byte: d 255, b 257 and w 127 give 255 + (254 >> 7) =
                // 256. Unclamped, that ninth bit would be ORed into the next channel.
                if (Mmx) r = std::clamp(r, 0, 255);
            }
            out |= uint32_t(r) << c;
        }
        int32_t a;
        if (AlphaDst) {
            a = da;
        } else if (!Mmx) {
            a = Mode == 30 ? da : 0;
        } else if constexpr (Mode == 25) {
            // Alpha is scaled by the same weight as the colours, so an opaque source in a full row
            // stores (255 * 127) >> 7 = 253.
            a = (sa * w) >> 7;
        } else if constexpr (Mode == 30) {
            a = std::abs(da - ((sa * w) >> 7));
        } else {
            // Only the MMX role gets here, hence the fixed true. Table modes blend towards sa
            // itself: da 100 and sa 200 at weight 100 give 100 + (10000 >> 7) = 178.
            const int32_t b = TableMode(Mode) ? sa : Value<Mode, true>(da, sa);
            a = std::clamp(Weighted(da, b, w, 7), 0, 255);
        }
        dst[i] = out | uint32_t(a) << 24;
    }
}

template <uint32_t Mode, bool Mmx, bool AlphaDst>
void Full(uint32_t* dst, const uint32_t* src, int32_t count)
{
    // The 255 is a filler: LayerRow applies the opacity only when its Fade flag is true.
    LayerRow<Mode, Mmx, AlphaDst, false>(dst, src, count, 255);
}

template <uint32_t Mode, bool Mmx, bool AlphaDst>
void Fade(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    LayerRow<Mode, Mmx, AlphaDst, true>(dst, src, count, opacity);
}

}  // namespace

void KestAddLayerBlendKernels(KestPixelKernelCatalog& c)
{
// The mode number is pasted into the slot names, so m has to be a literal: 16 sets layer16Full,
// layer16Fade, layer16Alpha and layer16AlphaFade, each in both roles.
#define KEST_LAYER_REFS(m)                                                                           \
    c.layer##m##Full.plain = &Full<m, false, false>, c.layer##m##Full.mmx = &Full<m, true, false>;   \
    c.layer##m##Fade.plain = &Fade<m, false, false>, c.layer##m##Fade.mmx = &Fade<m, true, false>;   \
    c.layer##m##Alpha.plain = &Full<m, false, true>, c.layer##m##Alpha.mmx = &Full<m, true, true>;   \
    c.layer##m##AlphaFade.plain = &Fade<m, false, true>, c.layer##m##AlphaFade.mmx = &Fade<m, true, true>;
    KEST_LAYER_REFS(16) KEST_LAYER_REFS(17) KEST_LAYER_REFS(18) KEST_LAYER_REFS(19)
    KEST_LAYER_REFS(20) KEST_LAYER_REFS(21) KEST_LAYER_REFS(22) KEST_LAYER_REFS(23)
    KEST_LAYER_REFS(24) KEST_LAYER_REFS(25) KEST_LAYER_REFS(26) KEST_LAYER_REFS(27)
    KEST_LAYER_REFS(28) KEST_LAYER_REFS(29) KEST_LAYER_REFS(30) KEST_LAYER_REFS(31)
#undef KEST_LAYER_REFS
}

namespace {

void AddLevel(KestPixelKernelCatalog& c, const KestLayerRowSet& set, KestSimdLevel level)
{
    // This order has to match the first index of KestLayerRowSet::rows, or rows would be filed
    // under the wrong role.
    const KestKernelRole roles[2] = {KestKernelRole::Plain, KestKernelRole::Mmx};
    for (int32_t r = 0; r < 2; ++r) {
        const KestLayerModeRows* m = set.rows[r];
        // One pointer stands for the whole role, because a row set is either filled for all
        // sixteen modes or left null throughout.
        if (!m[0].full) continue;
// Rows are stored from index 0, so mode 16 reads m[0] and mode 31 reads m[15].
#define KEST_LAYER_FAST(n)                                           \
    c.layer##n##Full.AddFast(roles[r], level, m[n - 16].full);       \
    c.layer##n##Fade.AddFast(roles[r], level, m[n - 16].fade);       \
    c.layer##n##Alpha.AddFast(roles[r], level, m[n - 16].alpha);     \
    c.layer##n##AlphaFade.AddFast(roles[r], level, m[n - 16].alphaFade);
        KEST_LAYER_FAST(16) KEST_LAYER_FAST(17) KEST_LAYER_FAST(18) KEST_LAYER_FAST(19)
        KEST_LAYER_FAST(20) KEST_LAYER_FAST(21) KEST_LAYER_FAST(22) KEST_LAYER_FAST(23)
        KEST_LAYER_FAST(24) KEST_LAYER_FAST(25) KEST_LAYER_FAST(26) KEST_LAYER_FAST(27)
        KEST_LAYER_FAST(28) KEST_LAYER_FAST(29) KEST_LAYER_FAST(30) KEST_LAYER_FAST(31)
#undef KEST_LAYER_FAST
    }
}

}  // namespace

void KestAddLayerBlendFastKernels(KestPixelKernelCatalog& c)
{
    AddLevel(c, KestLayerRowsSse2, KestSimdLevel::Sse2);
    AddLevel(c, KestLayerRowsAvx2, KestSimdLevel::Avx2);
}
