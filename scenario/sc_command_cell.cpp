// The command-cell parser and the comma list (see sc_command_cell.h).
#include "scenario/sc_command_cell.h"

#include "core/report.h"
#include "core/text_scanner.h"
#include "platform/text.h"
#include "scenario/sc_player.h"

namespace {

// Splits script text in one forward pass over a KestTextScanner, which hands out characters as
// strings to append and as codes to compare. The command parser switches between a state between
// parameters, a quoted one and a plain one; the comma list knows no states, quotes or escapes.
bool IsSpaceOrTab(uint16_t c) { return c == ' ' || c == '\t'; }

void SkipSpaces(KestTextScanner& s) {
    while (!s.IsEnd() && IsSpaceOrTab(s.PeekChar())) s.Advance();
}

HRESULT FormatFault(IKScPlayer* player, const char* cell) {
    if (player != nullptr) {
        const std::string message = KestFormatMessage(kp::Lit("書式エラー [%s]"), cell);
        player->Log(message.c_str());
    }
    return KEST_SC_E_FORMAT;
}

}  // namespace

HRESULT KestScParseCommandCell(IKScPlayer* player, const char* text, KestScCommandCell& out) {
    if (text == nullptr || text[0] != '$') return E_FAIL;
    out.word.clear();
    out.params.clear();
    out.emptyAfterQuote.clear();
    KestTextScanner s(text, false);
    // Only a space ends the word; a tab would stay part of it.
    while (!s.IsEnd() && s.PeekChar() != ' ') {
        out.word += s.GetChar();
        s.Advance();
    }
    SkipSpaces(s);
    for (;;) {
        // Between parameters.
        SkipSpaces(s);
        if (s.IsEnd()) return S_OK;
        std::string param;
        if (s.PeekChar() == '"') {
            s.Advance();
            for (;;) {
                if (s.IsEnd()) return FormatFault(player, text);
                const std::string ch = s.GetChar();
                s.Advance();
                if (ch == "\"") break;
                if (ch == "\\") {
                    if (s.IsEnd()) return FormatFault(player, text);
                    param += s.GetChar();
                    s.Advance();
                } else {
                    param += ch;
                }
            }
            out.params.push_back(param);
            // Back to "between" without a separator: a comma right here ends an empty
            // plain parameter.
            SkipSpaces(s);
            // `$menu "a",b` gives "a", "" and "b": the index stored is 1, the place the empty
            // parameter is about to take when the plain loop meets the comma.
            if (!s.IsEnd() && s.PeekChar() == ',') out.emptyAfterQuote.push_back(out.params.size());
            continue;
        }
        for (;;) {
            if (s.IsEnd()) {
                out.params.push_back(param);
                return S_OK;
            }
            const uint16_t c = s.PeekChar();
            // After a final comma the outer loop finds the end and returns, so `$go a,` has one
            // parameter, where KestSplitCommas makes two parts of "a,".
            if (c == ',') {
                out.params.push_back(param);
                s.Advance();
                SkipSpaces(s);
                break;
            }
            if (c == '"') return FormatFault(player, text);
            // The backslash is dropped and the next character taken untested, so `c\,d` stays one
            // parameter, "c,d".
            if (c == '\\') {
                s.Advance();
                if (s.IsEnd()) return FormatFault(player, text);
            }
            param += s.GetChar();
            s.Advance();
        }
    }
}

std::vector<std::string> KestSplitCommas(const char* text) {
    // Starts with one part, so callers can read the first part even for a null text.
    std::vector<std::string> parts(1);
    if (text == nullptr) return parts;
    KestTextScanner s(text, false);
    while (!s.IsEnd()) {
        if (s.PeekChar() == ',') {
            parts.emplace_back();
        } else {
            parts.back() += s.GetChar();
        }
        s.Advance();
    }
    return parts;
}
