// The text scanner's double-byte edges, the formatting string and the byte buffer under it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/kest_data.h"
#include "core/text_scanner.h"

namespace {

// The text is a, the two-byte character, a backslash and b, so 0x5C stands at offsets 2 and 3. A
// search byte by byte would stop at 2, inside the character; the cursor must rest at 3, on the
// real backslash, which is not consumed.
TEST(TextScannerEdges, TrailBytesThatLookLikeBackslashesStayInsideTheirCharacter) {
    // "ソ", "表" and "能": each trail byte is 0x5C.
    for (const std::string ch : {"\x83\x5C", "\x95\x5C", "\x94\x5C"}) {
        const std::string text = "a" + ch + "\\b";
        KestTextScanner s(text.c_str(), false);
        EXPECT_EQ(s.ReadUntilString("\\", true), "a" + ch) << ch;
        EXPECT_EQ(s.GetCursor() - s.GetBegin(), 3);
        KestTextScanner inside(text.c_str() + 1, false);
        EXPECT_FALSE(inside.Match("\\", true));
        inside.Advance();
        EXPECT_TRUE(inside.Match("\\", true));
    }
}

// Folding by bit 0x20 alone would make 0x91 equal to 0xB1 and [ equal to {, so the rows hold the
// scanner to real letters.
TEST(TextScannerEdges, OnlyAsciiLettersFold) {
    struct Case {
        const char* text;
        const char* literal;
        bool match;
    } cases[] = {
        {"\xB1", "\xB1", true},   // half-width katakana matches itself
        {"\x91", "\xB1", false},  // and is not folded by 0x20
        {"\xB1", "\x91", false},
        {"[", "{", false},        // 0x5B and 0x7B are no letters
        {"Font", "fONT", true},
    };
    for (const Case& c : cases) {
        KestTextScanner s(c.text, false);
        EXPECT_EQ(s.Match(c.literal, false), c.match) << c.text << " / " << c.literal;
    }
}

// The calls share one cursor. ReadInt stops after the 1, and the calls up to the second ReadInt
// leave the lone lead byte in place whether they succeed or fail; the later Match consumes it. An
// operation that took the closing zero for a trail byte would step past the text.
TEST(TextScannerEdges, ALeadByteBeforeTheEndIsOneCharacterForEveryOperation) {
    const char text[] = "1\x83";
    KestTextScanner s(text, false);
    int32_t v = 0;
    EXPECT_EQ(s.ReadInt(&v), S_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(s.PeekChar(), 0x83);
    EXPECT_EQ(s.GetChar(), "\x83");
    EXPECT_EQ(s.SkipBlanks(), S_OK);
    EXPECT_FALSE(s.Match("\x83\x5C", true));
    EXPECT_EQ(s.ReadUntil("\\", nullptr, true), E_FAIL);
    EXPECT_EQ(s.ReadInt(&v), E_FAIL);
    EXPECT_TRUE(s.Match("\x83", true));
    EXPECT_TRUE(s.IsEnd());
    s.Advance();
    EXPECT_EQ(s.GetCursor(), text + 2);  // never past the zero

    KestTextScanner none(nullptr, false);
    EXPECT_TRUE(none.IsEnd());
    EXPECT_EQ(none.SkipBlanks(), E_FAIL);
}

// SetLength takes the next power of two strictly above n + 1: for 3 that is above 4, so 8; for 6
// above 7, so 8; for 7 above 8, so 16.
TEST(KestString, CapacityIsThePowerOfTwoAboveTheLengthPlusOne) {
    struct Case {
        int32_t n;
        int32_t capacity;
    } cases[] = {{0, 2}, {1, 4}, {2, 4}, {3, 8}, {6, 8}, {7, 16}, {1000, 1024}};
    for (const Case& c : cases) {
        KestString s;
        s.SetLength(c.n);
        EXPECT_EQ(s.GetSize(), c.capacity) << c.n;
        EXPECT_EQ(s.GetLength(), c.n);
        EXPECT_EQ(s.GetData()[c.n], 0);
    }
    KestString s;
    s.SetLength(5);
    const uint8_t* buffer = s.GetData();
    s.SetLength(3);  // the same capacity: the buffer stays
    EXPECT_EQ(s.GetData(), buffer);
    // Refused lengths change nothing. For 1 << 30 the next power of two would be 1 << 31, which
    // int32_t can't hold, and INT32_MAX + 1 already overflows.
    for (int32_t bad : {-1, (1 << 30), INT32_MAX}) {
        s.SetLength(bad);
        EXPECT_EQ(s.GetLength(), 3) << bad;
        EXPECT_EQ(s.GetSize(), 8) << bad;
    }
}

// The text has 17 characters and the length of 18 counts its zero as well, so the capacity is the
// power of two above 19, which is 32. The % inside the argument is copied as it is.
TEST(KestString, FormatWritesTheTextAndCountsItsZero) {
    KestString key;
    ASSERT_EQ(key.Format("LayerInfo/%s/%d", "%zoom", 2), S_OK);
    EXPECT_STREQ(key.GetText(), "LayerInfo/%zoom/2");
    EXPECT_EQ(key.GetLength(), 18);  // n + 1
    EXPECT_EQ(key.GetSize(), 32);
    ASSERT_EQ(key.Format("%s", ""), S_OK);
    EXPECT_STREQ(key.GetText(), "");
    EXPECT_STREQ(KestString().GetText(), "");
}

TEST(KestData, BufferOperationsKeepOrCopyTheTwoValues) {
    KestData d;
    d.SetValueA(7);
    d.SetValueB(9);
    d.Alloc(4);
    std::memcpy(d.GetData(), "abcd", 4);
    EXPECT_EQ(d.GetSize(), 4);
    EXPECT_EQ(d.GetValueA(), 7);

    d.Resize(6);  // keeps the first four bytes
    EXPECT_EQ(d.GetSize(), 6);
    EXPECT_EQ(std::memcmp(d.GetData(), "abcd", 4), 0);
    d.Resize(2);
    EXPECT_EQ(std::memcmp(d.GetData(), "ab", 2), 0);

    KestData copy;
    copy.CopyFrom(d);
    EXPECT_NE(copy.GetData(), d.GetData());
    EXPECT_EQ(std::memcmp(copy.GetData(), "ab", 2), 0);
    EXPECT_EQ(copy.GetValueA(), 7);
    EXPECT_EQ(copy.GetValueB(), 9);

    KestData empty;
    empty.SetValueA(3);
    copy.CopyFrom(empty);  // size 0: no buffer, the values still copied
    EXPECT_EQ(copy.GetData(), nullptr);
    EXPECT_EQ(copy.GetSize(), 0);
    EXPECT_EQ(copy.GetValueA(), 3);
    EXPECT_EQ(copy.GetValueB(), 0);

    KestData fresh;
    fresh.Resize(3);  // without a buffer: as Alloc
    EXPECT_EQ(fresh.GetSize(), 3);

    // Clear also zeroes the two values, which Alloc and Resize leave alone.
    d.Clear();
    EXPECT_EQ(d.GetData(), nullptr);
    EXPECT_EQ(d.GetSize() + d.GetValueA() + d.GetValueB(), 0);
}

}  // namespace
