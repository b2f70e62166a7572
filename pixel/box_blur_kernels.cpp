// Scalar references of the eight box-blur row kernels. Column records hold four sums (blue,
// green, red, alpha); the alpha kernels sum colours premultiplied by w = a + 1 from 128 up
// (255 counts as 256), w = a below, and plain alpha.
//
// Every role of the 16-bit slots and of the column updates gives the plain results; the MMX and
// MMX-extension roles of the 32-bit slides average with the 32-bit reciprocal.
#include "pixel/box_blur.h"

#include <initializer_list>

#include "pixel/composite_tables.h"
#include "pixel/kernel_table.h"

// A window never holds 0 pixels in a pass; 0 answers 0 rather than dividing by it.
uint32_t KestBlurAverage16(uint32_t sum, uint32_t n)
{
    return n ? uint32_t(((uint64_t(sum) + n / 2) * (65536 / n)) >> 16) : 0;
}

uint32_t KestBlurAverage32(uint32_t sum, uint32_t n) { return n ? uint32_t((uint64_t(sum) + n / 2) / n) : 0; }

uint32_t KestBlurAverage32Reciprocal(uint32_t sum, uint32_t n)
{
    if (n < 3) return KestBlurAverage32(sum, n);
    return uint32_t(((uint64_t(sum) + n / 2) * ((uint64_t(1) << 32) / n)) >> 32);
}

namespace {

template <bool Alpha>
inline void Channels(uint32_t p, uint32_t out[4])
{
    const uint32_t a = p >> 24;
    const uint32_t w = Alpha ? (a >= 128 ? a + 1 : a) : 256;
    for (int c = 0; c < 3; ++c) out[c] = Alpha ? (((p >> (8 * c)) & 0xFF) * w) >> 8 : (p >> (8 * c)) & 0xFF;
    out[3] = a;
}

template <class Sum, bool Alpha>
void ColumnUpdate(Sum* sums, const uint32_t* entering, const uint32_t* leaving, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t in[4], out[4];
        Channels<Alpha>(entering[i], in);
        Channels<Alpha>(leaving[i], out);
        for (int c = 0; c < 4; ++c) sums[4 * i + c] = Sum(sums[4 * i + c] + in[c] - out[c]);
    }
}

template <class Sum, bool Alpha, uint32_t (*Average)(uint32_t, uint32_t)>
void Slide(uint32_t* dst, Sum* running, const Sum* entering, const Sum* leaving, uint32_t area, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t avg[4];
        for (int c = 0; c < 4; ++c) avg[c] = Average(running[c], area);
        if (Alpha)
            for (int c = 0; c < 3; ++c) avg[c] = KestUnpremultiplyTable[avg[3] * 256 + avg[c]];
        dst[i] = avg[3] << 24 | avg[2] << 16 | avg[1] << 8 | avg[0];
        for (int c = 0; c < 4; ++c) running[c] = Sum(running[c] + entering[4 * i + c] - leaving[4 * i + c]);
    }
}

// The fast rows of a level behind every role their slots have.
void AddFast(KestPixelKernelCatalog& c, const KestBoxBlurRowSet& set, KestSimdLevel level)
{
    if (!set.columnOpaque16) return;
    for (KestKernelRole role : {KestKernelRole::Plain, KestKernelRole::Mmx, KestKernelRole::MmxExt}) {
        c.blurColumnOpaque16.AddFast(role, level, set.columnOpaque16);
        c.blurColumnAlpha16.AddFast(role, level, set.columnAlpha16);
        c.blurColumnOpaque32.AddFast(role, level, set.columnOpaque32);
        c.blurColumnAlpha32.AddFast(role, level, set.columnAlpha32);
    }
    for (KestKernelRole role :
         {KestKernelRole::Plain, KestKernelRole::Mmx, KestKernelRole::MmxExt, KestKernelRole::Sse}) {
        c.blurSlideOpaque16.AddFast(role, level, set.slideOpaque16);
        c.blurSlideAlpha16.AddFast(role, level, set.slideAlpha16);
    }
    c.blurSlideOpaque32.AddFast(KestKernelRole::Plain, level, set.slideOpaque32);
    c.blurSlideAlpha32.AddFast(KestKernelRole::Plain, level, set.slideAlpha32);
    for (KestKernelRole role : {KestKernelRole::Mmx, KestKernelRole::MmxExt}) {
        c.blurSlideOpaque32.AddFast(role, level, set.slideOpaque32Reciprocal);
        c.blurSlideAlpha32.AddFast(role, level, set.slideAlpha32Reciprocal);
    }
}

template <class Impls, class Fn>
void AllRoles(Impls& slot, Fn plain, Fn mmx)
{
    slot.plain = plain;
    slot.mmx = slot.mmxExt = mmx;
}

}  // namespace

void KestAddBoxBlurKernels(KestPixelKernelCatalog& c)
{
    AllRoles(c.blurColumnOpaque16, &ColumnUpdate<uint16_t, false>, &ColumnUpdate<uint16_t, false>);
    AllRoles(c.blurColumnAlpha16, &ColumnUpdate<uint16_t, true>, &ColumnUpdate<uint16_t, true>);
    AllRoles(c.blurColumnOpaque32, &ColumnUpdate<uint32_t, false>, &ColumnUpdate<uint32_t, false>);
    AllRoles(c.blurColumnAlpha32, &ColumnUpdate<uint32_t, true>, &ColumnUpdate<uint32_t, true>);
    const KestBlurSlide16Fn opaque16 = &Slide<uint16_t, false, KestBlurAverage16>;
    const KestBlurSlide16Fn alpha16 = &Slide<uint16_t, true, KestBlurAverage16>;
    AllRoles(c.blurSlideOpaque16, opaque16, opaque16);
    AllRoles(c.blurSlideAlpha16, alpha16, alpha16);
    c.blurSlideOpaque16.sse = opaque16;
    c.blurSlideAlpha16.sse = alpha16;
    AllRoles(c.blurSlideOpaque32, KestBlurSlide32Fn(&Slide<uint32_t, false, KestBlurAverage32>),
             KestBlurSlide32Fn(&Slide<uint32_t, false, KestBlurAverage32Reciprocal>));
    AllRoles(c.blurSlideAlpha32, KestBlurSlide32Fn(&Slide<uint32_t, true, KestBlurAverage32>),
             KestBlurSlide32Fn(&Slide<uint32_t, true, KestBlurAverage32Reciprocal>));
}

void KestAddBoxBlurFastKernels(KestPixelKernelCatalog& c)
{
    AddFast(c, KestBoxBlurRowsSse2, KestSimdLevel::Sse2);
    AddFast(c, KestBoxBlurRowsAvx2, KestSimdLevel::Avx2);
}
