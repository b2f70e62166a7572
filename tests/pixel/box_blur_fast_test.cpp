// The fast box-blur rows against their references: column updates over random rows and over every
// (channel byte, alpha) of a pixel; 16-bit slides over random rows and over every sum a window of
// each area can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "differential.h"
#include "pixel/box_blur.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"

namespace {

using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;
using Role = KestKernelRole;

// The sums are 16- or 32-bit words kept in the helper's rows of 32-bit words.
uint16_t* Words(RowSet& r, size_t i) { return reinterpret_cast<uint16_t*>(r[i]); }

struct Levels {
    std::vector<std::pair<KestSimdLevel, const KestBoxBlurRowSet*>> sets;
    Levels()
    {
        if (KestSimdLevel::Sse2 <= KestSimdBest() && KestBoxBlurRowsSse2.columnOpaque16)
            sets.push_back({KestSimdLevel::Sse2, &KestBoxBlurRowsSse2});
        if (KestSimdLevel::Avx2 <= KestSimdBest() && KestBoxBlurRowsAvx2.columnOpaque16)
            sets.push_back({KestSimdLevel::Avx2, &KestBoxBlurRowsAvx2});
    }
};

// ---- Column updates: rows are the sums (4 per pixel), the entering and the leaving pixels. ----

struct ColumnKernel {
    const char* name;
    KestKernelSlotId slot;
    bool wide;  // 32-bit sums
};
const ColumnKernel kColumns[] = {
    {"blurColumnOpaque16", KestKernelSlotId::blurColumnOpaque16, false},
    {"blurColumnAlpha16", KestKernelSlotId::blurColumnAlpha16, false},
    {"blurColumnOpaque32", KestKernelSlotId::blurColumnOpaque32, true},
    {"blurColumnAlpha32", KestKernelSlotId::blurColumnAlpha32, true},
};

RowRun ColumnRun(const ColumnKernel& k, KestBlurColumn16Fn narrow, KestBlurColumn32Fn wide)
{
    return [k, narrow, wide](RowSet& r, const RowCase& c) {
        if (k.wide) wide(r[0], r[1], r[2], c.width);
        else narrow(Words(r, 0), r[1], r[2], c.width);
    };
}

RowRun ColumnReference(const ColumnKernel& k, Role role)
{
    return ColumnRun(k, KestKernelCatalogFn<KestBlurColumn16Fn>(k.slot, role),
                     KestKernelCatalogFn<KestBlurColumn32Fn>(k.slot, role));
}

kest_diff::FastRuns ColumnFasts(const ColumnKernel& k)
{
    kest_diff::FastRuns runs;
    for (const auto& [level, set] : Levels().sets) {
        const KestBlurColumn16Fn narrow = k.slot == KestKernelSlotId::blurColumnOpaque16 ? set->columnOpaque16
                                                                                        : set->columnAlpha16;
        const KestBlurColumn32Fn wide = k.slot == KestKernelSlotId::blurColumnOpaque32 ? set->columnOpaque32
                                                                                      : set->columnAlpha32;
        runs.push_back({KestSimdLevelName(level), ColumnRun(k, narrow, wide)});
    }
    return runs;
}

// A case of `width` pixels with the given rows (sums first), each at its own alignment.
RowCase MakeCase(kest_diff::Rng& rng, int32_t width, std::vector<std::vector<uint32_t>> rows, uint32_t area, int n)
{
    RowCase c;
    c.width = width;
    c.opacity = area;  // the slides' area travels as the case's opacity
    c.rows = std::move(rows);
    for (size_t i = 0; i < c.rows.size(); ++i) c.leads.push_back(int32_t(rng.Below(16)));
    c.tail = n % 2 ? 0 : int32_t(1 + rng.Below(4));
    return c;
}

std::vector<uint32_t> RandomWords(kest_diff::Rng& rng, size_t n)
{
    std::vector<uint32_t> v(n);
    for (uint32_t& w : v) w = rng.Next();
    return v;
}

std::vector<uint32_t> RandomPixels(kest_diff::Rng& rng, int32_t n)
{
    std::vector<uint32_t> v(size_t(n), 0);
    for (uint32_t& p : v) p = kest_diff::RandomPixel(rng);
    return v;
}

class BoxBlurFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the un-premultiply table
};

TEST_F(BoxBlurFast, ColumnUpdatesMatchOnRandomRowsAndOverEveryPixel)
{
    for (const ColumnKernel& k : kColumns)
        for (Role role : {Role::Plain, Role::Mmx, Role::MmxExt}) {
            const std::string name = std::string(k.name) + "/" + KestKernelRoleName(role);
            const RowRun reference = ColumnReference(k, role);
            const kest_diff::FastRuns fasts = ColumnFasts(k);
            kest_diff::Rng rng(46);
            int n = 0;
            for (int32_t width : kest_diff::RowWidths()) {
                const size_t sumWords = size_t(width) * (k.wide ? 4 : 2);
                RowCase c = MakeCase(rng, width,
                                     {RandomWords(rng, sumWords), RandomPixels(rng, width), RandomPixels(rng, width)},
                                     0, n++);
                if (!kest_diff::SameOnCase(name, c, reference, fasts)) break;
            }
            // Every (channel byte, alpha) entering and leaving, the channels in different orders.
            std::vector<uint32_t> every(65536), reversed(65536);
            for (uint32_t i = 0; i < 65536; ++i) {
                const uint32_t u = i & 255, a = i >> 8;
                every[i] = a << 24 | (255 - u) << 16 | (u ^ 0x5A) << 8 | u;
                reversed[65535 - i] = every[i];
            }
            RowCase c = MakeCase(rng, 65536, {RandomWords(rng, 65536 * (k.wide ? 4 : 2)), every, reversed}, 0, 1);
            kest_diff::SameOnCase(name + " (domain)", c, reference, fasts);
        }
}

