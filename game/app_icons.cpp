// The program's icons (see app_icons.h): a lantern-coloured disc with a pale crescent on a
// transparent ground, edges anti-aliased by 4 x 4 subsamples so the 16 x 16 one stays round.
#include "game/app_icons.h"

#include <vector>

#include "platform/icon.h"

namespace {

// Coverage 0..16 of a disc of radius r centred at (cx, cy) over the pixel (x, y).
int32_t DiscCoverage(int32_t x, int32_t y, float cx, float cy, float r) {
    int32_t inside = 0;
    for (int32_t sy = 0; sy < 4; ++sy) {
        for (int32_t sx = 0; sx < 4; ++sx) {
            const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f - cx;
            const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f - cy;
            if (px * px + py * py <= r * r) ++inside;
        }
    }
    return inside;
}

HICON DrawIcon(int32_t size) {
    const float s = static_cast<float>(size);
    std::vector<uint32_t> px(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const int32_t disc = DiscCoverage(x, y, s / 2, s / 2, s * 0.47f);
            // The crescent: the disc's upper-left part that a shifted disc does not cover.
            const int32_t inner = DiscCoverage(x, y, s * 0.44f, s * 0.44f, s * 0.30f);
            const int32_t cut = DiscCoverage(x, y, s * 0.54f, s * 0.38f, s * 0.26f);
            const int32_t moon = inner > cut ? inner - cut : 0;
            const uint32_t alpha = static_cast<uint32_t>(disc * 255 / 16);
            // Deep red-brown disc, pale gold crescent mixed in by its coverage.
            const uint32_t r = static_cast<uint32_t>((0x8C * (16 - moon) + 0xF6 * moon) / 16);
            const uint32_t g = static_cast<uint32_t>((0x2A * (16 - moon) + 0xE0 * moon) / 16);
            const uint32_t b = static_cast<uint32_t>((0x1E * (16 - moon) + 0xA8 * moon) / 16);
            px[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return kp::CreateIconFromPixels(px.data(), size, size);
}

}  // namespace

HICON AvgLoadIcon(int32_t id) {
    static HICON big = nullptr;
    static HICON small = nullptr;
    if (id == AVG_ICON_BIG) {
        if (big == nullptr) big = DrawIcon(32);
        return big;
    }
    if (id == AVG_ICON_SMALL) {
        if (small == nullptr) small = DrawIcon(16);
        return small;
    }
    return nullptr;
}
