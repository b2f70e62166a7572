// The residual decoders and the window decompressor: the format's worked cases, round trips
// through the reference encoders and every role, and damaged input, which must end decoding
// inside the buffers (the buffers here are exactly as large as stated, for the sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pixel/composite_tables.h"
#include "pixel/convert_kernels.h"
#include "pixel/kernel_table.h"
#include "tools/common/residual_pool_encoder.h"
#include "tools/common/window_lzss_encoder.h"

namespace {

using kest_tools::BitWriter;

struct ResidualRole {
    const char* name;
    KestDecodeResidualsFn first, next;
    bool nextWritesZeros;  // the plain next decoder writes its zero runs; the others leave the lane
};

std::vector<ResidualRole> ResidualRoles()
{
    const auto& c = KestKernelCatalog();
    return {{"plain", c.decodeResidualsFirst.plain, c.decodeResidualsNext.plain, true},
            {"integer", c.decodeResidualsFirst.integer, c.decodeResidualsNext.integer, false},
            {"mmx", c.decodeResidualsFirst.mmx, c.decodeResidualsNext.mmx, false},
            {"mmx-ext", c.decodeResidualsFirst.mmxExt, c.decodeResidualsNext.mmxExt, false}};
}

// Runs a pool through the first decoder into words and through the next decoder into lane 2 of
// words holding 0xAB everywhere; `count` words each, answers of both.
struct Decoded {
    bool firstOk, nextOk;
    std::vector<uint32_t> first;
    std::vector<uint32_t> next;
};

Decoded Decode(const ResidualRole& role, const std::vector<uint8_t>& pool, int32_t count)
{
    Decoded d;
    d.first.assign(size_t(count), 0xCDCDCDCD);
    d.next.assign(size_t(count), 0xABABABAB);
    // A copy of exactly the pool's length.
    const std::vector<uint8_t> bytes(pool);
    d.firstOk = role.first(reinterpret_cast<uint8_t*>(d.first.data()), count, bytes.data(), int32_t(bytes.size()));
    d.nextOk = role.next(reinterpret_cast<uint8_t*>(d.next.data()) + 2, count, bytes.data(), int32_t(bytes.size()));
    return d;
}

// The lane value of the next decoder where the first wrote `word` (value in byte 0): what the
// lane holds after decoding the same pool.
uint32_t NextExpected(const ResidualRole& role, uint32_t word)
{
    const uint32_t v = word & 0xFF;
    if (v == 0 && !role.nextWritesZeros) return 0xABABABAB;
    return 0xAB00ABAB | v << 16;
}

std::vector<uint8_t> Lane(const std::vector<uint8_t>& values)
{
    return kest_tools::EncodeResidualLane(values.data(), int32_t(values.size()), 1);
}

class CompressedDecoders : public ::testing::Test {
protected:
    void SetUp() override { KestInstallPixelKernels(0); }
};

TEST_F(CompressedDecoders, ResidualWorkedCases)
{
    // 0x02: bit 0 clear opens a zero run; bit 1 set is a length prefix of 1: one zero. Then a
    // value run of length 1 with the first parameter's code for v = 0 or v = 1.
    const uint32_t k0 = KestDistributionTable[0 * 4 + 3];
    auto valueRunPool = [&](uint32_t v) {
        BitWriter w;
        w.Put(0, 1);  // zero run first
        w.Put(1, 1);  // length 1
        w.Put(1, 1);  // value run of length 1
        w.Put(uint64_t(1) << (v >> k0), int32_t(v >> k0) + 1);
        w.Put(v & ((1u << k0) - 1), int32_t(k0));
        return w.Take();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> pool;
        int32_t count;
        std::vector<uint32_t> words;
    } cases[] = {
        {"0x02 opens a zero run of 1", {0x02}, 1, {0}},
        {"v = 0 gives 255", valueRunPool(0), 2, {0, 255}},
        {"v = 1 gives 1", valueRunPool(1), 2, {0, 1}},
        {"v = 2 gives 254", valueRunPool(2), 2, {0, 254}},
    };
    for (const ResidualRole& role : ResidualRoles())
        for (const Case& c : cases) {
            const Decoded d = Decode(role, c.pool, c.count);
            EXPECT_TRUE(d.firstOk && d.nextOk) << c.name << " " << role.name;
            EXPECT_EQ(d.first, c.words) << c.name << " " << role.name;
            for (size_t i = 0; i < c.words.size(); ++i)
                EXPECT_EQ(d.next[i], NextExpected(role, c.words[i])) << c.name << " " << role.name << " " << i;
        }
}

TEST_F(CompressedDecoders, ResidualRoundTripsThroughEveryRole)
{
    std::mt19937 rng(21);
    std::vector<std::vector<uint8_t>> lanes;
    lanes.push_back({5});
    lanes.push_back({0, 0, 0});
    lanes.push_back(std::vector<uint8_t>(5000, 0));
    std::vector<uint8_t> noise(3000);
    for (auto& v : noise) v = uint8_t(rng());
    lanes.push_back(noise);
    // Mostly small values with zero runs, as filtered pictures give; some large ones push the
    // Rice parameter up and take the escape.
    std::vector<uint8_t> picture(4000);
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t r = rng() % 100;
        picture[i] = r < 40 ? 0 : r < 95 ? uint8_t(int(rng() % 7) - 3) : uint8_t(rng());
    }
    lanes.push_back(picture);
    std::vector<uint8_t> burst(600, 0);
    for (size_t i = 100; i < 140; ++i) burst[i] = 128;
    lanes.push_back(burst);