// ---- 16-bit slides: rows are the output, the running sums (4 words), the entering and the
// leaving records (4 words per pixel). ----

struct SlideKernel {
    const char* name;
    KestKernelSlotId slot;
    bool alpha;
};
const SlideKernel kSlides[] = {
    {"blurSlideOpaque16", KestKernelSlotId::blurSlideOpaque16, false},
    {"blurSlideAlpha16", KestKernelSlotId::blurSlideAlpha16, true},
};

RowRun SlideRun(KestBlurSlide16Fn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], Words(r, 1), Words(r, 2), Words(r, 3), c.opacity, c.width); };
}

// Records that walk the running sums of each channel through `sums` (pixel i averages sums[i]):
// leaving records random, entering ones making up the difference modulo 2^16.
std::vector<std::vector<uint32_t>> SlideRows(kest_diff::Rng& rng, const std::vector<uint16_t>& sums, int32_t width)
{
    std::vector<uint16_t> running(4), entering(size_t(width) * 4), leaving(size_t(width) * 4);
    for (int c = 0; c < 4; ++c) running[size_t(c)] = sums[size_t(c)];
    for (int32_t i = 0; i < width; ++i)
        for (int c = 0; c < 4; ++c) {
            const size_t at = size_t(i) * 4 + size_t(c);
            const uint16_t next = i + 1 < width ? sums[at + 4] : uint16_t(rng.Next());
            leaving[at] = uint16_t(rng.Next());
            entering[at] = uint16_t(next - sums[at] + leaving[at]);
        }
    auto words = [](const std::vector<uint16_t>& w) {
        std::vector<uint32_t> out(w.size() / 2);
        std::memcpy(out.data(), w.data(), w.size() * 2);
        return out;
    };
    return {RandomWords(rng, size_t(width)), words(running), words(entering), words(leaving)};
}

kest_diff::FastRuns SlideFasts(const SlideKernel& k)
{
    kest_diff::FastRuns runs;
    for (const auto& [level, set] : Levels().sets)
        runs.push_back({KestSimdLevelName(level), SlideRun(k.alpha ? set->slideAlpha16 : set->slideOpaque16)});
    return runs;
}

TEST_F(BoxBlurFast, SlidesMatchOnRandomRowsAndOverEverySum)
{
    for (const SlideKernel& k : kSlides)
        for (Role role : {Role::Plain, Role::Mmx, Role::MmxExt, Role::Sse}) {
            const std::string name = std::string(k.name) + "/" + KestKernelRoleName(role);
            const RowRun reference = SlideRun(KestKernelCatalogFn<KestBlurSlide16Fn>(k.slot, role));
            const kest_diff::FastRuns fasts = SlideFasts(k);
            kest_diff::Rng rng(4646);
            int n = 0;
            bool same = true;
            // Random sums a window of the area can hold; the areas 0 (never used: averages 0),
            // 1, 2, 3, 121 and 255 always among them.
            for (int32_t width : kest_diff::RowWidths())
                for (uint32_t area : {0u, 1u, 2u, 3u, 121u, 255u, 4 + rng.Below(250)}) {
                    std::vector<uint16_t> sums(size_t(width + 1) * 4);
                    for (uint16_t& s : sums) s = uint16_t(rng.Below(area * 255 + 1));
                    RowCase c = MakeCase(rng, width, SlideRows(rng, sums, width), area, n++);
                    if (same) same = kest_diff::SameOnCase(name, c, reference, fasts);
                }
            // Every sum 0..255 n of every area n, each channel through them in its own order.
            for (uint32_t area = 1; area < 256 && same; ++area) {
                const int32_t width = int32_t(area * 255 + 1);
                std::vector<uint16_t> sums(size_t(width + 1) * 4);
                for (int32_t i = 0; i < width; ++i) {
                    const uint32_t top = area * 255, v = uint32_t(i);
                    const uint32_t order[4] = {v, top - v, (v * 7) % (top + 1), (v * 13 + area) % (top + 1)};
                    for (int ch = 0; ch < 4; ++ch) sums[size_t(i) * 4 + size_t(ch)] = uint16_t(order[ch]);
                }
                RowCase c = MakeCase(rng, width, SlideRows(rng, sums, width), area, n++);
                same = kest_diff::SameOnCase(name + " (domain)", c, reference, fasts);
            }
        }
}

}  // namespace
