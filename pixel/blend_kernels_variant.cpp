// Scalar references of the two-pixel (MMX) variants of the blend-mode row kernels. They compute
// exactly what the variants compute, which differs from the plain kernels only here:
//
// (1) the alpha byte of a flag-clear result is computed like a fourth colour with the mode's
//     formula (modes 0 and 2 lerp it by the same weight, mode 6 multiplies, mode 10 screens);
// (2) modes 2, 11 and 12 take the row in pairs from the first destination pixel on an 8-byte
//     boundary (a first pixel off it is handled alone), mode 3 from the first pixel; a pair
//     whose two source alphas are 255 is copied, one whose alphas are 0 (modes 2, 3) or whose
//     pixels are 0 (modes 11, 12) is left; in mode 2 a lone pixel of alpha 255 is copied too;
//     every other pixel, those of mixed pairs included, goes through the formula;
// (3) mode 2 below 255 leaves pairs whose alphas are 0, and weighs a lone pixel by the upper 32
//     bits of the 64-bit product of the whole source pixel and the opacity;
// (4) the mode-3 alpha is 255 - (((255 - sA)(255 - dA)) >> 8);
// (5) modes 11 and 12 compute min(255, dB - ((dB sA) >> 8) + sB) per byte;
// (6) as (5) after scaling the four source bytes by o + (o >> 7).
//
// Every lerp of a variant is byte by byte (no borrow from blue into red). Slots whose variant
// gives the plain pixels get the plain kernel as their reference.
#include <cstdint>
#include <initializer_list>

#include "pixel/blend_kernels.h"
#include "pixel/blend_pixel.h"
#include "pixel/kernel_table.h"

namespace {

using namespace kest_blend;

// Walks a row in pairs, starting at the first pixel on an 8-byte boundary when Aligned, else at
// the first pixel; pixels outside a pair go to lone(d, s).
template <bool Aligned, class Pair, class Lone>
void Paired(uint32_t* dst, const uint32_t* src, int32_t count, Pair pair, Lone lone)
{
    if (count <= 0) return;
    int32_t i = 0;
    if (Aligned && (reinterpret_cast<uintptr_t>(dst) & 7) != 0) dst[0] = lone(dst[0], src[0]), i = 1;
    for (; i + 1 < count; i += 2) pair(dst + i, src + i);
    if (i < count) dst[i] = lone(dst[i], src[i]);
}

// The pair rule of (2): both opaque copies, both `empty` leaves, else the formula per pixel.
template <class Empty, class Formula>
void PairRule(uint32_t* d, const uint32_t* s, Empty empty, Formula f)
{
    if (AlphaOf(s[0]) == 255 && AlphaOf(s[1]) == 255) {
        d[0] = s[0], d[1] = s[1];
    } else if (!(empty(s[0]) && empty(s[1]))) {
        d[0] = f(d[0], s[0]), d[1] = f(d[1], s[1]);
    }
}

bool AlphaZero(uint32_t s) { return AlphaOf(s) == 0; }
bool AllZero(uint32_t s) { return s == 0; }

void Mode0FadeClear(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    for (int32_t i = 0; i < count; ++i) dst[i] = VariantLerp(dst[i], src[i], o);
}

void Mode2FullClear(uint32_t* dst, const uint32_t* src, int32_t count)
{
    const auto f = [](uint32_t d, uint32_t s) { return VariantLerp(d, s, AlphaOf(s)); };
    Paired<true>(
        dst, src, count, [&](uint32_t* d, const uint32_t* s) { PairRule(d, s, AlphaZero, f); },
        [&](uint32_t d, uint32_t s) { return AlphaOf(s) == 255 ? s : f(d, s); });
}

void Mode2FadeClear(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    const auto pair = [o](uint32_t* d, const uint32_t* s) {
        if (AlphaZero(s[0]) && AlphaZero(s[1])) return;
        for (int k = 0; k < 2; ++k) d[k] = VariantLerp(d[k], s[k], (o * AlphaOf(s[k])) >> 8);
    };
    // Alone, the weight comes from the whole pixel: one above (o sA) >> 8 when the colour bytes
    // carry into the alpha byte of the product.
    const auto lone = [o](uint32_t d, uint32_t s) { return VariantLerp(d, s, uint32_t((uint64_t(s) * o) >> 32)); };
    Paired<true>(dst, src, count, pair, lone);
}

void Mode3Full(uint32_t* dst, const uint32_t* src, int32_t count)
{
    Paired<false>(
        dst, src, count, [](uint32_t* d, const uint32_t* s) { PairRule(d, s, AlphaZero, VariantAlphaComposite); },
        VariantAlphaComposite);
}

template <bool Fade>
void Mode6Clear(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = Fade ? KestInverseScaleBytes(src[i], opacity & 0xFF) : src[i];
        dst[i] = PerByte<true>(dst[i], s, Multiply);
    }
}

