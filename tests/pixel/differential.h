// The differential test of a fast pixel kernel against its reference: both run on separate
// copies of the same random rows, and every row must come out byte for byte the same, with the
// guard pixels around each row untouched.
//
// Each case draws, for every row argument, its own start alignment (0 to 15 pixels into a
// 64-byte block) and either a tail guard or none: without one the row ends exactly where its
// allocation ends, so a sanitizer run catches a kernel that reads past the end. Widths are 0 to
// 67 and a few wide rows; opacities always include 0, 1, 127, 128, 254 and 255. A family whose
// kernels take more (steps, weights, tables) draws them from Rng(c.salt) inside its run
// functions, so both sides get the same values.
//
//   kest_diff::ExpectSameRows("overAlpha", {2, false}, reference, {{"sse2", sse2}, {"avx2", avx2}});
//   with reference and each fast run: void(kest_diff::RowSet& rows, const kest_diff::RowCase& c)
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kest_diff {

// A small deterministic generator, so that a failing case repeats.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next64()
    {
        state_ += 0x9E3779B97F4A7C15ull;  // splitmix64
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Next() { return uint32_t(Next64() >> 32); }
    uint32_t Below(uint32_t n) { return uint32_t((uint64_t(Next()) * n) >> 32); }

private:
    uint64_t state_;
};

// A pixel whose alpha is 0, 255 or in between, a third of the time each; random colour bytes.
inline uint32_t RandomPixel(Rng& rng)
{
    const uint32_t colour = rng.Next() & 0x00FFFFFFu;
    switch (rng.Below(3)) {
    case 0: return colour;
    case 1: return colour | 0xFF000000u;
    default: return colour | (1 + rng.Below(254)) << 24;
    }
}

inline std::vector<int32_t> RowWidths()
{
    std::vector<int32_t> w;
    for (int32_t i = 0; i <= 67; ++i) w.push_back(i);
    for (int32_t i : {255, 256, 801}) w.push_back(i);
    return w;
}

inline std::vector<uint32_t> Opacities(Rng& rng)
{
    std::vector<uint32_t> o{0, 1, 127, 128, 254, 255};
    for (int i = 0; i < 2; ++i) o.push_back(2 + rng.Below(252));
    return o;
}

// A row in an allocation of exactly lead + count + tail elements, the guards filled with a
// pattern that the kernel must leave alone.
template <class T>
class GuardedRow {
public:
    GuardedRow(const std::vector<T>& content, int32_t lead, int32_t tail)
        : lead_(lead), count_(int32_t(content.size())), tail_(tail),
          mem_(new T[size_t(lead + count_ + tail)])
    {
        for (int32_t i = 0; i < lead_; ++i) mem_[size_t(i)] = Guard(i);
        std::copy(content.begin(), content.end(), mem_.get() + lead_);
        for (int32_t i = lead_ + count_; i < lead_ + count_ + tail_; ++i) mem_[size_t(i)] = Guard(i);
    }
    T* Data() { return mem_.get() + lead_; }
    const T* Data() const { return mem_.get() + lead_; }
    int32_t Count() const { return count_; }
    bool GuardsIntact() const
    {
        for (int32_t i = 0; i < lead_; ++i)
            if (mem_[size_t(i)] != Guard(i)) return false;
        for (int32_t i = lead_ + count_; i < lead_ + count_ + tail_; ++i)
            if (mem_[size_t(i)] != Guard(i)) return false;
        return true;
    }

private:
    static T Guard(int32_t i) { return T(0xA5C3E1F7u * uint32_t(i + 1) ^ 0x5A5A5A5Au); }
    int32_t lead_, count_, tail_;
    std::unique_ptr<T[]> mem_;
};

// One case: the row width, the opacity, the contents and layout of each row argument, and a
// seed for whatever else the family's kernels take.
struct RowCase {
    int32_t width = 0;
    uint32_t opacity = 255;
    uint64_t salt = 0;
    std::vector<std::vector<uint32_t>> rows;  // row 0 first (usually the destination)
    std::vector<int32_t> leads;
    int32_t tail = 0;
};

// One side's copies of a case's rows.
class RowSet {
public:
    explicit RowSet(const RowCase& c)
    {
        rows_.reserve(c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) rows_.emplace_back(c.rows[i], c.leads[i], c.tail);
    }
    uint32_t* operator[](size_t i) { return rows_[i].Data(); }
    size_t size() const { return rows_.size(); }
    const GuardedRow<uint32_t>& Row(size_t i) const { return rows_[i]; }

private:
    std::vector<GuardedRow<uint32_t>> rows_;
};

using RowRun = std::function<void(RowSet&, const RowCase&)>;
using PixelSource = std::function<uint32_t(Rng&)>;

inline std::string Hex(uint32_t v)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

inline std::string Describe(const RowCase& c)
{
    std::string s = "width " + std::to_string(c.width) + ", opacity " + std::to_string(c.opacity) + ", leads";
    for (int32_t l : c.leads) s += " " + std::to_string(l);
    return s + ", tail " + std::to_string(c.tail);
}

// A fast implementation under test, named for the messages ("sse2", "avx2").
struct FastRun {
    std::string name;
    RowRun run;
};
using FastRuns = std::vector<FastRun>;

// Runs the reference once and every fast implementation on its own copy of the case; false
// (with a test failure naming the first difference) when one differs or a guard changed.
inline bool SameOnCase(const std::string& what, const RowCase& c, const RowRun& reference, const FastRuns& fasts)
{
    RowSet a(c);
    reference(a, c);
    for (size_t i = 0; i < a.size(); ++i)
        if (!a.Row(i).GuardsIntact()) {
            ADD_FAILURE() << what << ": the reference wrote outside row " << i << " (" << Describe(c) << ")";
            return false;
        }
    for (const FastRun& fast : fasts) {
        RowSet b(c);
        fast.run(b, c);
        for (size_t i = 0; i < a.size(); ++i) {
            if (!b.Row(i).GuardsIntact()) {
                ADD_FAILURE() << what << "/" << fast.name << ": wrote outside row " << i << " (" << Describe(c) << ")";
                return false;
            }
            const uint32_t* ra = a.Row(i).Data();
            const uint32_t* rb = b.Row(i).Data();
            const int32_t count = a.Row(i).Count();
            if (std::equal(ra, ra + count, rb)) continue;
            for (int32_t k = 0; k < count; ++k)
                if (ra[k] != rb[k]) {
                    std::string inputs;
                    for (const auto& row : c.rows) inputs += " " + Hex(row[size_t(k)]);
                    ADD_FAILURE() << what << "/" << fast.name << ": row " << i << " pixel " << k << ": reference "
                                  << Hex(ra[k]) << ", fast " << Hex(rb[k]) << "; inputs" << inputs << " ("
                                  << Describe(c) << ")";
                    return false;
                }
        }
    }
    return true;
}

// The shape of a kernel's rows: how many row arguments, and whether it takes an opacity (every
// opacity of Opacities per width; otherwise 255 only).
struct RowSpec {
    int32_t rows = 2;
    bool opacity = false;
    PixelSource pixel = RandomPixel;  // how the rows are filled
};

// Every width, alignment and opacity, random rows; stops at the first difference.
inline void ExpectSameRows(const std::string& what, const RowSpec& spec, const RowRun& reference, const FastRuns& fasts,
                           uint64_t seed = 46)
{
    Rng rng(seed);
    int32_t n = 0;
    for (int32_t width : RowWidths()) {
        const std::vector<uint32_t> ops = spec.opacity ? Opacities(rng) : std::vector<uint32_t>{255};
        for (uint32_t op : ops) {
            RowCase c;
            c.width = width;
            c.opacity = op;
            c.salt = rng.Next64();
            c.tail = (n++ % 2) ? 0 : int32_t(1 + rng.Below(4));
            for (int32_t r = 0; r < spec.rows; ++r) {
                std::vector<uint32_t> row(static_cast<size_t>(width));
                for (uint32_t& p : row) p = spec.pixel(rng);
                c.rows.push_back(std::move(row));
                c.leads.push_back(int32_t(rng.Below(16)));
            }
            if (!SameOnCase(what, c, reference, fasts)) return;
        }
    }
}

// Whole-domain checks: the caller lays (part of) the domain out over rows of equal width, the
// domain's inputs are the rows of one case, run at the given opacity; false after a difference.
inline bool ExpectSameOnRows(const std::string& what, std::vector<std::vector<uint32_t>> rows, uint32_t opacity,
                             uint64_t salt, const RowRun& reference, const FastRuns& fasts)
{
    RowCase c;
    c.width = rows.empty() ? 0 : int32_t(rows[0].size());
    c.opacity = opacity;
    c.salt = salt;
    c.rows = std::move(rows);
    c.leads.assign(c.rows.size(), 1);
    return SameOnCase(what, c, reference, fasts);
}

}  // namespace kest_diff
