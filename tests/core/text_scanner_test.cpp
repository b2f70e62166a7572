// The CP932 text scanner: characters, literal matches, reading up to a delimiter, integers
// and blanks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text_scanner.h"
#include "platform/text.h"

namespace {

// "ソ" is 0x83 0x5C: its trail byte is "\".
const std::string kSo = "\x83\x5C";

// A double-byte character is read as one code with the lead byte on top: 0x83 and 0x5C give
// 0x835C, and Advance moves 2 bytes. At the end of the text the code is 0 and Advance stays put.
TEST(KestTextScanner, CharactersStepOverBothBytesOfADoubleByteCharacter) {
    struct Case {
        std::string text;
        uint16_t code;
        std::string ch;
        size_t step;  // bytes that Advance moves
    } cases[] = {
        {"ab", 'a', "a", 1},
        {kSo + "x", 0x835C, kSo, 2},
        {"\x83", 0x83, "\x83", 1},  // a lead byte with nothing after it stands alone
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        KestTextScanner s(c.text.c_str(), false);
        EXPECT_EQ(s.PeekChar(), c.code) << c.text;
        EXPECT_EQ(s.GetChar(), c.ch) << c.text;
        s.Advance();
        EXPECT_EQ(static_cast<size_t>(s.GetCursor() - s.GetBegin()), c.step) << c.text;
        s.Advance();  // never past the end
        EXPECT_LE(s.GetCursor(), s.GetEnd());
    }
}

// A match moves the cursor past the literal; a failed one leaves it at 0, even when part of the
// literal fitted, as with "fo" against "font". Folding applies only when exact is false.
TEST(KestTextScanner, MatchFoldsAsciiLettersOnly) {
    struct Case {
        std::string text;
        const char* literal;
        bool exact;
        bool match;
        size_t after;  // cursor offset afterwards
    } cases[] = {
        {"FONT x", "font", false, true, 4},
        {"Font", "font", false, true, 4},
        {"FONT", "font", true, false, 0},
        {"font", "font", true, true, 4},
        {kSo, "\\", false, false, 0},               // no "\" inside a double-byte character
        {"\x83\x41", "\x83\x61", false, false, 0},  // "ア" is not "ヂ" folded
        {"fo", "font", false, false, 0},
        {"", "a", false, false, 0},
    };
    for (const Case& c : cases) {
        KestTextScanner s(c.text.c_str(), false);
        EXPECT_EQ(s.Match(c.literal, c.exact), c.match) << c.text << " / " << c.literal;
        EXPECT_EQ(static_cast<size_t>(s.GetCursor() - s.GetBegin()), c.after) << c.text;
    }
}

// The cursor stops on the delimiter and not behind it: "abc>def" ends at offset 3. In the third
// case 'a', the two bytes of kSo and 'b' make 4, the offset of the real backslash.
TEST(KestTextScanner, ReadUntilStopsOnTheDelimiter) {
    struct Case {
        std::string text;
        const char* delimiter;
        HRESULT result;
        std::string out;
        size_t after;
    } cases[] = {
        {"abc>def", ">", S_OK, "abc", 3},
        {"abcdef", ">", E_FAIL, "", 0},
        {"a" + kSo + "b\\c", "\\", S_OK, "a" + kSo + "b", 4},  // the trail byte is skipped over
        {"xEND", "end", S_OK, "x", 1},
    };
    for (const Case& c : cases) {
        KestTextScanner s(c.text.c_str(), false);
        // Filled beforehand to show that a delimiter which is not found empties the output, while
        // the cursor stays at the start.
        std::string out = "previous";
        EXPECT_EQ(s.ReadUntil(c.delimiter, &out, false), c.result) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(static_cast<size_t>(s.GetCursor() - s.GetBegin()), c.after) << c.text;
    }
    KestTextScanner s("key=value", false);
    EXPECT_EQ(s.ReadUntilString("=", true), "key");
    // The first call left the cursor on "=", and the rest, "=value", holds no ";", so the answer
    // is empty.
    EXPECT_EQ(s.ReadUntilString(";", true), "");
}

// Leading blanks and the sign count as read: "  -12x" ends at 2 + 1 + 2 = 5. A number that is too
// large is still read to its last digit, so the 20 nines leave the cursor on the semicolon.
TEST(KestTextScanner, ReadIntSaturatesAtThe32BitLimits) {
    struct Case {
        const char* text;
        HRESULT result;
        // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit
        // int before the minus is applied.
        int32_t value;
        size_t after;
    } cases[] = {
        {"  -12x", S_OK, -12, 5},
        {"+7", S_OK, 7, 2},
        {"+", E_FAIL, 0, 1},
        {"-x", E_FAIL, 0, 1},
        {"2147483647", S_OK, 2147483647, 10},
        {"2147483648", S_OK, 2147483647, 10},
        {"-2147483648", S_OK, -2147483647 - 1, 11},
        {"-2147483649", S_OK, -2147483647 - 1, 11},
        {"99999999999999999999;", S_OK, 2147483647, 20},
    };
    for (const Case& c : cases) {
        KestTextScanner s(c.text, false);
        // 99 is not an expected result, so a sign without digits is seen to write 0 even though it
        // fails.
        int32_t value = 99;
        EXPECT_EQ(s.ReadInt(&value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(s.GetCursor() - s.GetBegin()), c.after) << c.text;
    }
    KestTextScanner blank(" \t", false);
    int32_t untouched = 5;
    EXPECT_EQ(blank.ReadInt(&untouched), E_FAIL);
    // With nothing but blanks the call fails before it writes, unlike the case of a lone sign.
    EXPECT_EQ(untouched, 5);
}

TEST(KestTextScanner, BlanksAndLineEnds) {
    const char* text = " \t\r\nx";
    const char* cursor = text;
    // Line ends count as blanks here, so all four bytes are skipped. The result is S_OK because
    // text remains; blanks up to the very end give E_FAIL, as below.
    EXPECT_EQ(KestSkipBlanks(&cursor), S_OK);
    EXPECT_EQ(cursor, text + 4);

    KestTextScanner s(" \r\n\t ", false);
    EXPECT_EQ(s.SkipBlanks(), E_FAIL);
    EXPECT_TRUE(s.IsEnd());

    KestTextScanner lines("\r\n\r x", false);
    // Only CR and LF are taken, in any mix, so the scan stops at the blank. The second call
    // returns false because it has nothing to skip.
    EXPECT_TRUE(lines.SkipLineEnds());
    EXPECT_EQ(lines.PeekChar(), ' ');
    EXPECT_FALSE(lines.SkipLineEnds());
}

TEST(KestTextScanner, CopiesReadTheSameTextAndOnlyTheOwnerReleasesIt) {
    std::string source = "ab";
    auto owner = std::make_unique<KestTextScanner>(source.c_str(), true);
    source[0] = 'z';  // the scanner reads its own copy
    EXPECT_TRUE(owner->OwnsText());
    {
        KestTextScanner copy;
        // The copy stays on "a" while the owner moves on to "b". Both point into the same text, so
        // a copy must not be used after its owner is gone.
        owner->CopyAndAdvance(&copy);
        EXPECT_FALSE(copy.OwnsText());
        EXPECT_EQ(copy.GetChar(), "a");
        EXPECT_EQ(copy.GetBegin(), owner->GetBegin());
    }  // the copy goes first; the owner's text stays
    EXPECT_EQ(owner->GetChar(), "b");
}

}  // namespace