template <bool Fade>
void Mode10Clear(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = Fade ? KestScaleBytes(src[i], opacity & 0xFF) : src[i];
        dst[i] = PerByte<true>(dst[i], s, Screen);
    }
}

// The opacity-less shape of a kernel written with an opacity argument.
template <void (*K)(uint32_t*, const uint32_t*, int32_t, uint32_t)>
void WithoutOpacity(uint32_t* dst, const uint32_t* src, int32_t count)
{
    K(dst, src, count, 255);
}

// Modes 11 (flag clear) and 12 at 255: the same variant.
void PremulOverFull(uint32_t* dst, const uint32_t* src, int32_t count)
{
    Paired<true>(
        dst, src, count,
        [](uint32_t* d, const uint32_t* s) { PairRule(d, s, AllZero, VariantPremulOver<false>); },
        VariantPremulOver<false>);
}

void Mode11FullSet(uint32_t* dst, const uint32_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = VariantPremulOver<true>(dst[i], src[i]);
}

void Mode11FadeClear(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = VariantPremulOverOpacity<false>(dst[i], src[i], opacity & 0xFF);
}

template <class Fn>
void Both(KestKernelImpls<Fn>& slot, Fn fn)
{
    slot.mmx = fn;
    slot.mmxExt = fn;
}

}  // namespace

void KestAddBlendRowVariants(KestPixelKernelCatalog& c)
{
    Both<KestBlendRowOpacityFn>(c.blend0FadeClear, &Mode0FadeClear);
    Both<KestBlendRowFn>(c.blend2FullClear, &Mode2FullClear);
    Both(c.blend2FullSet, c.blend2FullSet.plain);
    Both<KestBlendRowOpacityFn>(c.blend2FadeClear, &Mode2FadeClear);
    Both<KestBlendRowFn>(c.blend3Full, &Mode3Full);
    Both<KestBlendRowFn>(c.blend11FullClear, &PremulOverFull);
    Both<KestBlendRowFn>(c.blend11FullSet, &Mode11FullSet);
    Both<KestBlendRowOpacityFn>(c.blend11FadeClear, &Mode11FadeClear);
    Both<KestBlendRowFn>(c.blend12Full, &PremulOverFull);
    // Same pixels as the plain kernels.
    for (auto* s : {&c.blend4FullClear, &c.blend4FullSet, &c.blend5FullClear, &c.blend5FullSet, &c.blend6FullSet,
                    &c.blend8FullClear, &c.blend8FullSet, &c.blend9FullClear, &c.blend9FullSet, &c.blend10FullSet})
        s->mmx = s->plain;
    for (auto* s : {&c.blend4FadeClear, &c.blend4FadeSet, &c.blend5FadeClear, &c.blend5FadeSet, &c.blend6FadeSet,
                    &c.blend10FadeSet})
        s->mmx = s->plain;
    c.blend6FullClear.mmx = &WithoutOpacity<&Mode6Clear<false>>;
    c.blend6FadeClear.mmx = &Mode6Clear<true>;
    c.blend10FullClear.mmx = &WithoutOpacity<&Mode10Clear<false>>;
    c.blend10FadeClear.mmx = &Mode10Clear<true>;
}
