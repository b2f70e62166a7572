#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

struct LitCase {
    const char* utf8;
    const char* cp932;
};

TEST(Text, ProgramLiteralsReachTheEngineAsCp932) {
    const LitCase cases[] = {
        {"エラー", "\x83\x47\x83\x89\x81\x5B"},
        {"システムを終了します", "\x83\x56\x83\x58\x83\x65\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7"},
        {"終了してもよろしいですか？",
         "\x8F\x49\x97\xB9\x82\xB5\x82\xC4\x82\xE0\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48"},
        {"表", "\x95\x5C"},
        {"\\", "\\"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(kp::Lit(c.utf8), c.cp932) << c.utf8;
        // The same literal comes back as the same stored text.
        EXPECT_EQ(kp::Lit(c.utf8), kp::Lit(c.utf8));
    }
}

TEST(Text, ConversionFailsClosedOnInvalidBytes) {
    std::string out = "x";
    EXPECT_FALSE(kp::SjisToUtf8("\x81", out));  // lone lead byte
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(kp::SjisToUtf8("\x95\x5C", out));
    EXPECT_EQ(out, "表");
}

// The lossy form shows a character that does not convert as one U+FFFD and reads on in step: a
// lead byte takes its trail byte with it, whatever that byte is.
TEST(Text, LossyConversionKeepsStepPastCharactersThatDoNotConvert) {
    const struct {
        std::string cp932;
        const char* utf8;
    } cases[] = {
        // The face codes have no character; the closing bracket after them stays whole.
        {"\x81\x75\x98\x80\x98\x87\x81\x76", "「\uFFFD\uFFFD」"},
        {std::string("\x98\x80", 2) + "abc", "\uFFFDabc"},
        // A lone lead byte at the end.
        {"a\x81", "a\uFFFD"},
        {"\x95\x5C\x98", "表\uFFFD"},
        // A lead byte with a byte that is no trail byte: both go, the ASCII after them stays.
        {"\x81\x20x", "\uFFFDx"},
        {"\xFC\xFCok", "\uFFFDok"},
        // A byte without a character on its own.
        {"a\xFD" "b", "a\uFFFDb"},
        // 0x5C as a trail byte is part of its character, after a face code as anywhere.
        {"\x98\x81\x95\x5C\\", "\uFFFD表\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kp::SjisToUtf8Lossy(c.cp932), c.utf8) << c.utf8;
}

}  // namespace