    for (const auto& lane : lanes) {
        const std::vector<uint8_t> pool = Lane(lane);
        for (const ResidualRole& role : ResidualRoles()) {
            const Decoded d = Decode(role, pool, int32_t(lane.size()));
            ASSERT_TRUE(d.firstOk && d.nextOk) << role.name << " lane of " << lane.size();
            for (size_t i = 0; i < lane.size(); ++i) {
                ASSERT_EQ(d.first[i], lane[i]) << role.name << " at " << i;
                ASSERT_EQ(d.next[i], NextExpected(role, lane[i])) << role.name << " at " << i;
            }
        }
    }
}

// Damaged pools: every role answers false, writes exactly `count` elements (the rest as its
// zero runs write them) and agrees with the others.
TEST_F(CompressedDecoders, ResidualDamagedPools)
{
    std::vector<uint8_t> lane(300);
    std::mt19937 rng(22);
    for (size_t i = 0; i < lane.size(); ++i) lane[i] = (i / 20) % 2 ? uint8_t(rng()) : 0;
    const std::vector<uint8_t> whole = Lane(lane);

    struct Case {
        std::string name;
        std::vector<uint8_t> pool;
        int32_t count;
    };
    std::vector<Case> cases;
    for (size_t cut = 0; cut < whole.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)),
                         int32_t(lane.size())});
    {
        BitWriter w;  // a value run whose length prefix is 40 clear bits
        w.Put(1, 1);
        w.Put(0, 40);
        w.Put(1, 1);
        cases.push_back({"40 clear bits", w.Take(), 10});
    }
    {
        BitWriter w;  // a value whose escape byte lies past the end
        w.Put(1, 1);
        w.Put(1, 1);
        w.Put(0, 30);  // the rest of the 32-bit word clear, and no byte after it
        cases.push_back({"escape at the end", w.Take(), 1});
    }
    {
        BitWriter w;  // a zero run of 4 in a count of 3
        w.Put(0, 1);
        w.Put(4, 3);
        w.Put(0, 2);
        cases.push_back({"run past the count", w.Take(), 3});
    }
    {
        BitWriter w;  // two values of 1, a zero, then a value run of 8 where 1 is left
        w.Put(1, 1);
        w.Put(0b10, 2);  // length 2
        w.Put(0, 1);
        w.Put(0b10, 2);  // v = 1 (the parameter is 0 at the start)
        w.Put(0b10, 2);
        w.Put(1, 1);     // zero run of 1
        w.Put(0b1000, 4);  // length 8
        w.Put(0, 3);
        cases.push_back({"value run past the count", w.Take(), 4});
    }
    cases.push_back({"empty pool", {}, 5});

    for (const Case& c : cases) {
        std::vector<Decoded> byRole;
        for (const ResidualRole& role : ResidualRoles()) {
            const Decoded d = Decode(role, c.pool, c.count);
            EXPECT_FALSE(d.firstOk) << c.name << " " << role.name;
            EXPECT_FALSE(d.nextOk) << c.name << " " << role.name;
            // Every element was written: whole words, and in the lane every other byte kept.
            for (size_t i = 0; i < d.first.size(); ++i) {
                ASSERT_EQ(d.first[i] & 0xFFFFFF00, 0u) << c.name << " " << role.name << " " << i;
                ASSERT_EQ(d.next[i], NextExpected(role, d.first[i])) << c.name << " " << role.name << " " << i;
            }
            byRole.push_back(d);
        }
        for (size_t r = 1; r < byRole.size(); ++r) EXPECT_EQ(byRole[r].first, byRole[0].first) << c.name;
    }
}

