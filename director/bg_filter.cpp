// The defocus filter. Each output pixel averages the curve's values over the disk
// dx^2 + dy^2 < r^2 around it, clipped to the picture. The sums come from per-row prefix sums
// of the curved channels: each disk row is one span of a source row, so a pixel costs one
// subtraction per disk row and channel, and pictures of every size (narrower than the disk
// included) are handled by the same loop. All sums are unsigned 32-bit.
#include "director/bg_filter.h"

#include <algorithm>
#include <vector>

BgFilter::BgFilter(IKBg* source) : source_(source) {}

BgFilter::~BgFilter() = default;

void BgFilter::Apply(IKBg*) {}

BgFocusOutFilter::BgFocusOutFilter(IKBg* source, int32_t radius) : BgFilter(source), radius_(radius) {}

std::array<int32_t, 256> BgFocusOutFilter::WeightTable() {
    std::array<int32_t, 256> t{};
    for (int32_t v = 0; v < 256; ++v) {
        int32_t value = v * v * v / 1728000 + 21 * v / 20;
        if (v >= 160) value += (v - 160) * (v - 160) / 100;
        t[v] = value;
    }
    return t;
}

void BgFocusOutFilter::Apply(IKBg* out) {
    if (out == nullptr || !source_) return;
    int32_t w = 0;
    int32_t h = 0;
    source_->QuerySize(&w, &h);
    out->Create(w, h, false, false);
    if (w <= 0 || h <= 0 || out->GetBits() == nullptr) return;
    const int32_t r = radius_;
    if (r == 0) {
        out->Blt(source_.get(), 0, 0, 255, nullptr, nullptr, nullptr, KEST_BLT_NORMAL);
        return;
    }
    if (r < 0) return;  // an empty disk: nothing is written

    const std::array<int32_t, 256> t = WeightTable();
    // Half-widths of the disk rows dy = -r..r; -1 where a row holds no offset.
    std::vector<int32_t> half(2 * static_cast<size_t>(r) + 1, -1);
    for (int32_t dy = -r; dy <= r; ++dy) {
        int32_t hw = -1;
        while (static_cast<int64_t>(hw + 1) * (hw + 1) + static_cast<int64_t>(dy) * dy < static_cast<int64_t>(r) * r) ++hw;
        half[dy + r] = hw;
    }

    // prefix[(y * (w + 1) + x) * 3 + c]: the curved channel c summed over columns 0..x-1 of row y.
    const size_t stride = static_cast<size_t>(w) + 1;
    std::vector<uint32_t> prefix(stride * static_cast<size_t>(h) * 3, 0);
    uint32_t* const* src = source_->GetRowTable();
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* p = &prefix[static_cast<size_t>(y) * stride * 3];
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = src[y][x];
            p[3 * (x + 1) + 0] = p[3 * x + 0] + static_cast<uint32_t>(t[(c >> 16) & 0xFF]);
            p[3 * (x + 1) + 1] = p[3 * x + 1] + static_cast<uint32_t>(t[(c >> 8) & 0xFF]);
            p[3 * (x + 1) + 2] = p[3 * x + 2] + static_cast<uint32_t>(t[c & 0xFF]);
        }
    }

    uint32_t* const* dst = out->GetRowTable();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t sr = 0;
            uint32_t sg = 0;
            uint32_t sb = 0;
            uint32_t n = 0;
            for (int32_t dy = -r; dy <= r; ++dy) {
                const int32_t sy = y + dy;
                const int32_t hw = half[dy + r];
                if (hw < 0 || sy < 0 || sy >= h) continue;
                const int32_t x0 = std::max(0, x - hw);
                const int32_t x1 = std::min(w, x + hw + 1);
                if (x1 <= x0) continue;
                const uint32_t* p = &prefix[static_cast<size_t>(sy) * stride * 3];
                sr += p[3 * x1 + 0] - p[3 * x0 + 0];
                sg += p[3 * x1 + 1] - p[3 * x0 + 1];
                sb += p[3 * x1 + 2] - p[3 * x0 + 2];
                n += static_cast<uint32_t>(x1 - x0);
            }
            if (n == 0) continue;
            const uint32_t rr = std::min<uint32_t>(255, sr / n);
            const uint32_t gg = std::min<uint32_t>(255, sg / n);
            const uint32_t bb = std::min<uint32_t>(255, sb / n);
            dst[y][x] = (rr << 16) | (gg << 8) | bb;
        }
    }
}

KestDefocusGeometry KestDefocusGeometryOf(int32_t width, int32_t height) {
    constexpr float kCut = 0.23076921701431274f;
    KestDefocusGeometry g;
    g.marginX = static_cast<int32_t>(static_cast<float>(width) * kCut * 0.5f);
    g.marginY = static_cast<int32_t>(static_cast<float>(height) * kCut * 0.5f);
    g.halfWidth = width / 2;
    g.halfHeight = height / 2;
    return g;
}

ref_ptr<IKBg> KestMakeDefocusedBg(IKBg* picture) {
    if (picture == nullptr) return ref_ptr<IKBg>();
    int32_t w = 0;
    int32_t h = 0;
    picture->QuerySize(&w, &h);
    if (w < 2 || h < 2) return ref_ptr<IKBg>(picture);
    const KestDefocusGeometry g = KestDefocusGeometryOf(w, h);
    ref_ptr<IKBg> half = KestCreateBg();
    if (!half || FAILED(half->Create(g.halfWidth, g.halfHeight, false, false))) return ref_ptr<IKBg>(picture);
    const RECT from{g.marginX, g.marginY, w - g.marginX, h - g.marginY};
    const SIZE size{g.halfWidth, g.halfHeight};
    half->Blt(picture, 0, 0, 255, &from, &size, nullptr, KEST_BLT_NORMAL);
    ref_ptr<IKBg> blurred = KestCreateBg();
    if (!blurred) return ref_ptr<IKBg>(picture);
    BgFocusOutFilter(half.get(), 7).Apply(blurred.get());
    ref_ptr<IKBg> full = KestShrinkBg(blurred.get(), SIZE{w, h});
    return full ? full : ref_ptr<IKBg>(picture);
}
