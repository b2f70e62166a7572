// The demo's parts pictures (see demo_parts.h).
#include "tools/common/demo_parts.h"

#include <cstdint>
#include <optional>

#include "core/interface_mng.h"
#include "tools/common/demo_picture.h"

namespace {

// Segments a to g of each digit, as bits 0 to 6 (a top, b top right, c bottom right,
// d bottom, e bottom left, f top left, g middle).
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A strip of ten w x h digit cells in the colour, on a transparent ground.
KestDemoPicture DigitStrip(int32_t w, int32_t h, uint32_t colour) {
    KestDemoPicture strip(10 * w, h, 0x00000000);
    strip.Cells(10, {});
    const int32_t t = h >= 16 ? 2 : 1;  // stroke
    const int32_t l = 1, r = w - 1, top = 1, bottom = h - 1, mid = h / 2;
    for (int32_t d = 0; d < 10; ++d) {
        const int32_t x = d * w;
        const uint8_t s = kSegments[d];
        if (s & 0x01) strip.Fill(x + l, top, x + r, top + t, colour);
        if (s & 0x02) strip.Fill(x + r - t, top, x + r, mid + 1, colour);
        if (s & 0x04) strip.Fill(x + r - t, mid, x + r, bottom, colour);
        if (s & 0x08) strip.Fill(x + l, bottom - t, x + r, bottom, colour);
        if (s & 0x10) strip.Fill(x + l, mid, x + l + t, bottom, colour);
        if (s & 0x20) strip.Fill(x + l, top, x + l + t, mid + 1, colour);
        if (s & 0x40) strip.Fill(x + l, mid - t / 2, x + r, mid - t / 2 + t, colour);
        // A plain seven-segment zero is a closed rectangle, which reads as a font's
        // missing-glyph box: the zero gets a slash from its bottom left to its top right.
        if (d == 0) {
            const int32_t x0 = l + t, x1 = r - t - 1, y0 = top + t, y1 = bottom - t - 1;
            for (int32_t y = y0; y <= y1 && y1 > y0; ++y) {
                const int32_t sx = x0 + (x1 - x0) * (y1 - y) / (y1 - y0);
                strip.Fill(x + sx, y, x + sx + 1, y + 1, colour);
            }
        }
    }
    return strip;
}

}  // namespace

bool KestDemoMakePartsPictures(std::vector<KestDemoFile>& out, std::string& error) {
    // The descriptions need an interface manager (see KestDemoMakeMinigamePictures).
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    // A list's select frame: borders of 8 to stretch from ("%zoom"), the content area inset by
    // 4 ("%select"), the centre clear.
    KestDemoPicture frame(64, 48, 0x00000000);
    frame.Fill(0, 0, 64, 48, 0xFFE0C060);
    frame.Fill(4, 4, 60, 44, 0x60FFF0C0);
    frame.Fill(8, 8, 56, 40, 0x00000000);
    frame.Add({"%zoom", 0, 8, 8, 56, 40});
    frame.Add({"%select", 0, 4, 4, 60, 44});
    const std::vector<std::pair<std::string, KestDemoPicture>> pictures = {
        {"parts/frame/select.pgx", frame},
        {"parts/frame/his_gray.pgx", KestDemoPicture(800, 600, 0xB0202028)},
        {"parts/save/dig_s.pgx", DigitStrip(kDemoDigitSmall[0], kDemoDigitSmall[1], 0xFFF0F0F0)},
        {"parts/save/dig_l.pgx", DigitStrip(kDemoDigitLarge[0], kDemoDigitLarge[1], 0xFFFFE080)},
        {"parts/memory/digit.pgx", DigitStrip(kDemoDigitMemory[0], kDemoDigitMemory[1], 0xFFA0E0FF)},
    };
    return KestDemoEncodePictures(pictures, out, error);
}
