#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/hash_string.h"
#include "core/interface_mng.h"
#include "data/lzss.h"
#include "data/lzss_buffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like and picture-like runs mixed with noise: every kind of item appears.
Bytes MixedData(size_t n, uint32_t seed = 12345) {
    Bytes out;
    out.reserve(n);
    uint32_t state = seed;
    auto next = [&] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    };
    static const char* words[] = {"the ", "ring ", "buffer ", "match ", "\x95\x5C", "\x00\x00\x00", "zz"};
    while (out.size() < n) {
        switch (next() % 4) {
        case 0: {  // a word
            const char* w = words[next() % 7];
            size_t len = (w[0] == 0) ? 3 : std::strlen(w);
            for (size_t i = 0; i < len && out.size() < n; ++i) out.push_back(static_cast<uint8_t>(w[i]));
            break;
        }
        case 1: {  // a run
            uint8_t b = static_cast<uint8_t>(next());
            for (uint32_t i = next() % 40; i > 0 && out.size() < n; --i) out.push_back(b);
            break;
        }
        case 2:  // repeat something recent (possibly overlapping)
            if (!out.empty()) {
                size_t back = 1 + next() % std::min<size_t>(out.size(), 300);
                size_t start = out.size() - back;
                for (uint32_t i = next() % 30; i > 0 && out.size() < n; --i) out.push_back(out[start++]);
            }
            break;
        default:  // noise
            for (uint32_t i = next() % 8; i > 0 && out.size() < n; --i) out.push_back(static_cast<uint8_t>(next()));
        }
    }
    return out;
}

Bytes EncodeAlloc(const Bytes& in) {
    KestLZSS lz;
    uint8_t* out = nullptr;
    uint32_t cap = 0;
    EXPECT_EQ(lz.EncodeInto(in.data(), static_cast<uint32_t>(in.size()), &out, &cap, true), 0);
    Bytes r(out, out + cap);
    delete[] out;
    return r;
}

TEST(HashString, BitExactValues) {
    EXPECT_EQ(KestStringHash(""), 0x4dba7a9u);
    EXPECT_EQ(KestStringHash("abc"), 0x7e26800fu);
    // A byte of 0x80 or above counts as negative: 0xFF adds -1 - 32.
    EXPECT_EQ(KestStringHash("\xFF"), 0x4dba7a9u * 97u - 33u);
    EXPECT_EQ(hash_string("abc").hash, 0x7e26800fu);
    EXPECT_EQ(hash_string().hash, 0x4dba7a9u);
    EXPECT_EQ(hash_string(static_cast<const char*>(nullptr)).text, "");
}

TEST(Lzss, ZerosStartWithALongMatchIntoThePrefilledRing) {
    const Bytes zeros(100, 0);
    const Bytes enc = EncodeAlloc(zeros);
    ASSERT_GE(enc.size(), 3u);
    EXPECT_EQ(enc[0], 0x00);
    EXPECT_EQ(enc[1], 0xDC);
    EXPECT_EQ(enc[2], 0xF0);
    KestLZSS lz;
    EXPECT_EQ(lz.GetDecodedSize(enc.data(), static_cast<uint32_t>(enc.size())), 100u);
}

TEST(Lzss, OneByteInputFailsEncodeButFitsEncodeInto) {
    KestLZSS lz;
    const uint8_t a = 'a';
    uint8_t* out = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(lz.Encode(&a, &out, 1, &len, true), 1);  // 2 bytes reach 2n
    EXPECT_EQ(len, 2u);
    EXPECT_NE(out, nullptr);  // the block stays with the caller
    delete[] out;
    const Bytes enc = EncodeAlloc({'a'});
    EXPECT_EQ(enc, (Bytes{0x01, 'a'}));
}

