// The texts of the developer mode's live script receiver: what the receiver's message handler
// accepts, and what a received text asks for. Shared by the receiver, `kesttool send` (which
// refuses what the receiver would not run as sent) and the fuzz target.
//
//   if (KestScIsDebugText(bytes)) received = KestScDebugText(bytes);
//   KestScDebugPayload p = KestScParseDebugPayload(received);
//   if (p.kind == KestScDebugPayload::kExecThis) ... p.script ...
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The markers that enclose a received text.
inline constexpr char kKestScDebugBegin[] = "###AVG_DEBUG_EXCEL_DATA_BEGIN###";
inline constexpr char kKestScDebugEnd[] = "###AVG_DEBUG_EXCEL_DATA_END###";

struct KestScDebugPayload {
    enum Kind {
        kBadData,       // no header line: "異常データ", the receiver ends
        kExecThis,      // script: the collected lines, each ended by "\r\n"
        kExecFrom,      // file and row
        kNoBegin,       // "コマンドエラー(0)"
        kNoEnd,         // "コマンドエラー(1)"
        kBadCommand,    // "異常コマンド"
    };
    Kind kind = kBadData;
    std::string script;
    std::string file;
    int32_t row = 0;

    // The message the receiver shows for an error kind (UTF-8), or null for a command.
    const char* Message() const;
};

// The text as the handler copies it: the bytes up to the first zero byte.
std::string KestScDebugText(std::string_view bytes);
// The handler's test of a copied text: it begins with the begin marker and the end marker
// follows it, searched character by character (a double-byte character is one).
bool KestScIsDebugText(std::string_view text);
// What a received text asks for (never fails: an unusable text gives its error kind).
KestScDebugPayload KestScParseDebugPayload(std::string_view text);
