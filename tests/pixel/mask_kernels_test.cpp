// The mask row kernels: every member and MMX role against a per-channel formula written here from
// the definitions, over random rows, plus the worked edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixel/composite_tables.h"
#include "pixel/fill_kernels.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"

namespace {

using Role = KestKernelRole;

class MaskKernels : public ::testing::Test {
protected:
    // Feature word 0 is installed once for the suite, and the one test that installs another word
    // must put 0 back. The remaining tests take their roles straight from the catalog.
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

// Rounds towards minus infinity, where plain division rounds towards zero; b must be positive. For
// example -1 / 256 gives -1, and -256 / 256 also gives -1.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Channel 0 is the lowest byte and channel 3 is alpha.
int32_t C(uint32_t p, int c) { return int32_t(p >> (8 * c) & 0xFF); }
// Nothing is masked here, so v must already lie in 0 to 255. A larger or negative value would
// spill into the channels above, which is why formulas that can overshoot pass through Sat first.
uint32_t Put(int32_t v, int c) { return uint32_t(v) << (8 * c); }
// A weight equal to div gives x exactly, and one step less falls short when rising: from 0 to 255
// at 255/256 gives 254. Falling from 100 to 0 at the same weight reaches 0, because the quotient
// is floored.
int32_t Lerp(int32_t d, int32_t x, int32_t w, int32_t div) { return d + FloorDiv((x - d) * w, div); }
int32_t Sat(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// The source value picks a row of 256 entries and the destination alpha the entry in it. The
// callers use the result as a colour weight out of 256.
uint32_t Over(int32_t s, int32_t d) { return KestAlphaOverWeightTable[s * 256 + d]; }
uint32_t Uni(int32_t s, int32_t d) { return KestAlphaUnionTable[s * 256 + d]; }

// One pixel's inputs.
struct In {
    // For the mixes, d is just the row being overwritten; the paints, tints and erases read it as
    // input. A formula uses the fields its shape needs and ignores the rest.
    uint32_t d, s1, s2, col;
    int32_t m, o, t, w;  // mask/coverage, opacity, constant weight, table entry for m
};

// Colour channels lerped from a to b, alpha given.
uint32_t Rgb(uint32_t a, uint32_t b, int32_t w, int32_t div, int32_t alpha)
{
    // Alpha is taken as given and must fit a byte, so callers can zero it, keep it or compute it
    // apart from the colours.
    uint32_t out = Put(alpha, 3);
    for (int c = 0; c < 3; ++c) out |= Put(Lerp(C(a, c), C(b, c), w, div), c);
    return out;
}
uint32_t All4(uint32_t a, uint32_t b, int32_t w, int32_t div) { return Rgb(a, b, w, div, Lerp(C(a, 3), C(b, 3), w, div)); }

uint32_t AlphaMix(uint32_t s1, uint32_t s2, int32_t w, bool unionAlpha)
{
    const int32_t a1 = C(s1, 3), a2 = C(s2, 3);
    // Each alpha is scaled by its own share of the weight, and those two products choose the
    // colour weight. With alphas 64 and 192 at weight 128, x is 96 and y is 32. A weight of 256 is
    // the upper limit, since beyond it y would turn negative.
    const int32_t x = a2 * w / 256, y = a1 * (256 - w) / 256;
    // The two alpha rules round differently: the union reads the table at the scaled alphas, while
    // the other interpolates the original ones. Among the members listed here,
    // ruleMixRowsAlphaClip is the one that asks for the union.
    const int32_t alpha = unionAlpha ? int32_t(Uni(x, y)) : a1 + FloorDiv((a2 - a1) * w, 256);
    return Rgb(s1, s2, int32_t(Over(x, y)), 256, alpha);
}

uint32_t PaintPremul(const In& p, int32_t s, int32_t depthDiv)
{
    // Coverage out of 64 is widened to 0 to 255 for the destination's share: 32 becomes 128, and
    // 64 becomes 256 - 1 = 255. The colour term still divides the unwidened coverage by 64, so
    // full coverage gives the exact colour.
    const int32_t k = depthDiv == 256 ? s : 4 * s - s / 64, da = C(p.d, 3);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= Put(Sat(C(p.col, c) * s / depthDiv + C(p.d, c) * (255 - k) / 256), c);
    // The sum can reach 256, as with both values at 255: 255 + 255 - 254. Subtracting v / 256
    // turns just that case into 255 and leaves smaller values alone.
    const int32_t v = da + k - da * k / 256;
    return out | Put(v - v / 256, 3);
}

uint32_t Paint(const In& p, bool six, bool opa, char dest)
{
    // The opacity product is truncated, so opacity 255 does not restore full coverage: 255 becomes
    // 254, and 64 becomes 63. The result stays on the scale of the coverage depth, which is why
    // div does not depend on opacity.
    const int32_t s = opa ? p.o * p.m / 256 : p.m, div = six ? 64 : 256, da = C(p.d, 3);
    // The tables for coverage out of 64 need rows 0 to 64, and each row is still indexed by a full
    // destination alpha byte.
    const uint8_t* uni = six ? KestAlphaUnionTable65 : KestAlphaUnionTable;
    const uint8_t* over = six ? KestAlphaOverWeightTable65 : KestAlphaOverWeightTable;
    switch (dest) {
    case 'X': return Rgb(p.d, p.col, s, div, 0);
    case 'K': return Rgb(p.d, p.col, s, div, da);
    // The table already turns coverage into a weight out of 256, so the divisor is 256 at either
    // depth, unlike in the two cases above.
    case 'A': return Rgb(p.d, p.col, over[s * 256 + da], 256, uni[s * 256 + da]);
    default: return PaintPremul(p, s, div);
    }
}

uint32_t TintPremul(const In& p, int32_t o, bool mmx)
{
    // The plain form truncates the two colour terms separately and treats alpha by its own rule.
    // The MMX form runs one formula over four lanes and expects an opacity already stretched to 0
    // to 256.
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int32_t dc = C(p.d, c);
        if (mmx) {
            // A source value of 256 makes the alpha lane's first term exactly o. At o 256 the lane
            // comes to 256 whatever the old alpha was, and the clamp stores 255.
            const int32_t x = c == 3 ? 256 : C(p.col, c);
            out |= Put(Sat(x * o / 256 + dc - o * dc / 256), c);
        } else if (c < 3) {
            out |= Put(Sat(C(p.col, c) * o / 256 + dc * (255 - o) / 256), c);
        } else {
            // As in PaintPremul, the one value that does not fit a byte, 256, is brought down to
            // 255.
            const int32_t v = dc + o - o * dc / 256;
            out |= Put(v - v / 256, c);
        }
    }
    return out;
}

// The erases change alpha and must leave the colour bits as they were. Those with a 255 - x factor
// over 256 lower a nonzero alpha by one even at x = 0: 255 * 255 / 256 is 254. The form out of 64
// keeps it exactly.
uint32_t Alpha(uint32_t d, int32_t a) { return (d & 0x00FFFFFFu) | Put(a, 3); }
// Stretches 0 to 255 onto 0 to 256 by skipping 128, so full opacity counts as a whole. With
// coverage 64 the product is then 16384, which clears alpha completely in the form out of 64.
int32_t OpaPlus(int32_t o) { return o >= 128 ? o + 1 : o; }

// The shape tells RunMember which function type and arguments a slot takes. A wrong shape in the
// member list would call the kernel through the wrong signature.
enum class Shape { Mix, Rule, RuleClip, Paint, PaintOpa, Tint, Erase, MaskErase, MaskEraseOpa };

struct Member {
    const char* slot;
    Role role;
    Shape shape;
    int32_t maxCoverage;  // 255 or 64
    // This is a plain function pointer, so the formulas cannot capture and must get everything
    // through In. For the RuleClip shape it gives just the blended value; the test applies the
    // thresholds afterwards.
    uint32_t (*want)(const In&);
};

// A slot is listed once per role because the results differ: plain mixRows writes alpha 0, while
// its MMX roles interpolate alpha as well. The MMX rule mixes are absent because they read another
// table form and have their own test.
const Member kMembers[] = {
    {"mixRows", Role::Plain, Shape::Mix, 255, [](const In& p) { return Rgb(p.s1, p.s2, p.t, 256, 0); }},
    {"mixRows", Role::Mmx, Shape::Mix, 255, [](const In& p) { return All4(p.s1, p.s2, p.t, 256); }},
    {"mixRows", Role::MmxExt, Shape::Mix, 255, [](const In& p) { return All4(p.s1, p.s2, p.t, 256); }},
    {"mixRows4", Role::Plain, Shape::Mix, 255, [](const In& p) { return All4(p.s1, p.s2, p.t, 256); }},
    {"mixRowsAlpha", Role::Plain, Shape::Mix, 255,
     [](const In& p) { return AlphaMix(p.s1, p.s2, p.t > 127 ? p.t + 1 : p.t, false); }},
    {"ruleMixRows", Role::Plain, Shape::Rule, 255, [](const In& p) { return Rgb(p.s1, p.s2, p.w, 256, 0); }},
    {"ruleMixRowsAlpha", Role::Plain, Shape::Rule, 255, [](const In& p) { return AlphaMix(p.s1, p.s2, p.w, false); }},
    {"ruleMixRows4", Role::Plain, Shape::Rule, 255, [](const In& p) { return All4(p.s1, p.s2, p.w, 256); }},
    {"ruleMixRowsClip", Role::Plain, Shape::RuleClip, 255, [](const In& p) { return Rgb(p.s1, p.s2, p.w, 256, 0); }},
    {"ruleMixRowsAlphaClip", Role::Plain, Shape::RuleClip, 255,
     [](const In& p) { return AlphaMix(p.s1, p.s2, p.w, true); }},
    {"ruleMixRows4Clip", Role::Plain, Shape::RuleClip, 255, [](const In& p) { return All4(p.s1, p.s2, p.w, 256); }},
#define KEST_PAINT_MEMBERS(depth, six, max, dest, letter)                                                     \
    {"maskPaint" #depth #dest, Role::Plain, Shape::Paint, max, [](const In& p) { return Paint(p, six, false, letter); }}, \
        {"maskPaint" #depth "Opa" #dest, Role::Plain, Shape::PaintOpa, max,                                   \
         [](const In& p) { return Paint(p, six, true, letter); }},
    KEST_PAINT_MEMBERS(8, false, 255, Xrgb, 'X') KEST_PAINT_MEMBERS(6, true, 64, Xrgb, 'X')
    KEST_PAINT_MEMBERS(8, false, 255, Keep, 'K') KEST_PAINT_MEMBERS(6, true, 64, Keep, 'K')
    KEST_PAINT_MEMBERS(8, false, 255, Argb, 'A') KEST_PAINT_MEMBERS(6, true, 64, Argb, 'A')
    KEST_PAINT_MEMBERS(8, false, 255, Premul, 'P') KEST_PAINT_MEMBERS(6, true, 64, Premul, 'P')
#undef KEST_PAINT_MEMBERS
    {"maskPaint6Xrgb", Role::Mmx, Shape::Paint, 64,
     [](const In& p) { return All4(p.d, p.col, p.m, 64); }},
    {"maskPaint6Xrgb", Role::MmxExt, Shape::Paint, 64,
     [](const In& p) { return All4(p.d, p.col, p.m, 64); }},
    {"maskPaint6Argb", Role::Mmx, Shape::Paint, 64, [](const In& p) { return Paint(p, true, false, 'A'); }},
    {"maskPaint6Argb", Role::MmxExt, Shape::Paint, 64, [](const In& p) { return Paint(p, true, false, 'A'); }},
    {"maskPaint6Premul", Role::Mmx, Shape::Paint, 64,
     [](const In& p) {
         uint32_t out = 0;
         for (int c = 0; c < 4; ++c) {
             // The alpha lane uses 256 as its source, so coverage 64 gives 256 before the clamp
             // and 255 after it. For a colour of 100 over 200 at coverage 32 the sum is 50 + 200 -
             // 100 = 150.
             const int32_t x = c == 3 ? 256 : C(p.col, c), dc = C(p.d, c);
             out |= Put(Sat(x * p.m / 64 + dc - p.m * dc / 64), c);
         }
         return out;
     }},
    {"tintRowKeep", Role::Plain, Shape::Tint, 255,
     [](const In& p) {
         uint32_t out = p.d & 0xFF000000u;
         // Both products are added before the single division, unlike in TintPremul. Colour 3 over
         // 50 at opacity 128 gives (384 + 6350) / 256 = 26, where separate divisions would give 1
         // + 24 = 25.
         for (int c = 0; c < 3; ++c) out |= Put((C(p.col, c) * p.o + C(p.d, c) * (255 - p.o)) / 256, c);
         return out;
     }},
    {"tintRowArgb", Role::Plain, Shape::Tint, 255,
     [](const In& p) {
         // The plain role computes alpha from the two complements, while the MMX role reads the
         // union table. At opacity 0 an alpha of 128 becomes 129, because 127 * 255 / 256
         // truncates to 126.
         return Rgb(p.d, p.col, int32_t(Over(p.o, C(p.d, 3))), 256, 255 - (255 - C(p.d, 3)) * (255 - p.o) / 256);
     }},
    {"tintRowArgb", Role::Mmx, Shape::Tint, 255,
     [](const In& p) { return Rgb(p.d, p.col, int32_t(Over(p.o, C(p.d, 3))), 256, int32_t(Uni(p.o, C(p.d, 3)))); }},
    {"tintRowPremul", Role::Plain, Shape::Tint, 255, [](const In& p) { return TintPremul(p, p.o, false); }},
    {"tintRowPremul", Role::Mmx, Shape::Tint, 255,
     [](const In& p) { return TintPremul(p, p.o + p.o / 128, true); }},
    {"eraseAlpha", Role::Plain, Shape::Erase, 255, [](const In& p) { return Alpha(p.d, C(p.d, 3) * (255 - p.o) / 256); }},
    {"maskEraseAlpha8", Role::Plain, Shape::MaskErase, 255,
     [](const In& p) { return Alpha(p.d, C(p.d, 3) * (255 - p.m) / 256); }},
    {"maskEraseAlpha8Opa", Role::Plain, Shape::MaskEraseOpa, 255,
     [](const In& p) { return Alpha(p.d, C(p.d, 3) * (65535 - OpaPlus(p.o) * p.m) / 65536); }},
    {"maskEraseAlpha6", Role::Plain, Shape::MaskErase, 64,
     [](const In& p) { return Alpha(p.d, C(p.d, 3) * (64 - p.m) / 64); }},
    {"maskEraseAlpha6Opa", Role::Plain, Shape::MaskEraseOpa, 64,
     [](const In& p) { return Alpha(p.d, C(p.d, 3) * (16384 - OpaPlus(p.o) * p.m) / 16384); }},
};

// Runs one member over rows; `m` holds coverage or mask bytes; the destination is `d`.
void RunMember(const Member& mb, KestKernelSlotId id, std::vector<uint32_t>& d, const std::vector<uint32_t>& s1,
         const std::vector<uint32_t>& s2, const std::vector<uint8_t>& m, const void* table, int32_t count,
         uint32_t col, uint32_t o, uint32_t t, uint32_t upper, uint32_t lower)
{
    // The catalog result is called at once, so a member may name only a role that its slot really
    // has. The table travels as an untyped pointer and must have been built in the form that the
    // role reads.
    switch (mb.shape) {
    case Shape::Mix: KestKernelCatalogFn<KestMixRowsFn>(id, mb.role)(d.data(), s1.data(), s2.data(), count, t); break;
    case Shape::Rule:
        KestKernelCatalogFn<KestRuleMixRowsFn>(id, mb.role)(d.data(), s1.data(), s2.data(), m.data(), table, count);
        break;
    case Shape::RuleClip:
        KestKernelCatalogFn<KestRuleMixRowsClipFn>(id, mb.role)(d.data(), s1.data(), s2.data(), m.data(), table, count,
                                                                upper, lower);
        break;
    case Shape::Paint: KestKernelCatalogFn<KestMaskPaintFn>(id, mb.role)(d.data(), m.data(), count, col); break;
    case Shape::PaintOpa:
        KestKernelCatalogFn<KestMaskPaintOpacityFn>(id, mb.role)(d.data(), m.data(), count, col, o);
        break;
    case Shape::Tint: KestKernelCatalogFn<KestTintRowFn>(id, mb.role)(d.data(), count, col, o); break;
    case Shape::Erase: KestKernelCatalogFn<KestEraseAlphaFn>(id, mb.role)(d.data(), count, o); break;
    case Shape::MaskErase: KestKernelCatalogFn<KestMaskEraseFn>(id, mb.role)(d.data(), m.data(), count); break;
    case Shape::MaskEraseOpa:
        KestKernelCatalogFn<KestMaskEraseOpacityFn>(id, mb.role)(d.data(), m.data(), count, o);
        break;
    }
}

TEST_F(MaskKernels, EveryMemberAndRoleMatchesItsFormula)
{
    std::mt19937 rng(44);
    constexpr int32_t kCount = 203;  // odd, so the pair kernels meet a last odd pixel
    for (const Member& mb : kMembers) {
        const KestKernelSlotId id = KestKernelSlotByName(mb.slot);
        ASSERT_NE(id, KestKernelSlotId::Count) << mb.slot;
        for (int round = 0; round < 6; ++round) {
            std::vector<uint32_t> d(kCount + 1), s1(kCount), s2(kCount);
            std::vector<uint8_t> m(kCount);
            for (int32_t i = 0; i < kCount; ++i) {
                d[i] = rng(), s1[i] = rng(), s2[i] = rng();
                // Coverage stays within the member's scale, because the formulas index tables with
                // it and hold no clamp. Larger coverage is tried in WorkedCases.
                m[i] = uint8_t(rng() % (mb.maxCoverage + 1));
                // Full, empty and transparent pixels come up often enough to matter.
                if (rng() % 8 == 0) d[i] &= 0x00FFFFFFu;
                if (rng() % 8 == 0) s1[i] |= 0xFF000000u;
                if (rng() % 8 == 0) m[i] = uint8_t(mb.maxCoverage);
            }
            d[kCount] = 0xDEADBEEFu;
            const uint32_t col = rng(), o = rng() % 256;
            // The formula for mixRowsAlpha raises weights above 127 by one, so its input must stop
            // at 255. The other mixes take the weight as it is, and 256 selects the second row
            // completely.
            const uint32_t t = mb.role == Role::Plain && std::string(mb.slot) == "mixRowsAlpha" ? rng() % 256 : rng() % 257;
            // Upper lies in 128 to 255 and lower in 0 to 127, so no mask byte can meet both copy
            // conditions.
            const uint32_t upper = 128 + rng() % 128, lower = rng() % 128;
            KestRuleWeightTable table;
            (mb.role == Role::Plain ? KestBuildRuleWeightTable : KestBuildRuleWeightTable16)(
                &table, int32_t(rng() % 300), int32_t(rng() % 120));
            // Paints, tints and erases work in place, so their formulas need the destination as it
            // was before the call. The copy also refills the row for the empty counts below.
            const std::vector<uint32_t> before = d;
            RunMember(mb, id, d, s1, s2, m, &table, kCount, col, o, t, upper, lower);
            for (int32_t i = 0; i < kCount; ++i) {
                // The 32-bit entry is read for every member, but the rule shapes that use it are
                // all plain here, and for those the table was built in that form.
                const In p{before[i], s1[i], s2[i], col, m[i], int32_t(o), int32_t(t),
                           int32_t(KestRuleWeightEntry32(&table, m[i]))};
                uint32_t want = mb.want(p);
                // A mask equal to upper copies the first row, and one equal to lower still blends.
                if (mb.shape == Shape::RuleClip)
                    want = uint32_t(m[i]) >= upper ? s1[i] : uint32_t(m[i]) < lower ? s2[i] : want;
                ASSERT_EQ(d[i], want) << mb.slot << " " << KestKernelRoleName(mb.role) << " pixel " << i << std::hex
                                      << " d " << before[i] << " s1 " << s1[i] << " s2 " << s2[i] << " col " << col
                                      << std::dec << " m " << int(m[i]) << " o " << o << " t " << t;
            }
            ASSERT_EQ(d[kCount], 0xDEADBEEFu) << mb.slot;
            // Counts of 0 and below write nothing.
            for (int32_t count : {0, -1, -100}) {
                // A fresh copy for each count keeps a wrong write from one call out of the next
                // comparison.
                std::vector<uint32_t> e = before;
                RunMember(mb, id, e, s1, s2, m, &table, count, col, o, t, upper, lower);
                ASSERT_EQ(e, before) << mb.slot << " count " << count;
            }
        }
    }
}

// The MMX rule mixes read the 16-bit table: s2 + 2 floor((s1 - s2) w / 65536) per lane, clamped.
uint32_t Mix16(uint32_t s1, uint32_t s2, int32_t w)
{
    // The weight moves from s2 towards s1, the reverse of Rgb's direction. Doubling after the
    // floor makes each change even and can overshoot: s1 0, s2 255 and w 32640 give -128 doubled,
    // so 255 - 256 = -1, which the clamp turns into 0.
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= Put(Sat(C(s2, c) + 2 * FloorDiv((C(s1, c) - C(s2, c)) * w, 65536)), c);
    return out;
}

TEST_F(MaskKernels, MmxRuleMixesReadTheSixteenBitTable)
{
    std::mt19937 rng(4411);
    constexpr int32_t kCount = 101;
    for (Role role : {Role::Mmx, Role::MmxExt}) {
        auto mix = KestKernelCatalogFn<KestRuleMixRowsFn>(KestKernelSlotId::ruleMixRows, role);
        auto clip = KestKernelCatalogFn<KestRuleMixRowsClipFn>(KestKernelSlotId::ruleMixRowsClip, role);
        ASSERT_NE(mix, nullptr);
        ASSERT_NE(clip, nullptr);
        for (int round = 0; round < 8; ++round) {
            std::vector<uint32_t> s1(kCount), s2(kCount), a(kCount), b(kCount);
            std::vector<uint8_t> m(kCount);
            for (int32_t i = 0; i < kCount; ++i) s1[i] = rng(), s2[i] = rng(), m[i] = uint8_t(rng());
            KestRuleWeightTable table;
            KestBuildRuleWeightTable16(&table, int32_t(rng() % 300), int32_t(rng() % 120));
            // Lower stays below 100 and upper at 100 or more, so a pair cannot qualify for both
            // copies.
            const uint32_t upper = 100 + rng() % 100, lower = rng() % 100;
            mix(a.data(), s1.data(), s2.data(), m.data(), &table, kCount);
            clip(b.data(), s1.data(), s2.data(), m.data(), &table, kCount, upper, lower);
            for (int32_t i = 0; i < kCount; ++i) {
                const uint32_t blended = Mix16(s1[i], s2[i], int32_t(KestRuleWeightEntry16(&table, m[i])));
                ASSERT_EQ(a[i], blended) << i;
                // Thresholds are tested on pairs; the last odd pixel always blends.
                uint32_t want = blended;
                // True for every pixel that has a partner. With 101 pixels, index 100 is the one
                // left out.
                if (i + 1 < kCount || i % 2 == 1) {
                    // Rounds down to the even index, so both pixels of a pair look at the same two
                    // mask bytes.
                    const int32_t j = i - i % 2;
                    // Both masks must pass for the pair to be copied. With upper 150, masks 180
                    // and 50 blend both pixels, although the first alone would qualify.
                    if (m[j] >= upper && m[j + 1] >= upper) want = s1[i];
                    else if (m[j] < lower && m[j + 1] < lower) want = s2[i];
                }
                ASSERT_EQ(b[i], want) << i << " m " << int(m[i]);
            }
        }
    }
}

TEST_F(MaskKernels, WorkedCases)
{
    using Id = KestKernelSlotId;
    const uint32_t d = 0x80336699u, col = 0x00F0E0D0u;
    uint32_t px[1];
    const uint8_t full8 = 255, none = 0, full6 = 64;
    // Paint 8 Xrgb at 255 gives col less at most one step; at 0 d's colour with alpha 0.
    px[0] = d;
    KestKernelCatalogFn<KestMaskPaintFn>(Id::maskPaint8Xrgb, Role::Plain)(px, &full8, 1, col);
    // A step is lost when the channel has to rise: from 0x99 to 0xD0 is 55, and 55 * 255 / 256
    // truncates to 54, giving 0xCF.
    for (int c = 0; c < 3; ++c) EXPECT_LE(C(col, c) - C(px[0], c), 1) << c;
    EXPECT_EQ(px[0] >> 24, 0u);
    px[0] = d;
    KestKernelCatalogFn<KestMaskPaintFn>(Id::maskPaint8Xrgb, Role::Plain)(px, &none, 1, col);
    EXPECT_EQ(px[0], 0x00336699u);
    // Paint 6 Keep at 64 gives col exactly and keeps alpha.
    px[0] = d;
    KestKernelCatalogFn<KestMaskPaintFn>(Id::maskPaint6Keep, Role::Plain)(px, &full6, 1, col);
    EXPECT_EQ(px[0], 0x80F0E0D0u);
    // Coverage above 64 counts as 64.
    const uint8_t over = 200;
    // The expected pixel comes from the same kernel at coverage 64, so this checks the limit
    // itself and not the paint formula.
    px[0] = d;
    KestKernelCatalogFn<KestMaskPaintFn>(Id::maskPaint6Argb, Role::Plain)(px, &over, 1, col);
    uint32_t ref = d;
    KestKernelCatalogFn<KestMaskPaintFn>(Id::maskPaint6Argb, Role::Plain)(&ref, &full6, 1, col);
    EXPECT_EQ(px[0], ref);
    // Paint 8 Premul at 255 gives alpha 255 over any pixel.
    for (uint32_t dst : {0x00000000u, 0x80336699u, 0xFFFFFFFFu}) {
        px[0] = dst;
        KestKernelCatalogFn<KestMaskPaintFn>(Id::maskPaint8Premul, Role::Plain)(px, &full8, 1, col);
        EXPECT_EQ(px[0] >> 24, 255u) << std::hex << dst;
    }
    // Mix rows alpha: weight 255 gives s2's alpha; 0 gives s1's alpha and colour where it is opaque.
    const uint32_t s1[2] = {0x40102030u, 0x00102030u}, s2[2] = {0xC0A0B0C0u, 0xC0A0B0C0u};
    uint32_t out[2];
    KestKernelCatalogFn<KestMixRowsFn>(Id::mixRowsAlpha, Role::Plain)(out, s1, s2, 2, 255);
    // Weight 255 is raised to 256, so alpha lands exactly on 0x40 + 0x80 = 0xC0.
    EXPECT_EQ(out[0] >> 24, 0xC0u);
    KestKernelCatalogFn<KestMixRowsFn>(Id::mixRowsAlpha, Role::Plain)(out, s1, s2, 2, 0);
    EXPECT_EQ(out[0], s1[0]);
    EXPECT_EQ(out[1] >> 24, 0u);
    // At weight 0 the second row adds nothing, and this first pixel has alpha 0, so both scaled
    // alphas are 0. The colour then comes from the second row, within the step allowed here, while
    // alpha stays 0.
    for (int c = 0; c < 3; ++c) EXPECT_LE(C(s2[1], c) - C(out[1], c), 1) << c;
    // Erase 6 at 64 clears alpha, at 0 keeps it.
    uint32_t e[2] = {0xC0123456u, 0xC0123456u};
    const uint8_t cov[2] = {64, 0};
    KestKernelCatalogFn<KestMaskEraseFn>(Id::maskEraseAlpha6, Role::Plain)(e, cov, 2);
    EXPECT_EQ(e[0], 0x00123456u);
    EXPECT_EQ(e[1], 0xC0123456u);
}

TEST_F(MaskKernels, ClipThresholdsCopyAtUpperAndBlendAtLower)
{
    using Id = KestKernelSlotId;
    // The rows differ in each channel, so a copied pixel can be told from a blended one.
    const uint32_t s1[3] = {0xFF112233u, 0xFF112233u, 0xFF112233u}, s2[3] = {0x00EEDDCCu, 0x00EEDDCCu, 0x00EEDDCCu};
    struct Case {
        Role role;
        uint8_t mask[3];
        uint32_t want0;  // first pixel: s1, or anything else (blended)
        bool copied;
    };
    KestRuleWeightTable t32, t16;
    // Both tables use the same two numbers but different entry forms, and each role must be given
    // the form it reads.
    KestBuildRuleWeightTable(&t32, 200, 190);
    KestBuildRuleWeightTable16(&t16, 200, 190);
    const Case cases[] = {
        {Role::Plain, {180, 20, 180}, s1[0], true},
        {Role::Plain, {20, 20, 20}, 0, false},
        {Role::Mmx, {180, 180, 180}, s1[0], true},
        {Role::Mmx, {20, 20, 20}, 0, false},
        {Role::MmxExt, {180, 180, 180}, s1[0], true},
    };
    for (const Case& c : cases) {
        uint32_t out[3];
        // The plain case puts 180 next to 20 to show that each pixel is tested alone. The MMX
        // cases that copy need 180 in both masks of the first pair.
        KestKernelCatalogFn<KestRuleMixRowsClipFn>(Id::ruleMixRowsClip, c.role)(
            out, s1, s2, c.mask, c.role == Role::Plain ? &t32 : &t16, 3, 180, 20);
        if (c.copied) {
            EXPECT_EQ(out[0], s1[0]) << KestKernelRoleName(c.role);
        } else {
            EXPECT_NE(out[0], s1[0]) << KestKernelRoleName(c.role);
            EXPECT_NE(out[0], s2[0]) << KestKernelRoleName(c.role);
        }
        // The last odd pixel of the MMX role blends even at the upper threshold.
        if (c.role != Role::Plain && c.copied) {
            EXPECT_NE(out[2], s1[2]);
        }
    }
}

TEST_F(MaskKernels, InstalledRolesFollowTheFeatureWord)
{
    using Id = KestKernelSlotId;
    // With both features present a slot takes MmxExt where it has that role, Mmx where that is the
    // best it has, and otherwise stays plain, as the four checks show.
    KestInstallPixelKernels(KEST_CPU_MMX | KEST_CPU_MMX_EXT);
    EXPECT_EQ(KestKernelSlotRole(Id::ruleMixRows), Role::MmxExt);
    EXPECT_EQ(KestKernelSlotRole(Id::ruleWeightTable), Role::Mmx);
    EXPECT_EQ(KestKernelSlotRole(Id::tintRowPremul), Role::Mmx);
    EXPECT_EQ(KestKernelSlotRole(Id::ruleMixRowsAlpha), Role::Plain);
    for (int32_t i = 0; i < kKestKernelSlotCount; ++i) EXPECT_TRUE(KestKernelSlotFilled(Id(i))) << KestKernelSlotName(Id(i));
    // The installed choice outlasts the test, so it is put back to what the suite set up.
    KestInstallPixelKernels(0);
}

}  // namespace