TEST(Lzss, EncodeWithoutAllocationOnlyMeasures) {
    const Bytes data = MixedData(5000);
    KestLZSS lz;
    uint8_t sentinel = 0;
    uint8_t* out = &sentinel;
    uint32_t len = 0;
    EXPECT_EQ(lz.Encode(data.data(), &out, static_cast<uint32_t>(data.size()), &len, false), 0);
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(len, EncodeAlloc(data).size());
    EXPECT_EQ(len, lz.GetEncodedSize(data.data(), static_cast<uint32_t>(data.size())));
}

TEST(Lzss, EmptyInputFailsEverywhere) {
    KestLZSS lz;
    uint8_t* out = nullptr;
    uint32_t len = 0;
    const uint8_t b = 0;
    EXPECT_EQ(lz.Encode(&b, &out, 0, &len, true), 1);
    EXPECT_EQ(lz.EncodeInto(&b, 0, &out, &len, true), 1);
    EXPECT_EQ(lz.GetEncodedSize(&b, 0), 0u);
    EXPECT_EQ(lz.GetDecodedSize(&b, 0), 0u);
    len = 10;
    EXPECT_EQ(lz.DecodeSized(&b, 0, &out, &len, true), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

TEST(Lzss, RoundTripsEveryLengthUpTo4096) {
    const Bytes all = MixedData(4096);
    for (uint32_t n = 1; n <= 4096; ++n) {
        const Bytes in(all.begin(), all.begin() + n);
        const Bytes enc = EncodeAlloc(in);
        KestLZSS lz;
        ASSERT_EQ(lz.GetEncodedSize(in.data(), n), enc.size()) << n;
        ASSERT_EQ(lz.GetDecodedSize(enc.data(), static_cast<uint32_t>(enc.size())), n) << n;
        uint8_t* out = nullptr;
        uint32_t outLen = 0;
        ASSERT_EQ(lz.DecodeSized(enc.data(), static_cast<uint32_t>(enc.size()), &out, &outLen, true), 0) << n;
        std::unique_ptr<uint8_t[]> hold(out);
        ASSERT_EQ(outLen, n);
        ASSERT_EQ(std::memcmp(out, in.data(), n), 0) << n;
    }
}

TEST(Lzss, LargeInputsRoundTrip) {
    // Several ring wraps, and long runs that keep the tree degenerate.
    for (const Bytes& in : {MixedData(300000, 7), Bytes(70000, 0x41)}) {
        const Bytes enc = EncodeAlloc(in);
        EXPECT_LT(enc.size(), in.size());
        KestLZSS lz;
        uint8_t* out = nullptr;
        uint32_t consumed = 0;
        ASSERT_EQ(lz.Decode(enc.data(), static_cast<uint32_t>(enc.size()), &out,
                            static_cast<uint32_t>(in.size()), &consumed, true), 0);
        std::unique_ptr<uint8_t[]> hold(out);
        EXPECT_EQ(consumed, enc.size());
        EXPECT_EQ(std::memcmp(out, in.data(), in.size()), 0);
    }
}

TEST(Lzss, HandMadeMatchesOverlapTheirOwnOutput) {
    // A literal 'x' at ring position 4078, then matches at 4078 that read what they write.
    struct Case {
        Bytes stream;
        std::string expected;
    };
    const Case cases[] = {
        {{0x01, 'x', 0xEE, 0xF0}, std::string(19, 'x')},  // length 18
        {{0x01, 'x', 0xEE, 0xFF}, std::string(4, 'x')},   // length 3
        {{0x03, 'a', 'b', 0xEE, 0xFC}, "abababab"},       // "ab" then 6 bytes from 4078
        {{0x00, 0x00, 0x0F}, std::string(3, '\0')},         // position 0: the zero-filled ring
    };
    for (const Case& c : cases) {
        KestLZSS lz;
        uint8_t* out = nullptr;
        uint32_t outLen = 0;
        ASSERT_EQ(lz.DecodeSized(c.stream.data(), static_cast<uint32_t>(c.stream.size()), &out, &outLen, true), 0);
        std::unique_ptr<uint8_t[]> hold(out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outLen), c.expected);
    }
}

TEST(Lzss, DecodeStopsAtTheRequestedLengthAndCountsConsumedBytes) {
    // Group 1: literal x, match of 18 at 4078, six literals; group 2: literal y.
    const Bytes stream = {0xFD, 'x', 0xEE, 0xF0, 'a', 'b', 'c', 'd', 'e', 'f', 0x01, 'y'};
    const uint32_t n = static_cast<uint32_t>(stream.size());
    struct Case {
        uint32_t m;
        uint32_t consumed;
    };
    // Asking for 3 bytes stops inside the match, which is consumed whole; after the first
    // group the next flag byte is not read.
    const Case cases[] = {{1, 2}, {3, 4}, {19, 4}, {20, 5}, {25, 10}, {26, 12}};
    KestLZSS lz;
    for (const Case& c : cases) {
        uint8_t buf[32];
        uint8_t* out = buf;
        uint32_t consumed = 99;
        EXPECT_EQ(lz.Decode(stream.data(), n, &out, c.m, &consumed, false), 0) << c.m;
        EXPECT_EQ(consumed, c.consumed) << c.m;
        EXPECT_EQ(buf[c.m - 1], c.m == 26 ? 'y' : c.m >= 20 ? 'a' + (c.m - 20) : 'x') << c.m;
    }
    uint8_t buf[32];
    uint8_t* out = buf;
    EXPECT_EQ(lz.Decode(stream.data(), n, &out, 27, nullptr, false), 1);  // input too short
    // m = 0 fails without reading (a null input would crash otherwise).
    EXPECT_EQ(lz.Decode(nullptr, 100, &out, 0, nullptr, false), 1);
}

TEST(Lzss, TruncatedInputNeverReadsOrWritesPastEitherBuffer) {
    const Bytes in = MixedData(2000, 99);
    const Bytes enc = EncodeAlloc(in);
    KestLZSS lz;
    for (uint32_t cut = 1; cut < enc.size(); cut += 7) {
        // The cut copy sits in its own allocation so a sanitizer would catch an overread.
        std::unique_ptr<uint8_t[]> part(new uint8_t[cut]);
        std::memcpy(part.get(), enc.data(), cut);
        uint8_t* out = nullptr;
        EXPECT_EQ(lz.Decode(part.get(), cut, &out, static_cast<uint32_t>(in.size()), nullptr, true), 1);
        delete[] out;
        // Whatever DecodeSized answers, what it produced is a prefix of the data.
        uint32_t outLen = static_cast<uint32_t>(in.size());
        out = nullptr;
        const int32_t r = lz.DecodeSized(part.get(), cut, &out, &outLen, true);
        std::unique_ptr<uint8_t[]> hold(out);
        if (r == 0) {
            ASSERT_LE(outLen, in.size());
            EXPECT_EQ(std::memcmp(out, in.data(), outLen), 0);
        }
    }
    // The output is too small: DecodeSized fails and writes nothing past it.
    std::vector<uint8_t> small(101, 0xAA);
    uint8_t* out = small.data();
    uint32_t outLen = 100;
    EXPECT_EQ(lz.DecodeSized(enc.data(), static_cast<uint32_t>(enc.size()), &out, &outLen, false), E_FAIL);
    EXPECT_EQ(small[100], 0xAA);
    EXPECT_EQ(std::memcmp(small.data(), in.data(), 100), 0);
}

TEST(Lzss, DecodedSizeOfIncompleteInputs) {
    KestLZSS lz;
    // A full group of eight literals, then a flag byte and nothing after it.
    const Bytes afterFlag = {0xFF, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 0xFF};
    EXPECT_EQ(lz.GetDecodedSize(afterFlag.data(), 10), 0u);
    EXPECT_EQ(lz.GetDecodedSize(afterFlag.data(), 9), 8u);
    const Bytes cutMatch = {0x00, 0xEE};
    EXPECT_EQ(lz.GetDecodedSize(cutMatch.data(), 2), 0u);
    uint8_t* out = nullptr;
    uint32_t len = 10;
    EXPECT_EQ(lz.DecodeSized(cutMatch.data(), 2, &out, &len, true), E_FAIL);
    delete[] out;
    // A trailing flag byte with no item: success, and the length tells what was produced.
    uint8_t buf[10];
    out = buf;
    len = 10;
    EXPECT_EQ(lz.DecodeSized(afterFlag.data(), 10, &out, &len, false), 0);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(buf[0], 'x');
    // Without allocation an output length of 0 fails.
    len = 0;
    EXPECT_EQ(lz.DecodeSized(afterFlag.data(), 10, &out, &len, false), E_FAIL);
}

TEST(Lzss, EncodeIntoRefusesToPassItsCapacity) {
    const Bytes in = MixedData(3000, 5);
    const Bytes full = EncodeAlloc(in);
    KestLZSS lz;
    std::vector<uint8_t> buf(full.size() + 1, 0xCC);
    uint8_t* out = buf.data();
    uint32_t cap = static_cast<uint32_t>(full.size() / 2);
    EXPECT_EQ(lz.EncodeInto(in.data(), 3000, &out, &cap, false), E_FAIL);
    EXPECT_GT(cap, full.size() / 2);  // includes the group that crossed the limit
    EXPECT_EQ(buf[full.size() / 2], 0xCC);
    // The groups before it were written.
    EXPECT_EQ(std::memcmp(buf.data(), full.data(), full.size() / 2 - 17), 0);
    // With allocation the block is freed and the pointer cleared.
    cap = 10;
    out = nullptr;
    EXPECT_EQ(lz.EncodeInto(in.data(), 3000, &out, &cap, true), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // Exactly the needed capacity works.
    cap = static_cast<uint32_t>(full.size());
    out = buf.data();
    EXPECT_EQ(lz.EncodeInto(in.data(), 3000, &out, &cap, false), 0);
    EXPECT_EQ(cap, full.size());
}

TEST(LzssBuffer, PackAndUnpackThroughBuffers) {
    KestInterfaceMng mng;
    const Bytes in = MixedData(10000, 3);
    ref_ptr<IKBuffer> packed;
    ASSERT_EQ(KestLZSSEncodeToBuffer(packed, in.data(), static_cast<uint32_t>(in.size())), S_OK);
    ASSERT_TRUE(packed);
    EXPECT_EQ(Bytes(packed->GetData(), packed->GetData() + packed->GetSize()), EncodeAlloc(in));
    for (uint32_t plain : {0u, static_cast<uint32_t>(in.size())}) {  // measured or given
        ref_ptr<IKBuffer> out;
        ASSERT_EQ(KestLZSSDecodeToBuffer(out, packed->GetData(), packed->GetSize(), plain), S_OK);
        ASSERT_TRUE(out);
        EXPECT_EQ(Bytes(out->GetData(), out->GetData() + out->GetSize()), in);
    }
    // A smaller plain size stops at the end of the output.
    ref_ptr<IKBuffer> head;
    EXPECT_EQ(KestLZSSDecodeToBuffer(head, packed->GetData(), packed->GetSize(), 100), S_OK);
    EXPECT_EQ(Bytes(head->GetData(), head->GetData() + 100), Bytes(in.begin(), in.begin() + 100));
    // A cut input stops at its end: the rest of the buffer is zero and the result says so.
    ref_ptr<IKBuffer> cut;
    EXPECT_EQ(KestLZSSDecodeToBuffer(cut, packed->GetData(), packed->GetSize() / 2, static_cast<uint32_t>(in.size())),
              E_FAIL);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetSize(), in.size());
    EXPECT_EQ(cut->GetData()[in.size() - 1], 0);
    // Nothing to measure: no buffer.
    ref_ptr<IKBuffer> none;
    const uint8_t flagOnly[] = {0xFF};
    EXPECT_EQ(KestLZSSDecodeToBuffer(none, flagOnly, 1, 0), E_FAIL);
    EXPECT_FALSE(none);
    EXPECT_EQ(KestLZSSEncodeToBuffer(none, flagOnly, 0), E_FAIL);
}

}  // namespace