TEST_F(CompressedDecoders, ResidualMagnitudeSumStaysInTheTable)
{
    // Escapes with the largest quotient grow the magnitude sum far beyond the table's 1024 rows;
    // every role then reads row 1023.
    BitWriter w;
    w.Put(1, 1);
    w.Put(0b10000, 5);  // a value run of 16
    w.Put(0, 4);
    uint32_t sum = 0;
    int32_t counter = 3;
    bool beyond = false;
    std::vector<uint32_t> expected;
    for (int i = 0; i < 16; ++i) {
        const uint32_t k = KestDistributionTable[std::min<uint32_t>(sum, 1023) * 4 + uint32_t(counter)];
        w.Escape(255);
        w.Put((1u << k) - 1, int32_t(k));
        const uint32_t v = 255u << k | ((1u << k) - 1), m = v >> 1;
        expected.push_back(((v & 1) ? m + 1 : 0u - (m + 1)) & 0xFF);
        sum += m;
        beyond |= sum > 1023;
        if (--counter < 0) {
            sum >>= 1;
            counter = 3;
        }
    }
    ASSERT_TRUE(beyond);
    const std::vector<uint8_t> pool = w.Take();
    for (const ResidualRole& role : ResidualRoles()) {
        const Decoded d = Decode(role, pool, 16);
        EXPECT_TRUE(d.firstOk) << role.name;
        EXPECT_EQ(d.first, expected) << role.name;
    }
}

struct WindowRole {
    const char* name;
    KestWindowDecompressFn fn;
};

std::vector<WindowRole> WindowRoles()
{
    const auto& c = KestKernelCatalog().windowDecompress;
    return {{"plain", c.plain}, {"integer", c.integer}};
}

struct WindowRun {
    std::vector<uint8_t> out;
    std::vector<uint8_t> ring;
    int32_t position;
    int32_t written;
};

WindowRun Expand(const WindowRole& role, const std::vector<uint8_t>& in, int32_t capacity, std::vector<uint8_t> ring,
                 int32_t position)
{
    WindowRun r{std::vector<uint8_t>(size_t(capacity)), std::move(ring), 0, -1};
    const std::vector<uint8_t> input(in);
    r.position = role.fn(r.out.data(), capacity, input.data(), int32_t(input.size()), r.ring.data(), position,
                         &r.written);
    return r;
}

