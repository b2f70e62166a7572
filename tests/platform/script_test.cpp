// The input script's waits and the idle end of a run it drives (platform/script_idle.h), and the
// escaped echo of what a user typed (platform/echo_text.h), on the headless backend's clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog.h"
#include "platform/echo_text.h"
#include "platform/headless.h"
#include "platform/script_idle.h"
#include "platform/window.h"
#include "tools/common/message_pump.h"

namespace {

using kestpump::PumpFor;

HWND MakeWindow() {
    kp::WNDCLASS wc;
    wc.proc = kp::DefWindowProc;
    kp::RegisterClass(wc);
    return kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
}

// A wait is a line left until its thing comes or its own time-out ends it, however far past the
// idle limit; its line runs then, and the run ends 60 s after it. Before, a wait that held ended
// the run 60 s after it started.
TEST(ScriptIdle, AWaitHoldsTheRunUntilItEndsThenSixtySecondsCount) {
    const struct {
        const char* name;
        const char* script;   // its wait falls due at 100 ms
        uint32_t comesAt;     // when the debug output writes the text (0: never)
        uint32_t lineRunAt;   // when the wait's line has run (ms from the start)
    } cases[] = {
        {"a text that comes late", "100 wait 500000 text here-it-is\n", 200000, 200000},
        {"a text that never comes: its time-out", "100 wait 150000 text never-comes\n", 0, 150100},
        {"a colour that never comes, clicking", "100 wait 150000 pixel 1 1 010203 clicking 5 5\n", 0, 150100},
        {"lines after a wait move with it", "100 wait 150000 text never-comes\n+100 idle\n", 0, 150200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = MakeWindow();
        const uint32_t start = kp::headless::Now();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(kp::headless::LoadScriptText(c.script));
        kp::ScriptIdleRule idle;
        // Past the idle limit and on to the wait's end: the run does not end while it is pending.
        while (kp::headless::Now() - start + 1000 <= c.lineRunAt) {
            PumpFor(1000);
            if (c.comesAt != 0 && kp::headless::Now() - start >= c.comesAt) kp::DebugOutput("here-it-is\n");
            ASSERT_FALSE(idle.Reached(kp::headless::Now())) << "cut at " << kp::headless::Now() - start << " ms";
        }
        PumpFor(1000);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(kp::headless::ScriptLinesLeft(), 0u);
        const uint32_t ran = kp::headless::ScriptLastLineAt() - start;
        EXPECT_GE(ran, c.lineRunAt);
        EXPECT_LT(ran, c.lineRunAt + 20);
        EXPECT_EQ(idle.CountedFrom(), "its last line (at " + std::to_string(start + ran) + " ms)");
        PumpFor(start + ran + kp::kScriptIdleLimitMs - 1 - kp::headless::Now());
        EXPECT_FALSE(idle.Reached(kp::headless::Now()));
        PumpFor(1);
        EXPECT_TRUE(idle.Reached(kp::headless::Now()));
        kp::DestroyWindow(w);
    }
}

// Activity after the last line moves the end on and is what the end names; one before it is not.
TEST(ScriptIdle, TheLaterOfTheLastLineAndTheLastActivityCounts) {
    HWND w = MakeWindow();
    const uint32_t start = kp::headless::Now();
    ASSERT_TRUE(kp::headless::LoadScriptText("1000 move 1 1\n"));
    kp::ScriptIdleRule idle;
    idle.Activity(start + 500, "the last screen opened or closed");
    PumpFor(2000);
    EXPECT_EQ(idle.CountedFrom(), "its last line (at " + std::to_string(kp::headless::ScriptLastLineAt()) + " ms)");
    PumpFor(40000);
    idle.Activity(kp::headless::Now(), "the last page turned");
    const uint32_t turned = kp::headless::Now();
    PumpFor(59000);
    EXPECT_FALSE(idle.Reached(kp::headless::Now())) << "61 s after the last line, 19 s after the page";
    EXPECT_EQ(idle.CountedFrom(), "the last page turned (at " + std::to_string(turned) + " ms)");
    PumpFor(1000);
    EXPECT_TRUE(idle.Reached(kp::headless::Now()));
    EXPECT_TRUE(kp::ScriptIdleReached(kp::headless::Now(), turned));
    EXPECT_FALSE(kp::ScriptIdleReached(kp::headless::Now(), turned + 1));
    kp::DestroyWindow(w);
}

// What a user typed is echoed with its controls and broken bytes escaped; printable text stays.
TEST(EchoText, EscapesControlsAndBytesThatAreNotUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text 123", "plain text 123"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b" "31m", "\\u{009b}31m"},                       // C1 control sequence introducer
        {"\xe2\x80\xae" "evil", "\\u{202e}evil"},                 // right-to-left override
        {"\xe8\xa1\xa8\xe7\xa4\xba", "\xe8\xa1\xa8\xe7\xa4\xba"},  // 表示
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xe8\xa1", "\\xe8\\xa1"},                                // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                                // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                       // a surrogate
        {"\x95\x5c", "\\x95\\"},                                   // code page 932 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(kp::EchoText(c.in), c.out) << c.out;
}

// A shown text longer than its cap keeps its head, cut at a whole character, then the mark with
// its full length; a text already capped keeps its own mark (and so the length of the whole).
TEST(CapText, CutsAtAWholeCharacterAndNamesTheFullLength) {
    const std::string sjisEllipsis = "\x81\x63", utf8Ellipsis = "\xe2\x80\xa6";
    const std::string hyo = "\x95\x5c";           // 表 in code page 932
    const std::string hyo8 = "\xe8\xa1\xa8";      // 表 in UTF-8
    const struct {
        const char* what;
        std::string in;
        kp::ShownCode code;
        size_t limit;
        std::string out;
    } cases[] = {
        {"fits", "abcd", kp::ShownCode::Cp932, 4, "abcd"},
        {"single bytes", "abcde", kp::ShownCode::Cp932, 4, "abcd" + sjisEllipsis + "(5 bytes)"},
        {"a pair across the cut", "abc" + hyo, kp::ShownCode::Cp932, 4, "abc" + sjisEllipsis + "(5 bytes)"},
        {"a UTF-8 character across the cut", "ab" + hyo8, kp::ShownCode::Utf8, 4, "ab" + utf8Ellipsis + "(5 bytes)"},
        {"already capped: its mark kept", "[a.csv(1):2] " + std::string(8, 'x') + sjisEllipsis + "(700 bytes)",
         kp::ShownCode::Cp932, 16, "[a.csv(1):2] xxx" + sjisEllipsis + "(700 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(kp::CapText(c.in, c.code, c.limit), c.out) << c.what;
    // Names are capped one by one; a line of many names is cut at the line's bound.
    const std::string names = std::string(600, 'a') + " and " + std::string(600, 'b');
    EXPECT_EQ(kp::CapLongNames(names, kp::ShownCode::Utf8),
              std::string(512, 'a') + utf8Ellipsis + "(600 bytes) and " + std::string(512, 'b') + utf8Ellipsis + "(600 bytes)");
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "word ";
    const std::string line = kp::CapLongNames(many, kp::ShownCode::Utf8);
    EXPECT_EQ(line.size(), kp::kShownLineBytes + utf8Ellipsis.size() + std::string("(5000 bytes)").size());
}

// A script line with terminal controls is reported escaped: no control byte reaches standard
// error. Before, the line was written raw.
TEST(EchoText, TheScriptReaderReportsABadLineEscaped) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(kp::headless::LoadScriptText("10 key \x1b[2J\x1b]0;pwned\x07 down\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot read \"10 key \\x1b[2J\\x1b]0;pwned\\x07 down\""), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(err.find('\x07'), std::string::npos);
}

}  // namespace
