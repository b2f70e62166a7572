// The fast box-blur rows against their references: column updates over random rows and over every
// (channel byte, alpha) of a pixel; slides over random rows of the sums a window can hold, and the
// 16-bit ones over every such sum of every area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "differential.h"
#include "sweep.h"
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

// ---- Slides: rows are the output, the running sums (4 words), the entering and the leaving
// records (4 words per pixel); 16- or 32-bit words. ----

struct SlideKernel {
    const char* name;
    KestKernelSlotId slot;
    bool alpha, wide;
};
const SlideKernel kSlides[] = {
    {"blurSlideOpaque16", KestKernelSlotId::blurSlideOpaque16, false, false},
    {"blurSlideAlpha16", KestKernelSlotId::blurSlideAlpha16, true, false},
    {"blurSlideOpaque32", KestKernelSlotId::blurSlideOpaque32, false, true},
    {"blurSlideAlpha32", KestKernelSlotId::blurSlideAlpha32, true, true},
};

RowRun SlideRun(KestBlurSlide16Fn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], Words(r, 1), Words(r, 2), Words(r, 3), c.opacity, c.width); };
}
RowRun SlideRun(KestBlurSlide32Fn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], r[2], r[3], c.opacity, c.width); };
}

// Records that walk the running sums of each channel through `sums` (pixel i averages sums[i]):
// leaving records random, entering ones making up the difference modulo the word.
template <class Sum>
std::vector<std::vector<uint32_t>> SlideRows(kest_diff::Rng& rng, const std::vector<uint32_t>& sums, int32_t width)
{
    std::vector<Sum> running(4), entering(size_t(width) * 4), leaving(size_t(width) * 4);
    for (int c = 0; c < 4; ++c) running[size_t(c)] = Sum(sums[size_t(c)]);
    for (int32_t i = 0; i < width; ++i)
        for (int c = 0; c < 4; ++c) {
            const size_t at = size_t(i) * 4 + size_t(c);
            const Sum next = i + 1 < width ? Sum(sums[at + 4]) : Sum(rng.Next());
            leaving[at] = Sum(rng.Next());
            entering[at] = Sum(next - Sum(sums[at]) + leaving[at]);
        }
    auto words = [](const std::vector<Sum>& w) {
        std::vector<uint32_t> out(w.size() * sizeof(Sum) / 4);
        if (!w.empty()) std::memcpy(out.data(), w.data(), w.size() * sizeof(Sum));
        return out;
    };
    return {RandomWords(rng, size_t(width)), words(running), words(entering), words(leaving)};
}

std::vector<std::vector<uint32_t>> SlideRows(const SlideKernel& k, kest_diff::Rng& rng,
                                             const std::vector<uint32_t>& sums, int32_t width)
{
    return k.wide ? SlideRows<uint32_t>(rng, sums, width) : SlideRows<uint16_t>(rng, sums, width);
}

RowRun SlideReference(const SlideKernel& k, Role role)
{
    if (k.wide) return SlideRun(KestKernelCatalogFn<KestBlurSlide32Fn>(k.slot, role));
    return SlideRun(KestKernelCatalogFn<KestBlurSlide16Fn>(k.slot, role));
}

kest_diff::FastRuns SlideFasts(const SlideKernel& k, Role role)
{
    kest_diff::FastRuns runs;
    const bool reciprocal = role == Role::Mmx || role == Role::MmxExt;
    for (const auto& [level, set] : Levels().sets) {
        RowRun run;
        if (!k.wide) run = SlideRun(k.alpha ? set->slideAlpha16 : set->slideOpaque16);
        else if (reciprocal) run = SlideRun(k.alpha ? set->slideAlpha32Reciprocal : set->slideOpaque32Reciprocal);
        else run = SlideRun(k.alpha ? set->slideAlpha32 : set->slideOpaque32);
        runs.push_back({KestSimdLevelName(level), run});
    }
    return runs;
}

// A sum a window of `area` pixels can hold: uniform, or next to where (sum + area/2) / area
// turns to the next integer.
uint32_t WindowSum(kest_diff::Rng& rng, uint32_t area)
{
    const uint64_t top = uint64_t(area) * 255;
    if (area == 0 || rng.Below(2)) return uint32_t(uint64_t(rng.Next()) * (top + 1) >> 32);
    const int64_t edge = int64_t(1 + rng.Below(255)) * area - area / 2 + int64_t(rng.Below(3)) - 1;
    return uint32_t(std::clamp<int64_t>(edge, 0, int64_t(top)));
}

TEST_F(BoxBlurFast, SlidesMatchOnRandomRowsAndOverEverySum)
{
    for (const SlideKernel& k : kSlides)
        for (Role role : {Role::Plain, Role::Mmx, Role::MmxExt, Role::Sse}) {
            if (k.wide && role == Role::Sse) continue;  // the 32-bit slides have no SSE role
            const std::string name = std::string(k.name) + "/" + KestKernelRoleName(role);
            const RowRun reference = SlideReference(k, role);
            const kest_diff::FastRuns fasts = SlideFasts(k, role);
            kest_diff::Rng rng(4646);
            int n = 0;
            bool same = true;
            // Random sums a window of the area can hold; the areas 0 (never used: averages 0),
            // 1, 2, 3 and the largest of the pass always among them.
            const uint32_t largest = k.wide ? (1u << 24) - 1 : 255;
            for (int32_t width : kest_diff::RowWidths())
                for (uint32_t area : {0u, 1u, 2u, 3u, k.wide ? 256u : 121u, largest,
                                      k.wide ? 256 + rng.Below(largest - 256) : 4 + rng.Below(250)}) {
                    std::vector<uint32_t> sums(size_t(width + 1) * 4);
                    for (uint32_t& s : sums) s = WindowSum(rng, area);
                    RowCase c = MakeCase(rng, width, SlideRows(k, rng, sums, width), area, n++);
                    if (same) same = kest_diff::SameOnCase(name, c, reference, fasts);
                }
            // 16-bit: every sum 0..255 n of every area n (areas stepped as sweep.h says), each
            // channel through them in its own order.
            for (uint32_t area : kest_sweep::Steps(256, 4647)) {
                if (!same || k.wide) break;
                if (area == 0) continue;
                const int32_t width = int32_t(area * 255 + 1);
                std::vector<uint32_t> sums(size_t(width + 1) * 4);
                for (int32_t i = 0; i < width; ++i) {
                    const uint32_t top = area * 255, v = uint32_t(i);
                    const uint32_t order[4] = {v, top - v, (v * 7) % (top + 1), (v * 13 + area) % (top + 1)};
                    for (int ch = 0; ch < 4; ++ch) sums[size_t(i) * 4 + size_t(ch)] = order[ch];
                }
                RowCase c = MakeCase(rng, width, SlideRows(k, rng, sums, width), area, n++);
                same = kest_diff::SameOnCase(name + " (domain)", c, reference, fasts);
            }
        }
}

}  // namespace
