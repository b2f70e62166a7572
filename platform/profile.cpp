#include "platform/profile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/path.h"
#include "platform/posix_io.h"
#include "platform/text.h"

namespace kp {
namespace {

// Profiles are small; a larger file is not a settings file and is not read.
constexpr off_t kMaxProfileSize = 16 * 1024 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Kind { Other, Section, Key };

struct Line {
    std::string_view text;  // without its line end
    std::string_view eol;   // "\r\n", "\n" or "" (last line)
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, quotes kept
};

std::vector<Line> Parse(std::string_view file) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t nl = file.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text = file.substr(pos);
            pos = file.size();
        } else {
            size_t end = nl;
            if (end > pos && file[end - 1] == '\r') --end;
            line.text = file.substr(pos, end - pos);
            line.eol = file.substr(end, nl + 1 - end);
            pos = nl + 1;
        }
        std::string_view t = line.text;
        // A UTF-8 byte-order mark (editors write one) is read past: the first line keeps it
        // for a rewrite, but it is no part of a section or key name.
        if (lines.empty() && t.substr(0, 3) == kByteOrderMark) t.remove_prefix(3);
        t = Trim(t);
        if (!t.empty() && t[0] == '[') {
            line.kind = Kind::Section;
            size_t close = std::string_view::npos;
            for (size_t i = 1; i < t.size(); ++i) {
                if (IsSjisLead(static_cast<unsigned char>(t[i])) && i + 1 < t.size()) {
                    ++i;
                    continue;
                }
                if (t[i] == ']') {
                    close = i;
                    break;
                }
            }
            line.name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (!t.empty() && t[0] != ';') {
            size_t eq = t.find('=');  // '=' is never a trail byte
            if (eq != std::string_view::npos) {
                line.kind = Kind::Key;
                line.name = Trim(t.substr(0, eq));
                line.value = Trim(t.substr(eq + 1));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Index of the first line of the first section named `section` (its header), or npos.
size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Kind::Section && SameNameNoCase(lines[i].name, section)) return i;
    return std::string::npos;
}

// Index of the line of `key` in the first section named `section`, or npos.
size_t FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    const size_t s = FindSection(lines, section);
    if (s == std::string::npos) return s;
    for (size_t i = s + 1; i < lines.size() && lines[i].kind != Kind::Section; ++i) {
        if (lines[i].kind == Kind::Key && SameNameNoCase(lines[i].name, key)) return i;
    }
    return std::string::npos;
}

bool ReadWholeFile(const std::string& host, std::string& out, bool& missing) {
    out.clear();
    missing = false;
    const int fd = detail::OpenRegularForRead(host, missing);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > kMaxProfileSize) {
        close(fd);
        return false;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > static_cast<size_t>(kMaxProfileSize)) {
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}


void CopyLimited(std::string_view v, uint32_t bufferSize, std::string& out) {
    if (bufferSize == 0) {
        out.clear();
        return;
    }
    size_t limit = bufferSize - 1;
    if (v.size() <= limit) {
        out.assign(v);
        return;
    }
    size_t cut = 0;
    for (size_t i = 0; i < limit;) {
        const size_t len = SjisCharLen(v, i);
        if (i + len > limit) break;
        i += len;
        cut = i;
    }
    out.assign(v.substr(0, cut));
}

bool HasLineBreak(std::string_view s) { return s.find('\n') != s.npos || s.find('\r') != s.npos; }

}  // namespace

uint32_t ReadProfileStringHost(std::string_view section, std::string_view key, std::string_view defaultValue,
                               std::string& out, const std::string& hostFile, uint32_t bufferSize) {
    section = Trim(section);  // blanks around the names asked for do not count
    key = Trim(key);
    std::string file;
    bool missing = false;
    std::string_view result = defaultValue;
    if (ReadWholeFile(hostFile, file, missing)) {
        const std::vector<Line> lines = Parse(file);
        const size_t at = FindKey(lines, section, key);
        if (at != std::string::npos) result = Unquote(lines[at].value);
    }
    CopyLimited(result, bufferSize, out);
    return static_cast<uint32_t>(out.size());
}

namespace {

// Writes one key; the file is replaced as a whole (never through a link at its name).
bool WriteProfile(std::string_view section, std::string_view key, std::string_view value, const std::string& hostFile,
                  detail::ReplaceScope scope) {
    const auto replace = [&](const std::string& data) {
        return detail::ReplaceHostFile(hostFile, data.data(), data.size(), scope);
    };
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != section.npos || key.find('=') != key.npos)
        return false;
    std::string file;
    bool missing = false;
    if (!ReadWholeFile(hostFile, file, missing) && !missing) return false;  // present but unreadable: kept
    std::vector<Line> lines = Parse(file);
    // The file's own line end; CRLF for a new file.
    std::string eol = "\r\n";
    for (const Line& l : lines) {
        if (!l.eol.empty()) {
            eol = std::string(l.eol);
            break;
        }
    }
    std::string keyLine = std::string(key) + "=" + std::string(value);

