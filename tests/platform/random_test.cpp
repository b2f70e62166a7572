#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/locale.h"
#include "platform/random.h"

namespace {

TEST(ScriptRandom, FollowsTheScriptGeneratorFromStateOne) {
    EXPECT_EQ(kp::ScriptRandomState(), 1u);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t v : expected) EXPECT_EQ(kp::ScriptRandom(), v);
    // Seeding restarts the sequence; one state serves every caller.
    kp::SeedScriptRandom(1);
    EXPECT_EQ(kp::ScriptRandom(), 41);
    kp::SeedScriptRandom(0);
    EXPECT_EQ(kp::ScriptRandom(), 38);
    EXPECT_EQ(kp::ScriptRandomState(), 2531011u);
    // The state wraps at 32 bits and results stay within 0..32767.
    kp::SeedScriptRandom(0xFFFFFFFFu);
    EXPECT_EQ(kp::ScriptRandomState(), 0xFFFFFFFFu);
    int32_t v = kp::ScriptRandom();
    EXPECT_EQ(kp::ScriptRandomState(), 0xFFFFFFFFu * 214013u + 2531011u);
    EXPECT_EQ(v, static_cast<int32_t>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 32767u));
    for (int i = 0; i < 1000; ++i) {
        int32_t r = kp::ScriptRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(Locale, NumbersUseTheCLocale) {
    // Whatever locale was set before, formatting and parsing go back to ".".
    std::setlocale(LC_ALL, "");
    kp::UseCLocale();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 1.5);
    EXPECT_STREQ(buf, "1.50");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
