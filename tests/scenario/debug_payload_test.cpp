// The received texts of the script receiver: the handler's copy and marker scan, and what a
// text asks for (commands, their parts and the four error kinds).
#include <gtest/gtest.h>

#include <string>

#include "scenario/sc_debug_payload.h"

namespace {

// Both tests build their texts from these two markers, so the handler's scan and the parser are
// checked against the same framing.
const std::string kBegin = "###AVG_DEBUG_EXCEL_DATA_BEGIN###";
const std::string kEnd = "###AVG_DEBUG_EXCEL_DATA_END###";

TEST(DebugPayload, HandlerAcceptsTextsBetweenTheMarkers) {
    struct Case {
        // A std::string, so a row can carry a zero byte past its middle; the row with one needs
        // the length given, since a plain "\0" literal would add nothing.
        std::string bytes;
        bool accepted;
    } cases[] = {
        {kBegin + "\r\nexec_this\r\n" + kEnd, true},
        {kBegin + kEnd, true},
        {kBegin + "\r\nexec_this\r\n", false},                            // no end marker
        {"x" + kBegin + kEnd, false},                                     // not at the start
        {"###avg_debug_excel_data_begin###" + kEnd, false},               // case counts
        {kBegin + std::string("\0", 1) + kEnd, false},                    // the copy ends at a zero
        {kBegin + "\x81#" + kEnd.substr(1), false},                       // "#" is a trail byte here
        {kBegin + "\x81\x40" + kEnd, true},
    };
    for (const Case& c : cases) {
        // The copy comes first and the scan sees only its result: in the zero byte row the end
        // marker lies after the zero, is lost with the copy, and the text is refused.
        EXPECT_EQ(KestScIsDebugText(KestScDebugText(c.bytes)), c.accepted) << c.bytes;
    }
}

TEST(DebugPayload, CommandsAndErrors) {
    // The line break after the begin marker is part of the format: rows built on kBegin alone give
    // kBadData, even with a valid command behind it.
    const std::string head = kBegin + "\r\n";
    struct Case {
        std::string text;
        KestScDebugPayload::Kind kind;
        // The rows between "begin" and "end", blank lines dropped and each kept with its "\r\n".
        // It stays empty on an error: the kNoEnd row holds "1,,a" yet expects "".
        std::string script;
        // Runs up to the next comma; with none, as in "exec_from,main", it takes the rest of the
        // text, end marker included, and row is 0.
        std::string file;
        // Read as a leading number: " -3x" gives -3.
        int32_t row;
    } cases[] = {
        {head + "exec_this\r\nbegin\r\n%line%,%seq%\r\n\r\n\n1,,a\r\nEnD\r\n" + kEnd, KestScDebugPayload::kExecThis,
         "%line%,%seq%\r\n1,,a\r\n", "", 0},
        {head + "exec_this\r\nbegin\r\nend\r\n" + kEnd, KestScDebugPayload::kExecThis, "", "", 0},
        {head + "exec_this\r\nbegin\r\nendless\r\nend\r\n" + kEnd, KestScDebugPayload::kExecThis, "endless\r\n", "", 0},
        {head + "exec_this\r\nbegun\r\nend\r\n" + kEnd, KestScDebugPayload::kNoBegin, "", "", 0},
        {head + "exec_this\r\nbegin\r\n1,,a\r\n" + kEnd, KestScDebugPayload::kNoEnd, "", "", 0},
        {head + "exec_this\r\nbegin\r\nend\n" + kEnd, KestScDebugPayload::kNoEnd, "", "", 0},
        {head + "exec_from,main,10\r\n" + kEnd, KestScDebugPayload::kExecFrom, "", "main", 10},
        {head + "exec_from,main, -3x\r\n" + kEnd, KestScDebugPayload::kExecFrom, "", "main", -3},
        {head + "exec_from,main\r\n" + kEnd, KestScDebugPayload::kExecFrom, "", "main\r\n" + kEnd, 0},
        {head + "exec_frame,main,1\r\n" + kEnd, KestScDebugPayload::kBadCommand, "", "", 0},
        {kBegin + "exec_this\r\n" + kEnd, KestScDebugPayload::kBadData, "", "", 0},
        {kBegin + "\n" + kEnd, KestScDebugPayload::kBadData, "", "", 0},
    };
    for (const Case& c : cases) {
        const KestScDebugPayload p = KestScParseDebugPayload(c.text);
        EXPECT_EQ(p.kind, c.kind) << c.text;
        EXPECT_EQ(p.script, c.script) << c.text;
        EXPECT_EQ(p.file, c.file) << c.text;
        EXPECT_EQ(p.row, c.row) << c.text;
    }
    EXPECT_STREQ(KestScParseDebugPayload("x").Message(), "異常データ");
    // These texts have no end marker and still parse as far as their command; requiring the marker
    // is left to KestScIsDebugText.
    EXPECT_STREQ(KestScParseDebugPayload(head + "exec_this\r\nx").Message(), "コマンドエラー(0)");
    EXPECT_EQ(KestScParseDebugPayload(head + "exec_from,a,1").Message(), nullptr);
}

}  // namespace
