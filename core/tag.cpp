// The effect-line reader (see tag.h).
#include "core/tag.h"

#include "core/report.h"
#include "core/text_scanner.h"
#include "platform/text.h"
#include "scenario/sc_player.h"

namespace {

// Fault numbers of the messages: 0 no '<', 1 empty tag, 2 end in the word, 4 end in a key,
// 6/7 end in a double-quoted value (7 right after a backslash), 8/9 the same for single
// quotes, 10/11 for an unquoted value, 12 end after a key.
HRESULT Fault(IKScPlayer* player, int32_t number) {
    if (player != nullptr) {
        const std::string message = KestFormatMessage(kp::Lit("コマンド書式エラー(%d)"), number);
        player->Log(message.c_str());
    }
    return KEST_SC_E_FORMAT;
}

bool At(const KestTextScanner& s, char c) { return !s.IsEnd() && s.PeekChar() == static_cast<unsigned char>(c); }

// Characters up to (not including) one of the stop bytes. False when the text ends first.
bool ReadUpTo(KestTextScanner& s, const char* stops, std::string& out) {
    out.clear();
    while (!s.IsEnd()) {
        const uint16_t c = s.PeekChar();
        if (c < 0x80) {
            for (const char* p = stops; *p != '\0'; ++p) {
                if (c == static_cast<unsigned char>(*p)) return true;
            }
        }
        out += s.GetChar();
        s.Advance();
    }
    return false;
}

// A value up to the closing byte (consumed when it is a quote), with backslash escapes.
// Answers 0, or the fault number for the end of the text inside (`endFault`) or right after a
// backslash (`endFault + 1`).
int32_t ReadValue(KestTextScanner& s, const char* stops, bool quoted, int32_t endFault, std::string& out) {
    out.clear();
    for (;;) {
        if (s.IsEnd()) return endFault;
        const uint16_t c = s.PeekChar();
        if (c == '\\') {
            s.Advance();
            if (s.IsEnd()) return endFault + 1;
            out += s.GetChar();
            s.Advance();
            continue;
        }
        if (c < 0x80) {
            bool stop = false;
            for (const char* p = stops; *p != '\0'; ++p) stop = stop || c == static_cast<unsigned char>(*p);
            if (stop) {
                if (quoted) s.Advance();
                return 0;
            }
        }
        out += s.GetChar();
        s.Advance();
    }
}

}  // namespace

HRESULT KestScScanEffectTags(IKScPlayer* player, const char* text, std::vector<KestTag>& out, KestTagFault* fault) {
    KestTextScanner s(text, false);
    KestTagFault here;
    const auto Fail = [&](IKScPlayer* to, int32_t number) {
        if (fault != nullptr) {
            here.number = number;
            *fault = here;
        }
        return Fault(to, number);
    };
    for (;;) {
        if (FAILED(s.SkipBlanks())) return S_OK;
        here = KestTagFault();
        here.at = static_cast<size_t>(s.GetCursor() - s.GetBegin());
        if (!s.Match("<", true)) return Fail(player, 0);
        s.SkipBlanks();
        if (At(s, '>')) return Fail(player, 1);
        KestTag tag;
        tag.begin = here.at;
        if (!ReadUpTo(s, " >", tag.word)) {
            here.word = tag.word;
            return Fail(player, 2);
        }
        here.word = tag.word;
        for (;;) {
            s.SkipBlanks();
            if (s.Match(">", true)) break;
            std::string key;
            if (!ReadUpTo(s, "= >", key)) return Fail(player, 4);
            here.key = key;
            if (FAILED(s.SkipBlanks())) return Fail(player, 12);
            std::string value = "true";
            if (s.Match("=", true)) {
                s.SkipBlanks();
                int32_t failed = 0;
                if (s.Match("\"", true)) {
                    failed = ReadValue(s, "\"", true, 6, value);
                } else if (s.Match("'", true)) {
                    failed = ReadValue(s, "'", true, 8, value);
                } else {
                    failed = ReadValue(s, " >", false, 10, value);
                }
                if (failed != 0) return Fail(player, failed);
            }
            if (tag.params.count(key) != 0) tag.repeated.push_back(key);
            tag.params[key] = value;
        }
        tag.end = static_cast<size_t>(s.GetCursor() - s.GetBegin());
        out.push_back(std::move(tag));
    }
}
