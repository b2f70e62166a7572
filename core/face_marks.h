// The face marks of page text and how a person reads game text. A writer types a face mark
// ("（驚）", "――"); the scenario turns it into one two-byte code in the gap of the kanji table
// (0x9880 to 0x9887), which the game's text font draws as a small picture. Those codes have no
// character of their own, so every text shown to a person (a tool's page lines, a report, a
// log line on standard error) goes through KestTextForPerson, which writes them back as marks.
//
//   std::printf("%s\n", KestTextForPerson(KestNodeValueText(page, "text/text")).c_str());
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One face mark: its text as written (UTF-8 here; kp::Lit gives its CP932 bytes) and its code.
struct KestScFaceMark {
    const char* text;
    uint16_t code;
};
inline constexpr KestScFaceMark kKestScFaceMarks[] = {
    {"（驚）", 0x9880}, {"（怒）", 0x9881}, {"（汗）", 0x9882}, {"（泣）", 0x9883},
    {"（照）", 0x9884}, {"（笑）", 0x9885}, {"（俯）", 0x9886}, {"――", 0x9887},
};

// The UTF-8 a person reads for a CP932 text of the game: each face code as its mark, the rest
// as kp::SjisToUtf8Lossy shows it (a character that does not convert is one U+FFFD, the text
// after it in step).
std::string KestTextForPerson(std::string_view cp932);
