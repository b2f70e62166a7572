// Text at the platform edge. Inside the system text is CP932 (Shift-JIS) bytes;
// the host speaks UTF-8. Conversion happens only here, through iconv "CP932".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kp {

// CP932 -> UTF-8. Returns false (and leaves `out` empty) on bytes that do not convert.
bool SjisToUtf8(std::string_view sjis, std::string& out);
// UTF-8 -> CP932. Returns false (and leaves `out` empty) on characters without a CP932 form.
bool Utf8ToSjis(std::string_view utf8, std::string& out);

// Lenient forms for display (titles, message boxes, debug output): a character that does not
// convert (a lead byte with its trail byte, or one byte) becomes one U+FFFD, so the text after
// it stays in step. Game text meant for a person goes through KestTextForPerson
// (core/face_marks.h), which shows the game's picture codes as their marks first.
std::string SjisToUtf8Lossy(std::string_view sjis);

// The program's own Japanese texts are written in the source as UTF-8 and reach the
// engine through this call: the CP932 form of a UTF-8 literal, converted once and kept
// for the life of the process (the pointer stays valid). Example: kp::Lit("エラー").
const char* Lit(const char* utf8);

// True when `c` is a CP932 lead byte (0x81-0x9F, 0xE0-0xFC): it always takes the next byte.
inline bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the CP932 character at s[i]: 2 for a lead byte followed by its trail byte, else 1.
inline size_t SjisCharLen(std::string_view s, size_t i) {
    return (IsSjisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// True when the character that begins at s[i] is the full-width space (0x81 0x40). `i` must be
// the start of a character: a trail byte 0x81 followed by 0x40 is not a space.
inline bool IsSjisWideSpace(std::string_view s, size_t i) {
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x81 && static_cast<unsigned char>(s[i + 1]) == 0x40;
}

// Compares two names ignoring the case of single-byte ASCII letters; double-byte characters
// compare exactly (their trail bytes may look like ASCII letters).
bool SameNameNoCase(std::string_view a, std::string_view b);

}  // namespace kp
