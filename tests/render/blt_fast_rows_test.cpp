// Whole surface operations drawn with the fast rows and with the references give the same
// pictures: clipped and offset blits, scaled blits (which stay on the reference walk), blits of
// a surface onto itself, fills and FillAlpha.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bg_fixture.h"
#include "pixel/blit_rows.h"
#include "pixel/simd.h"
#include "render/bg.h"

namespace {

using kest_bg_test::MakeBg;

constexpr int32_t kW = 37, kH = 11;

// Varied pixels with alpha 0, 255 and in between.
void Paint(IKBg* bg, uint32_t seed)
{
    uint32_t state = seed;
    for (int32_t y = 0; y < bg->GetSize()->cy; ++y)
        for (int32_t x = 0; x < bg->GetSize()->cx; ++x) {
            state = state * 214013u + 2531011u;
            uint32_t p = state ^ (state >> 13) * 0x9E3779B1u;
            const uint32_t kind = (state >> 28) % 3;
            if (kind == 0) p &= 0x00FFFFFFu;
            if (kind == 1) p |= 0xFF000000u;
            bg->GetRowTable()[y][x] = p;
        }
}

std::vector<uint32_t> Pixels(IKBg* bg)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < bg->GetSize()->cy; ++y)
        out.insert(out.end(), bg->GetRowTable()[y], bg->GetRowTable()[y] + bg->GetSize()->cx);
    return out;
}

struct Case {
    const char* name;
    bool dstAlpha, srcAlpha;
    int32_t opacity, type;
    int32_t x, y;
    bool self;         // the source is the destination itself
    bool scaled;       // destination size 2/3 of the source rect's
    bool fill;         // FillArea with the rect below instead of a blit
    bool mask;         // FillAlpha with the source as mask
    RECT rect;         // source rect (blits, masks) or fill rect
};

// Draws the case on fresh surfaces with the rows `level` installs and returns the destination.
std::vector<uint32_t> Draw(const Case& c, KestSimdLevel level)
{
    KestInstallBlitRows(level);
    auto dst = MakeBg(kW, kH, c.dstAlpha);
    auto src = MakeBg(kW, kH, c.srcAlpha);
    Paint(dst.get(), 7);
    Paint(src.get(), 11);
    IKBg* from = c.self ? dst.get() : src.get();
    const SIZE half{(c.rect.right - c.rect.left) * 2 / 3, (c.rect.bottom - c.rect.top) * 2 / 3};
    if (c.fill)
        dst->FillArea(0x40C080A0u, c.opacity, &c.rect, nullptr, c.type);
    else if (c.mask)
        dst->FillAlpha(from, c.x, c.y, 0x2080F0u, c.opacity, &c.rect, nullptr, nullptr);
    else
        dst->Blt(from, c.x, c.y, c.opacity, &c.rect, c.scaled ? &half : nullptr, nullptr, c.type);
    return Pixels(dst.get());
}

TEST(BltFastRows, SurfacesMatchTheReference)
{
    const RECT all{0, 0, kW, kH}, part{3, 2, 30, 9}, band{0, 2, kW, 9};
    const Case cases[] = {
        {"alpha over", true, true, 255, 0, 5, 1, false, false, false, false, all},
        {"alpha over fade, clipped", true, true, 140, 1, -4, 3, false, false, false, false, part},
        {"opaque over", true, false, 255, 0, 2, -1, false, false, false, false, part},
        {"opaque over fade", true, false, 77, 0, 1, 1, false, false, false, false, all},
        {"opaque copy", false, false, 255, 0, 3, 2, false, false, false, false, part},
        {"opaque fade", false, false, 200, 0, -2, 0, false, false, false, false, all},
        {"alpha", false, true, 255, 0, 0, 0, false, false, false, false, all},
        {"alpha fade", false, true, 128, 0, 4, 4, false, false, false, false, part},
        // Whole rows that follow each other on both sides go to the row as one span: all rows,
        // and a band of them moved down.
        {"alpha over, whole rows", true, true, 255, 0, 0, 0, false, false, false, false, all},
        {"alpha over fade, a band of whole rows", true, true, 140, 1, 0, 3, false, false, false, false, band},
        {"opaque copy, a band of whole rows", false, false, 255, 0, 0, 1, false, false, false, false, band},
        {"alpha fade, whole rows", false, true, 128, 0, 0, 0, false, false, false, false, all},
        {"scaled alpha over", true, true, 255, 0, 1, 1, false, true, false, false, part},
        {"scaled opaque fade", false, false, 99, 0, 0, 0, false, true, false, false, all},
        // A surface onto itself: to the right within its rows (the rows overlap ahead of the
        // walk), to the left, and down.
        {"self copy right", false, false, 255, 0, 3, 0, true, false, false, false, all},
        {"self copy left", false, false, 255, 0, -3, 0, true, false, false, false, all},
        {"self alpha over right", true, true, 255, 0, 5, 0, true, false, false, false, all},
        {"self opaque fade down", false, false, 180, 0, 0, 1, true, false, false, false, all},
        {"self alpha over up", true, true, 255, 0, 0, -1, true, false, false, false, all},
        {"fill store", false, false, 255, 0, 0, 0, false, false, true, false, part},
        {"fill blend", false, false, 93, 0, 0, 0, false, false, true, false, part},
        {"fill add", false, false, 211, 1, 0, 0, false, false, true, false, all},
        {"fill over", true, false, 255, 0, 0, 0, false, false, true, false, part},
        {"fill over fade", true, false, 64, 0, 0, 0, false, false, true, false, all},
        {"fill alpha", false, true, 255, 0, 2, 1, false, false, false, true, part},
        {"fill alpha fade", true, true, 150, 0, -1, 0, false, false, false, true, all},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> reference = Draw(c, KestSimdLevel::Scalar);
        for (KestSimdLevel level : {KestSimdLevel::Sse2, KestSimdLevel::Avx2, KestSimdLevel::Avx512}) {
            if (level > KestSimdBest()) continue;
            EXPECT_EQ(Draw(c, level), reference) << c.name << " " << KestSimdLevelName(level);
        }
    }
    KestInstallBlitRows(KestSimdSetting());
}

}  // namespace
