// The escaped echo of a user's input (see echo_text.h).
#include "platform/echo_text.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace kp {

namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when the bytes there are
// not one (a stray continuation, a truncated or overlong sequence, a surrogate, past U+10FFFF).
size_t Utf8At(std::string_view s, size_t i, uint32_t& cp) {
    // Reads without a bounds check: the caller must pass i below s.size(), and the later bytes are
    // read only after the length test.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    size_t n = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // C0 and C1 could only start overlong pairs, so two-byte leads begin at C2; likewise any lead
    // above F4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 A6 gives 0x2, then 0x80, then 0x2026.
        cp = (cp << 6) | (b(k) & 0x3Fu);
    }
    // A value the shorter form could hold is overlong: E0 80 80 decodes to 0, below 0x800, and is
    // refused.
    const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Covers one-byte and longer characters alike; EchoText picks the escape's form from the sequence
// length.
bool Hidden(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

std::string EchoText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    char buf[16];
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8At(bytes, i, cp);
        // A bad sequence gives up only its first byte and decoding resumes at the next, so E2 80
        // 41 becomes \xe2\x80A and the valid letter survives.
        if (n == 0 || (n == 1 && Hidden(cp))) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
            out += buf;
            ++i;
        } else if (Hidden(cp)) {
            std::snprintf(buf, sizeof buf, "\\u{%04x}", static_cast<unsigned>(cp));
            out += buf;
            i += n;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {

const char* Ellipsis(ShownCode code) { return code == ShownCode::Cp932 ? "\x81\x63" : "\xE2\x80\xA6"; }

// A malformed UTF-8 byte counts as one character, so the loop in CapText still moves forward.
size_t CharLen(std::string_view text, size_t i, ShownCode code) {
    if (code == ShownCode::Cp932) return SjisCharLen(text, i);
    uint32_t cp = 0;
    const size_t n = Utf8At(text, i, cp);
    return n == 0 ? 1 : n;
}

// The length of a cap's mark ("…(<digits> bytes)") that ends `text`, else 0.
size_t TrailingMark(std::string_view text, ShownCode code) {
    constexpr std::string_view tail = " bytes)";
    // The mark is recognised from its end backwards: tail, digits, bracket, ellipsis. For "…(600
    // bytes)" in UTF-8 that is 7 + 3 + 1 + 3, so 14 is returned.
    if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail) return 0;
    size_t at = text.size() - tail.size();
    const size_t digitsEnd = at;
    while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
    if (at == digitsEnd || at == 0 || text[at - 1] != '(') return 0;
    const std::string_view ellipsis = Ellipsis(code);
    --at;
    if (at < ellipsis.size() || text.substr(at - ellipsis.size(), ellipsis.size()) != ellipsis) return 0;
    return text.size() - (at - ellipsis.size());
}

}  // namespace

std::string CapText(std::string_view text, ShownCode code, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    const size_t mark = TrailingMark(text, code);
    const std::string_view body = text.substr(0, text.size() - mark);
    size_t cut = 0;
    while (cut < body.size()) {
        const size_t next = cut + CharLen(body, cut, code);
        // The limit bounds the kept text only; the mark comes on top. With a limit of 512, a
        // two-byte character starting at byte 511 would end at 513, so the cut stays at 511.
        if (next > limit) break;
        cut = next;
    }
    std::string out(body.substr(0, cut));
    // When only the old mark pushed the text over the limit, the body is kept whole and the text
    // comes back unchanged.
    if (mark != 0) return out + std::string(text.substr(text.size() - mark));
    char count[40];
    std::snprintf(count, sizeof count, "(%zu bytes)", text.size());
    return out + Ellipsis(code) + count;
}

std::string CapLongNames(std::string_view text, ShownCode code) {
    // A run a cap has already made (its head and "…(<n>") stays as it is.
    constexpr size_t kRunLimit = kShownTextBytes + 32;
    std::string out;
    out.reserve(std::min(text.size(), kShownLineBytes + 64));
    size_t i = 0;
    while (i < text.size()) {
        // Searching for the bare space byte is sound in both codes, since second bytes start at
        // 0x40 in code page 932 and at 0x80 in UTF-8.
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view run = text.substr(i, end - i);
        // Runs of 513 to 544 bytes pass uncut too; a longer one is cut to at most 512 bytes plus
        // its mark, which still fits kRunLimit if it is capped again.
        out += run.size() > kRunLimit ? CapText(run, code) : std::string(run);
        // The space is copied only where one was found, so repeated spaces survive and none is
        // added at the end.
        if (end < text.size()) out += ' ';
        i = end + 1;
    }
    return out.size() > kShownLineBytes ? CapText(out, code, kShownLineBytes) : out;
}

std::string LogLineText(std::string_view cp932) {
    // Capping comes before escaping so that no escape is cut in half; the escapes, four characters
    // per control byte, may then carry the line past the cap.
    const std::string capped = CapLongNames(cp932, ShownCode::Cp932);
    std::string out;
    out.reserve(capped.size());
    char buf[8];
    for (const char c : capped) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(b));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kp
