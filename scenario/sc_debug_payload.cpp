// The received texts of the live script receiver (see sc_debug_payload.h).
#include "scenario/sc_debug_payload.h"

#include <cstring>

#include "data/csv_read.h"
#include "platform/text.h"

namespace {

// Filters a received text and turns it into a command in three steps: the copy is cut at the first
// zero byte, the marker test accepts or refuses it, and the parser reads it from front to back
// with one offset. The helpers compare at that offset, which must not exceed the text's size,
// because the subtraction is unsigned.
bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// "end\r\n" at `at`, letters without regard to case.
bool IsEndLine(std::string_view text, size_t at) {
    // Five bytes are three letters plus CR LF, so an "end" without its line end counts as script.
    if (text.size() - at < 5) return false;
    for (size_t i = 0; i < 3; ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "end"[i]) return false;
    }
    return text[at + 3] == '\r' && text[at + 4] == '\n';
}

}  // namespace

const char* KestScDebugPayload::Message() const {
    switch (kind) {
    case kBadData: return "異常データ";
    case kNoBegin: return "コマンドエラー(0)";
    case kNoEnd: return "コマンドエラー(1)";
    case kBadCommand: return "異常コマンド";
    default: return nullptr;
    }
}

std::string KestScDebugText(std::string_view bytes) {
    const size_t zero = bytes.find('\0');
    // Without a zero byte, find gives npos and substr keeps the whole text.
    return std::string(bytes.substr(0, zero));
}

bool KestScIsDebugText(std::string_view text) {
    const std::string_view begin = kKestScDebugBegin;
    const std::string_view end = kKestScDebugEnd;
    if (!StartsWith(text, 0, begin)) return false;
    for (size_t at = begin.size(); at < text.size(); at += kp::SjisCharLen(text, at)) {
        if (StartsWith(text, at, end)) return true;
    }
    return false;
}

KestScDebugPayload KestScParseDebugPayload(std::string_view text) {
    KestScDebugPayload out;
    // Stricter than KestScIsDebugText: the begin marker needs CR LF directly after it, so an
    // accepted text can still come out as kBadData.
    const std::string header = std::string(kKestScDebugBegin) + "\r\n";
    if (!StartsWith(text, 0, header)) return out;
    size_t at = header.size();

    if (StartsWith(text, at, "exec_this\r\n")) {
        at += 11;
        if (!StartsWith(text, at, "begin\r\n")) {
            out.kind = KestScDebugPayload::kNoBegin;
            return out;
        }
        at += 7;
        while (at < text.size()) {
            // Tested only where a line starts, so "friend" does not end the script; whatever
            // follows the end line is ignored.
            if (IsEndLine(text, at)) {
                out.kind = KestScDebugPayload::kExecThis;
                return out;
            }
            const size_t start = at;
            while (at < text.size() && !IsLineEnd(text[at])) at += kp::SjisCharLen(text, at);
            out.script.append(text.substr(start, at - start));
            // A run of CR and LF is one line end: empty lines vanish.
            while (at < text.size() && IsLineEnd(text[at])) ++at;
            // Line ends are unified: "a\n\nb\r\nend\r\n" gives "a\r\nb\r\n".
            out.script += "\r\n";
        }
        // Lines collected before the missing end must not be left beside an error kind.
        out.script.clear();
        out.kind = KestScDebugPayload::kNoEnd;
        return out;
    }
    if (StartsWith(text, at, "exec_from,")) {
        at += 10;
        const size_t comma = text.find(',', at);
        // "exec_from,a.csv,12" gives file "a.csv" and row 12; without a second comma, the file
        // takes all the remaining text.
        out.file = std::string(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        const std::string number = comma == std::string_view::npos ? std::string() : std::string(text.substr(comma + 1));
        out.row = KestCsvParseInt(number.c_str());
        out.kind = KestScDebugPayload::kExecFrom;
        return out;
    }
    out.kind = KestScDebugPayload::kBadCommand;
    return out;
}
