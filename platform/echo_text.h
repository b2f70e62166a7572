// A user's input shown back to them (a line of the input script that cannot be read, a value
// of a variable that names nothing): its bytes may hold terminal controls that would move the
// cursor, recolour or clear the screen, or retitle the window of whoever reads the message.
// The echo shows them as escapes instead; printable UTF-8 passes as it is. A long text is capped
// as every shown line is (CapText), and the game's log lines get both in one call (LogLineText).
//
//   std::fprintf(stderr, "script: cannot read \"%s\"\n", kp::EchoText(line).c_str());
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kp {

// `bytes` with every control and every byte that is not valid UTF-8 escaped: C0 controls, DEL
// and stray bytes as \xNN, C1 controls and the invisible characters that reorder or split a
// terminal's line (U+2028, U+2029, the bidirectional marks and overrides, U+FEFF) as \u{NNNN}.
std::string EchoText(std::string_view bytes);

// How many bytes of a text a shown line keeps (a box, a line of the log or of standard error):
// a longer text is cut at a whole character and followed by "…(<n> bytes)" with its full
// length, so a name of megabytes costs a line of a few hundred bytes.
constexpr size_t kShownTextBytes = 512;

// The code of a text to cap: the game's own text (code page 932), or a host's (UTF-8).
enum class ShownCode { Cp932, Utf8 };

// `text` as a shown line holds it: unchanged when it fits `limit` bytes, else cut at a whole
// character and followed by "…(<n> bytes)" (the ellipsis in `code`). A text that already ends
// in such a mark (a box's text put after a position) is cut before the mark and keeps it, so
// its count stays the length of the whole text.
std::string CapText(std::string_view text, ShownCode code, size_t limit = kShownTextBytes);

// A line as long as four capped names: a line longer than this is cut as a text is.
constexpr size_t kShownLineBytes = 4 * kShownTextBytes;

// `text` with every name in it capped (a run without a space longer than a cap leaves, so the
// words around a name of megabytes stay), then cut at kShownLineBytes.
std::string CapLongNames(std::string_view text, ShownCode code);

// A line the game writes to its log (code page 932 bytes): its names capped, then every C0
// control and DEL written as \xNN (a double-byte character never holds one, so the pairs pass
// as they are).
std::string LogLineText(std::string_view cp932);

}  // namespace kp