TEST_F(CompressedDecoders, WindowWorkedCases)
{
    std::vector<uint8_t> ring(4096, 0);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = uint8_t(i * 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        int32_t position;
        std::vector<uint8_t> out;
        int32_t positionAfter;
    } cases[] = {
        {"flag 0x00 copies eight bytes", {0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 100, {1, 2, 3, 4, 5, 6, 7, 8}, 108},
        // A literal 9 at 4095, then a match from position - 1 = 4095 of length 3 + 2: repeats it.
        {"source at position - 1 repeats the last byte", {0x02, 9, 0xFF, 0x2F}, 4095, {9, 9, 9, 9, 9, 9}, 5},
        // Length nibble 15 reads a third byte: 18 + 2 bytes from source 16.
        {"length nibble 15 reads a third byte", {0x01, 0x10, 0xF0, 0x02}, 0, {}, 20},
    };
    for (const WindowRole& role : WindowRoles())
        for (const Case& c : cases) {
            std::vector<uint8_t> expected = c.out;
            if (expected.empty())
                for (int32_t i = 0; i < 20; ++i) expected.push_back(ring[size_t(16 + i)]);
            const WindowRun r = Expand(role, c.in, int32_t(expected.size()) + 5, ring, c.position);
            EXPECT_EQ(r.written, int32_t(expected.size())) << c.name << " " << role.name;
            EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.begin() + r.written), expected) << c.name;
            EXPECT_EQ(r.position, c.positionAfter) << c.name << " " << role.name;
            for (int32_t i = 0; i < r.written; ++i)
                EXPECT_EQ(r.ring[size_t((c.position + i) & 4095)], expected[size_t(i)]) << c.name;
        }
}

TEST_F(CompressedDecoders, WindowRoundTripsThroughEveryRole)
{
    std::mt19937 rng(23);
    std::vector<uint8_t> startRing(4096);
    for (auto& b : startRing) b = uint8_t(rng() % 4);
    // Packets with repeats near and far, long runs and noise, one ring carried through all.
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> text;
    for (int i = 0; i < 2000; ++i) text.push_back(uint8_t("the ring carries on "[i % 20]));
    packets.push_back(text);
    packets.push_back(std::vector<uint8_t>(1000, 3));
    std::vector<uint8_t> noise(5000);
    for (auto& b : noise) b = uint8_t(rng() % 5);
    packets.push_back(noise);
    packets.push_back(std::vector<uint8_t>(startRing.begin(), startRing.begin() + 700));
    for (const WindowRole& role : WindowRoles()) {
        std::vector<uint8_t> encoderRing = startRing, decoderRing = startRing;
        int32_t encoderAt = 4000, decoderAt = 4000;
        for (size_t n = 0; n < packets.size(); ++n) {
            const std::vector<uint8_t>& data = packets[n];
            const std::vector<uint8_t> in = kest_tools::EncodeWindowLzss(data.data(), data.size(), encoderRing.data(),
                                                                        encoderAt);
            if (n < 2) {
                EXPECT_LT(in.size(), data.size() / 4);  // text and a run pack well
            }
            WindowRun r = Expand(role, in, int32_t(data.size()), decoderRing, decoderAt);
            ASSERT_EQ(r.written, int32_t(data.size())) << role.name;
            ASSERT_EQ(r.out, data) << role.name;
            EXPECT_EQ(r.position, encoderAt) << role.name;
            EXPECT_EQ(r.ring, encoderRing) << role.name;
            decoderRing = r.ring;
            decoderAt = r.position;
        }
    }
}

TEST_F(CompressedDecoders, WindowDamagedInput)
{
    std::vector<uint8_t> ring(4096);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = uint8_t(i);
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        int32_t capacity;
        int32_t position;
        int32_t written;
        int32_t positionAfter;
    } cases[] = {
        {"input ends inside a match", {0x02, 7, 0x10}, 10, 0, 1, 1},
        {"input ends before a long match's third byte", {0x02, 7, 0x10, 0xF0}, 40, 0, 1, 1},
        {"input ends after a flag byte", {0x00}, 10, 0, 0, 0},
        {"output full inside a match", {0x02, 7, 0x10, 0xF0, 200}, 9, 0, 9, 9},
        {"output full before a literal", {0x00, 1, 2, 3, 4}, 2, 50, 2, 52},
        {"position beyond the ring", {0x00, 1}, 4, 4096 + 10, 1, 11},
        {"no output room", {0x00, 1}, 0, 3, 0, 3},
    };
    for (const WindowRole& role : WindowRoles())
        for (const Case& c : cases) {
            const WindowRun r = Expand(role, c.in, c.capacity, ring, c.position);
            EXPECT_EQ(r.written, c.written) << c.name << " " << role.name;
            EXPECT_EQ(r.position, c.positionAfter) << c.name << " " << role.name;
        }
}

}  // namespace
