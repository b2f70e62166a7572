// The box blur: every pixel of a region becomes the average of a box of pixels around it.
// Per-column sums and a running horizontal sum make the cost per pixel independent of the box;
// a ring of held-back rows keeps the pixels that later sums read unblurred.
//
//   KestBoxBlurOpaque(surface, region, KestBlurBox{-5, -5, 5, 5});   // an 11 x 11 box
//
// Four passes: opaque or alpha (premultiplied sums), 16-bit sums for boxes below 256 pixels and
// 32-bit sums below 2^24 pixels. The eight row kernels the passes call through KestPixelKernels
// are declared here with their scalar references.
#pragma once
#include <cstdint>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_types.h"

struct KestPixelKernelCatalog;

// Inclusive offsets: the box of pixel (x, y) covers columns x + left .. x + right and rows
// y + top .. y + bottom.
struct KestBlurBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class KestBlurPass { None, Opaque16, Alpha16, Opaque32, Alpha32 };

// The pass a blur takes; None when it is refused (empty clipped region, an all-zero box, a box
// that after ordering does not hold the pixel itself) or too large (2^24 pixels or more; then
// `tooLarge` is set). `region` is clipped to the surface, `box` ordered.
KestBlurPass KestBoxBlurChoosePass(const KestBlendSurface& surface, KestRect64& region, KestBlurBox& box,
                                   bool alpha, bool* tooLarge = nullptr);

// True when the blur ran or was refused for size; false for an empty clipped region, an all-zero
// box or a box that does not contain the pixel. `outOfMemory` (when given) is set when a buffer
// could not be allocated: what was taken is freed, rows already written back stay blurred.
bool KestBoxBlurRect(const KestBlendSurface& surface, const KestRect64& region, KestBlurBox box, bool alpha,
                     bool* outOfMemory = nullptr);
bool KestBoxBlurOpaque(const KestBlendSurface& surface, const KestRect64& region, KestBlurBox box,
                       bool* outOfMemory = nullptr);
bool KestBoxBlurAlpha(const KestBlendSurface& surface, const KestRect64& region, KestBlurBox box,
                      bool* outOfMemory = nullptr);

// Averages of a sum over n pixels: the 16-bit pass multiplies by the truncated reciprocal
// floor(65536 / n), the 32-bit pass rounds the quotient, the MMX 32-bit slides multiply by
// floor(2^32 / n) (plain below 3 pixels).
uint32_t KestBlurAverage16(uint32_t sum, uint32_t n);
uint32_t KestBlurAverage32(uint32_t sum, uint32_t n);
uint32_t KestBlurAverage32Reciprocal(uint32_t sum, uint32_t n);

// Stores the references of the eight slots in every role they have.
void KestAddBoxBlurKernels(KestPixelKernelCatalog& catalog);
// Adds the fast rows of both levels behind those roles.
void KestAddBoxBlurFastKernels(KestPixelKernelCatalog& catalog);

// The fast rows of one instruction-set level (pixel/box_blur_simd.h), each for every role of its
// slot (the 32-bit slides: the rounded average for the plain role, the reciprocal one for the
// MMX roles). Constant data; all null off x86-64.
struct KestBoxBlurRowSet {
    KestBlurColumn16Fn columnOpaque16 = nullptr;
    KestBlurColumn16Fn columnAlpha16 = nullptr;
    KestBlurColumn32Fn columnOpaque32 = nullptr;
    KestBlurColumn32Fn columnAlpha32 = nullptr;
    KestBlurSlide16Fn slideOpaque16 = nullptr;
    KestBlurSlide16Fn slideAlpha16 = nullptr;
    KestBlurSlide32Fn slideOpaque32 = nullptr;
    KestBlurSlide32Fn slideAlpha32 = nullptr;
    KestBlurSlide32Fn slideOpaque32Reciprocal = nullptr;
    KestBlurSlide32Fn slideAlpha32Reciprocal = nullptr;
};
extern const KestBoxBlurRowSet KestBoxBlurRowsSse2;
extern const KestBoxBlurRowSet KestBoxBlurRowsAvx2;
