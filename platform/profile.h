// INI profile files ("config.cfg", "game.ini"), read and written the way the engine's
// original platform did: CP932 bytes, CRLF or LF lines, section and key names compared
// ignoring ASCII case, ";" comment lines, blanks around names and values trimmed, one pair of
// surrounding quotes removed from a value, the first of duplicate sections and keys wins. A
// UTF-8 byte-order mark at the start of the file is read past (and kept when it is rewritten).
// Files are named by CP932 resource names relative to the game folder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

// The value of `key` in `section`, or `defaultValue` when the file, the section or the key is
// missing. The value is cut to `bufferSize` - 1 bytes (never inside a double-byte character),
// as a fixed result buffer of that size would hold it. Returns the length of `out`.
uint32_t ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                           std::string& out, std::string_view cp932File, uint32_t bufferSize = 1024);

// The value read as an integer: `defaultValue` when absent or empty; otherwise leading blanks,
// a sign and a "0x" (hexadecimal) prefix are allowed, reading stops at the first other
// character, and no digits give 0.
int32_t ReadProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                       std::string_view cp932File);

// A value's text read as ReadProfileInt reads it (the caller gives its default for an empty
// text). `whole`, when given, tells whether the text is one number as written: a sign, then
// digits (or "0x" and hexadecimal digits) to its end, blanks around, within 32 bits (past them
// the reader wraps), so that a caller can name "abc" (read as 0) or "12x" (read as 12).
int32_t ProfileTextToInt(std::string_view text, bool* whole = nullptr);

// Sets `key` in `section` to `value`: replaces the key's line in place, or adds the key at the
// end of its section, or adds the section at the end of the file (creating the file). Every
// other line is kept byte for byte, and new lines use the file's own line ends (CRLF for a new
// file). The file is replaced through a temporary file, so a failed write leaves it intact.
// False when the file cannot be written, or when a name or the value holds a line break (or a
// name is empty, or the section name holds "]"), which would change the file's structure.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view cp932File);

// Why the settings reader cannot read the file as written, in words that follow its name:
// larger than the reader's bound of 16 MiB (none of it is read), or holding a zero byte (named
// with its line and key). Empty when neither is so, or when the file is missing or no regular
// file (the caller names those).
std::string ProfileFault(std::string_view cp932File);

// Whether the file holds the section, compared as the reader compares names; with a non-empty
// `key`, whether that section (its first occurrence, the one the reader reads) holds the key.
// False for a file the reader cannot read.
bool ProfileHasKey(std::string_view section, std::string_view key, std::string_view cp932File);

// The same on a host path (tools and tests that work outside the game folder).
uint32_t ReadProfileStringHost(std::string_view section, std::string_view key, std::string_view defaultValue,
                               std::string& out, const std::string& hostFile, uint32_t bufferSize = 1024);
bool WriteProfileStringHost(std::string_view section, std::string_view key, std::string_view value,
                            const std::string& hostFile);

}  // namespace kp