    std::string result;
    result.reserve(file.size() + keyLine.size() + section.size() + 8);
    auto append = [&](const Line& l) {
        result.append(l.text);
        result.append(l.eol);
    };
    size_t s = FindSection(lines, section);
    if (s == std::string::npos) {
        result = file;
        if (!result.empty() && result.back() != '\n') result += eol;
        result += "[" + std::string(section) + "]" + eol + keyLine + eol;
        return replace(result);
    }
    size_t end = s + 1;  // one past the section's last line
    while (end < lines.size() && lines[end].kind != Kind::Section) ++end;
    size_t found = std::string::npos;
    size_t lastContent = s;  // the key is added after the section's last non-blank line
    for (size_t i = s + 1; i < end; ++i) {
        if (found == std::string::npos && lines[i].kind == Kind::Key && SameNameNoCase(lines[i].name, key)) found = i;
        if (!Trim(lines[i].text).empty()) lastContent = i;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == found) {
            // The key keeps the spelling it has in the file.
            result.append(lines[i].name);
            result += "=";
            result.append(value);
            result.append(lines[i].eol);
            continue;
        }
        append(lines[i]);
        if (found == std::string::npos && i == lastContent) {
            if (lines[i].eol.empty()) result += eol;
            result += keyLine;
            // Keep the file's ending: the new line ends the same way the line before it did.
            result += (lines[i].eol.empty() && i + 1 == lines.size()) ? "" : eol;
        }
    }
    return replace(result);
}

}  // namespace

bool WriteProfileStringHost(std::string_view section, std::string_view key, std::string_view value,
                            const std::string& hostFile) {
    return WriteProfile(section, key, value, hostFile, detail::ReplaceScope::AnyFolder);
}

std::string ProfileFault(std::string_view cp932File) {
    std::string host;
    if (!MapPath(cp932File, host)) return std::string();
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
    if (st.st_size > kMaxProfileSize) {
        return "is larger than the settings reader's bound of 16 MiB (" + std::to_string(st.st_size) +
               " bytes): none of it is read";
    }
    std::string file;
    bool missing = false;
    if (!ReadWholeFile(host, file, missing)) {
        // Grown past the bound between the look and the read.
        return missing ? std::string() : "is larger than the settings reader's bound of 16 MiB: none of it is read";
    }
    const size_t zero = file.find('\0');
    if (zero == std::string::npos) return std::string();
    // The line and the key of the first zero byte: the program's texts end at their first zero
    // byte, so a value that holds one is cut there.
    std::string_view section;
    size_t number = 0;
    for (const Line& line : Parse(file)) {
        ++number;
        if (line.kind == Kind::Section) section = line.name;
        const size_t begin = static_cast<size_t>(line.text.data() - file.data());
        if (zero >= begin + line.text.size() + line.eol.size()) continue;
        std::string where = "holds a zero byte in line " + std::to_string(number);
        if (line.kind == Kind::Key) {
            where += ", in the value of [" + std::string(section) + "] " + std::string(line.name) + " (\"" +
                     std::string(line.value) + "\")";
        }
        return where + ": a settings file is text, and a value ends at a zero byte";
    }
    return "holds a zero byte: a settings file is text";
}

bool ProfileHasKey(std::string_view section, std::string_view key, std::string_view cp932File) {
    std::string host;
    std::string file;
    bool missing = false;
    if (!MapPath(cp932File, host) || !ReadWholeFile(host, file, missing)) return false;
    const std::vector<Line> lines = Parse(file);
    if (Trim(key).empty()) return FindSection(lines, Trim(section)) != std::string::npos;
    return FindKey(lines, Trim(section), Trim(key)) != std::string::npos;
}

uint32_t ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                           std::string& out, std::string_view cp932File, uint32_t bufferSize) {
    std::string host;
    if (!MapPath(cp932File, host)) {
        CopyLimited(defaultValue, bufferSize, out);
        return static_cast<uint32_t>(out.size());
    }
    return ReadProfileStringHost(section, key, defaultValue, out, host, bufferSize);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view cp932File) {
    std::string host;
    if (!MapPath(cp932File, host)) return false;
    return WriteProfile(section, key, value, host, detail::ReplaceScope::GameFolder);
}

int32_t ProfileTextToInt(std::string_view text, bool* whole) {
    const std::string_view v = text;
    size_t i = 0;
    while (i < v.size() && IsBlank(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    uint32_t base = 10;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    const size_t digits = i;
    uint32_t n = 0;  // wraps like the original 32-bit reader
    uint64_t exact = 0;  // the number as written, held once it is past any 32-bit value
    for (; i < v.size(); ++i) {
        char c = v[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else break;
        n = n * base + d;
        if (exact <= UINT32_MAX) exact = exact * base + d;
    }
    if (whole != nullptr) {
        size_t end = i;
        while (end < v.size() && IsBlank(v[end])) ++end;
        // Hexadecimal is a bit pattern (0xFFFFFFFF is -1); a decimal number must be one.
        const uint64_t limit = base == 16 ? UINT32_MAX : negative ? uint64_t{INT32_MAX} + 1 : INT32_MAX;
        *whole = i > digits && end == v.size() && exact <= limit;
    }
    if (negative) n = 0u - n;
    return static_cast<int32_t>(n);
}

int32_t ReadProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                       std::string_view cp932File) {
    std::string v;
    ReadProfileString(section, key, "", v, cp932File);
    return v.empty() ? defaultValue : ProfileTextToInt(v);
}

}  // namespace kp
