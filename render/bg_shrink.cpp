// KestShrinkBg: the box-filtered resize of a picture (thumbnails of saves; the enlarged
// half-size backgrounds of the defocus filter).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/bg.h"

// Each result pixel is the average of a box of source pixels, with box edges at x * w0 / cx and y
// * h0 / cy rounded down. Neighbouring boxes share an edge, so every source pixel is counted
// exactly once. On success the caller owns one reference to the new picture; on failure *out is
// left untouched.
HRESULT KestShrinkBg(IKBg* source, const SIZE* size, IKBg** out) {
    if (source == nullptr || size == nullptr || out == nullptr) return E_FAIL;
    int32_t w0 = 0, h0 = 0;
    source->QuerySize(&w0, &h0);
    uint32_t* const* srcRows = static_cast<const IKBg*>(source)->GetRowTable();
    if (w0 < 1 || h0 < 1 || srcRows == nullptr) return E_FAIL;
    const bool alpha = source->GetAlphaChannel();
    ref_ptr<IKBg> result(new KestBg());
    if (FAILED(result->Create(size->cx, size->cy, alpha, false))) return E_FAIL;
    const int64_t cx = size->cx, cy = size->cy;

    // Column ranges once; rows are walked per result row.
    std::vector<int32_t> x0(static_cast<size_t>(cx) + 1);
    // The extra entry at cx equals w0 and closes the last box. Shrinking 5 columns to 2 gives
    // edges 0, 2, 5, so the boxes hold two and three columns.
    for (int64_t x = 0; x <= cx; ++x) x0[static_cast<size_t>(x)] = static_cast<int32_t>(x * w0 / cx);

    uint32_t** dstRows = result->GetRowTable();
    std::vector<uint64_t> sums(static_cast<size_t>(cx) * 4);
    for (int64_t y = 0; y < cy; ++y) {
        const int32_t rowBegin = static_cast<int32_t>(y * h0 / cy);
        const int32_t rowEnd = static_cast<int32_t>((y + 1) * h0 / cy);
        // The sums are reused for every result row and must start from zero each time.
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t sy = rowBegin; sy < rowEnd; ++sy) {
            const uint32_t* row = srcRows[sy];
            for (int64_t x = 0; x < cx; ++x) {
                uint64_t* s = &sums[static_cast<size_t>(x) * 4];
                for (int32_t sx = x0[static_cast<size_t>(x)]; sx < x0[static_cast<size_t>(x) + 1]; ++sx) {
                    const uint32_t p = row[sx];
                    s[0] += p & 0xFFu;
                    s[1] += (p >> 8) & 0xFFu;
                    s[2] += (p >> 16) & 0xFFu;
                    s[3] += p >> 24;
                }
            }
        }
        uint32_t* dst = dstRows[y];
        for (int64_t x = 0; x < cx; ++x) {
            const int64_t count = int64_t{rowEnd - rowBegin} * (x0[static_cast<size_t>(x) + 1] - x0[static_cast<size_t>(x)]);
            // When enlarging, some boxes are empty: 2 columns to 4 gives edges 0, 0, 1, 1, 2. The
            // pixel at the box start is copied instead, which avoids dividing by zero.
            if (count == 0) {
                dst[x] = srcRows[rowBegin][x0[static_cast<size_t>(x)]];
                continue;
            }
            const uint64_t* s = &sums[static_cast<size_t>(x) * 4];
            const uint32_t b = static_cast<uint32_t>(s[0] / count), g = static_cast<uint32_t>(s[1] / count),
                           r = static_cast<uint32_t>(s[2] / count);
            const uint32_t a = alpha ? static_cast<uint32_t>(s[3] / count) : 0u;
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    *out = result.get();
    (*out)->AddRef();
    return S_OK;
}

// A null result means the resize failed.
ref_ptr<IKBg> KestShrinkBg(IKBg* source, const SIZE& size) {
    IKBg* made = nullptr;
    ref_ptr<IKBg> out;
    if (SUCCEEDED(KestShrinkBg(source, &size, &made))) out.attach(made);
    return out;
}
