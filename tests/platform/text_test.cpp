#include <gtest/gtest.h>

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
    EXPECT_EQ(kp::SjisToUtf8Lossy("a\x81"), "a?");
}

}  // namespace
