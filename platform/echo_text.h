// A user's input shown back to them (a line of the input script that cannot be read, a value
// of a variable that names nothing): its bytes may hold terminal controls that would move the
// cursor, recolour or clear the screen, or retitle the window of whoever reads the message.
// The echo shows them as escapes instead; printable UTF-8 passes as it is.
//
//   std::fprintf(stderr, "script: cannot read \"%s\"\n", kp::EchoText(line).c_str());
#pragma once
#include <string>
#include <string_view>

namespace kp {

// `bytes` with every control and every byte that is not valid UTF-8 escaped: C0 controls, DEL
// and stray bytes as \xNN, C1 controls and the invisible characters that reorder or split a
// terminal's line (U+2028, U+2029, the bidirectional marks and overrides, U+FEFF) as \u{NNNN}.
std::string EchoText(std::string_view bytes);

}  // namespace kp
