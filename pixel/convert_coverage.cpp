// The 65-level coverage kernels (one byte per pixel, 0..64, 64 full): scaling from 8-bit
// coverage, scaled accumulation and the soft blur built on it.
#include <algorithm>
#include <cstring>

#include "pixel/convert_kernels.h"

namespace {

// floor(scale * v / 262144), at most 64; 64-bit so that no scale overflows.
inline uint32_t Scaled(uint32_t scale, uint32_t v) { return uint32_t(std::min<uint64_t>(64, uint64_t(scale) * v >> 18)); }

// The distance estimate of offset (x, y) of the blur.
int32_t BlurDistance(int32_t x, int32_t y)
{
    const int32_t ax = x < 0 ? -x : x;
    const int32_t ay = y < 0 ? -y : y;
    const int32_t lo = std::min(ax, ay);
    const int32_t hi = std::max(ax, ay);
    const int32_t lo2 = lo + lo / 2;
    return lo2 / 64 + hi + lo2 / 4 - hi / 128 - hi / 32;
}

}  // namespace

void KestCoverage8To65(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t scale)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(Scaled(scale, src[i]));
}

void KestCoverage65AddScaled(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t scale)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(std::min<uint32_t>(64, dst[i] + Scaled(scale, src[i])));
}

void KestCoverage65Blur(uint8_t* dst, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight, const uint8_t* src,
                        int32_t srcPitch, int32_t srcWidth, int32_t srcHeight, int32_t radius, int32_t level)
{
    // Every contribution lands at (x + radius, k + y + radius) for a source row k and an offset
    // within the radius: the destination must hold the source plus the radius on every side,
    // or rows would be written outside it.
    if (dstWidth < 0 || dstHeight < 0 || dstPitch < dstWidth || srcWidth < 0 || srcHeight < 0 || srcPitch < srcWidth)
        return;
    const int64_t margin = 2 * int64_t(std::max(radius, 0));
    if (int64_t(dstWidth) < srcWidth + margin || int64_t(dstHeight) < srcHeight + margin) return;

    std::memset(dst, 0, size_t(dstHeight) * size_t(dstPitch));
    if (radius < 0) return;

    int64_t weightSum = 0;
    for (int32_t y = -radius; y <= radius; ++y)
        for (int32_t x = -radius; x <= radius; ++x) {
            const int32_t d = BlurDistance(x, y);
            if (d <= radius) weightSum += radius - d + 1;
        }
    const int64_t n = 262144 / weightSum;
    const KestCoverageScaleFn add = KestPixelKernels.coverage65AddScaled.fn;
    if (!add) return;
    for (int32_t y = -radius; y <= radius; ++y)
        for (int32_t x = -radius; x <= radius; ++x) {
            const int32_t d = BlurDistance(x, y);
            if (d > radius) continue;
            // A negative level adds nothing; the product is taken in 64 bits.
            const int64_t product = n * (radius - d + 1) * int64_t(level);
            const uint32_t scale = product <= 0 ? 0 : uint32_t(std::min<int64_t>(product / 256, UINT32_MAX));
            for (int32_t k = 0; k < srcHeight; ++k)
                add(dst + size_t(k + y + radius) * size_t(dstPitch) + size_t(x + radius),
                    src + size_t(k) * size_t(srcPitch), srcWidth, scale);
        }
}
