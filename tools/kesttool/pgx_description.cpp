// The description file of "kesttool pgx make", read and written (see pgx_description.h).
#include "tools/kesttool/pgx_description.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "render/bg_description_check.h"

namespace kesttool {

namespace {

std::string Trim(const std::string& s) {
    const char* space = " \t\r";
    const size_t b = s.find_first_not_of(space);
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(space);
    return s.substr(b, e - b + 1);
}

// A decimal integer with an optional sign that fits in 32 bits (a Long of the database); a
// number outside that range is named in `why`.
bool ParseNumber(const std::string& text, int32_t& out, std::string& why) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        if (v <= INT64_C(1) << 32) v = v * 10 + (text[i] - '0');  // past the range already: stop growing
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) {
        why = "the number " + text + " is outside " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX);
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

// The lines are shown on a terminal as they are: a control character (an escape sequence
// among them) would drive it, and an escaped one would not read back the same.
bool NoControls(const std::string& cp932, std::string& why) {
    for (size_t i = 0; i < cp932.size(); i += kp::SjisCharLen(cp932, i)) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            why = "a control character has no form in a description";
            return false;
        }
    }
    return true;
}

// The text between the quote at value[start] and its closing quote; end is the index after
// the closing quote. False when it is not closed.
bool ParseQuotedAt(const std::string& value, size_t start, std::string& out, size_t& end) {
    out.clear();
    size_t i = start + 1;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) {
            out += value[++i];
        } else if (c == '"') {
            break;
        } else {
            out += c;
        }
    }
    if (i >= value.size()) return false;
    end = i + 1;
    return true;
}

// Whether a code page 932 path has an empty segment: "/" or "\\" outside a double-byte
// character at its start, or right after another.
bool HasEmptySegment(const std::string& cp932) {
    bool atStart = true;
    for (size_t i = 0; i < cp932.size(); i += kp::SjisCharLen(cp932, i)) {
        const bool separator = cp932[i] == '/' || cp932[i] == '\\';
        if (separator && atStart) return true;
        atStart = separator;
    }
    return false;
}

bool SetValue(IKCDBNode* root, const std::string& path, const std::string& value, std::string& why) {
    if (value.empty()) {
        why = "no value";
        return false;
    }
    if (value[0] == '"') {
        // One quoted text is a String; quoted texts separated by commas (or one followed by
        // a comma) are a StringArray.
        std::vector<std::string> texts;
        size_t i = 0;
        bool list = false;
        for (;;) {
            std::string text;
            size_t end = 0;
            if (i >= value.size() || value[i] != '"' || !ParseQuotedAt(value, i, text, end)) {
                why = "the text is not closed by a quote";
                return false;
            }
            std::string cp932;
            if (!kp::Utf8ToSjis(text, cp932)) {
                why = "the text has characters outside code page 932";
                return false;
            }
            if (!NoControls(cp932, why)) return false;
            texts.push_back(cp932);
            const std::string rest = Trim(value.substr(end));
            if (rest.empty()) break;
            if (rest[0] != ',') {
                why = "texts of a list are separated by commas";
                return false;
            }
            list = true;
            const std::string next = Trim(rest.substr(1));
            if (next.empty()) break;
            i = value.size() - next.size();
        }
        if (!list) {
            root->GetString(path.c_str())->Set(texts[0].c_str());
            return true;
        }
        root->DeleteData(path.c_str());
        IKCDBDataStringArray* array = root->GetStringArray(path.c_str());
        for (size_t k = 0; k < texts.size(); ++k) array->SetAt(texts[k].c_str(), static_cast<int32_t>(k));
        return true;
    }
    std::vector<int32_t> numbers;
    size_t start = 0;
    bool list = false;
    for (;;) {
        const size_t comma = value.find(',', start);
        const std::string piece = Trim(value.substr(start, comma - start));
        if (list && comma == std::string::npos && piece.empty()) break;  // "5,": a list of one
        int32_t n = 0;
        why.clear();
        if (!ParseNumber(piece, n, why)) {
            if (why.empty()) why = "a value is a number, numbers separated by commas, or a quoted text";
            return false;
        }
        numbers.push_back(n);
        if (comma == std::string::npos) break;
        list = true;
        start = comma + 1;
    }
    if (!list) {
        root->GetLong(path.c_str())->Set(numbers[0]);
        return true;
    }
    root->DeleteData(path.c_str());  // a list replaces any earlier value of the name
    IKCDBDataLongArray* array = root->GetLongArray(path.c_str());
    for (size_t i = 0; i < numbers.size(); ++i) array->SetAt(numbers[i], static_cast<int32_t>(i));
    return true;
}

}  // namespace

int ParseDescription(const std::string& utf8, IKCDBNode* root, std::string& error, std::map<std::string, int>* lines) {
    // A description is UTF-8 already: the mark an editor may put first would become part of the
    // first path, so it is named as the tables name it, with the cure that keeps the rest.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        error = "description line 1: " + KestCsvByteOrderMarkCause(-1, "part of the first line's path");
        return -1;
    }
    int count = 0;
    size_t lineStart = 0;
    for (int lineNo = 1; lineStart <= utf8.size(); ++lineNo) {
        size_t end = utf8.find('\n', lineStart);
        if (end == std::string::npos) end = utf8.size();
        const std::string line = Trim(utf8.substr(lineStart, end - lineStart));
        lineStart = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "description line " + std::to_string(lineNo) + ": ";
        std::string path;
        std::string value;
        if (line[0] == '"') {
            size_t end = 0;
            if (!ParseQuotedAt(line, 0, path, end)) {
                error = where + "the path is not closed by a quote";
                return -1;
            }
            const std::string rest = Trim(line.substr(end));
            if (rest.empty() || rest[0] != '=') {
                error = where + "expected \"path = value\"";
                return -1;
            }
            value = Trim(rest.substr(1));
        } else {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                error = where + "expected \"path = value\"";
                return -1;
            }
            path = Trim(line.substr(0, eq));
            value = Trim(line.substr(eq + 1));
        }
        std::string cp932Path;
        if (path.empty() || path.back() == '/' || path.back() == '\\') {
            error = where + "the path does not name a value";
            return -1;
        }
        if (!kp::Utf8ToSjis(path, cp932Path)) {
            error = where + "the path has characters outside code page 932";
            return -1;
        }
        std::string why;
        if (!NoControls(cp932Path, why)) {
            error = where + path + ": " + why;
            return -1;
        }
        if (HasEmptySegment(cp932Path)) {
            // The database reads an empty segment as its top, so the value would land at
            // another path than the one written, and no line could print it back.
            error = where + "the path has an empty segment (a separator at its start or two in a row)";
            return -1;
        }
        if (KestCDBPathTooDeep(root, cp932Path)) {
            error = where + KestCDBTooDeepText();
            return -1;
        }
        if (!SetValue(root, cp932Path, value, why)) {
            error = where + path + ": " + why;
            return -1;
        }
        if (lines != nullptr) {
            std::string key = path;
            std::replace(key.begin(), key.end(), '\\', '/');  // UTF-8: a 0x5C byte is only the backslash
            std::string cp932Key;
            if (kp::Utf8ToSjis(key, cp932Key)) (*lines)[cp932Key] = lineNo;
        }
        ++count;
    }
    return count;
}

bool CheckDescription(IKCDBNode* root, int32_t width, int32_t height, const std::map<std::string, int>& lines,
                      std::string& error) {
    const std::vector<KestDescFault> faults = KestCheckDescription(root, width, height);
    if (faults.empty()) return true;
    // A cell size left out is reported at the line that asked for cells.
    error = DescriptionFaultText(faults.front(), lines, "PgxInfo/num");
    return false;
}

std::string DescriptionFaultText(const KestDescFault& fault, const std::map<std::string, int>& lines,
                                 const char* fallback) {
    if (fault.path.empty()) return kp::SjisToUtf8Lossy(fault.cause);
    auto line = lines.find(fault.path);
    if (line == lines.end() && fallback != nullptr) line = lines.find(fallback);
    const std::string where =
        line != lines.end() ? "description line " + std::to_string(line->second) + ": " : "description: ";
    return where + kp::SjisToUtf8Lossy(fault.path) + " " + kp::SjisToUtf8Lossy(fault.cause);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A text in double quotes, as ParseQuotedAt reads it back.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// UTF-8 that the reader turns back into the same code page 932 bytes: some characters have two
// code page 932 forms, and the way back takes one of them only.
bool ToUtf8Exactly(const std::string& cp932, std::string& utf8, std::string& why) {
    std::string back;
    if (kp::SjisToUtf8(cp932, utf8) && kp::Utf8ToSjis(utf8, back) && back == cp932) return true;
    why = "the text's code page 932 bytes would not come back the same from UTF-8";
    return false;
}

std::string Name(const char* name) { return name != nullptr ? name : ""; }

template <typename T>
bool ByName(const std::pair<std::string, T>& a, const std::pair<std::string, T>& b) {
    return a.first < b.first;
}

bool NameText(const std::string& cp932, std::string& utf8, std::string& why) {
    if (cp932.empty()) {
        why = "an empty name cannot be written in a path";
        return false;
    }
    for (size_t i = 0; i < cp932.size(); i += kp::SjisCharLen(cp932, i)) {
        if (cp932[i] == '/' || cp932[i] == '\\' || cp932[i] == '\n') {
            why = "the name holds a separator or a line break";
            return false;
        }
    }
    return NoControls(cp932, why) && ToUtf8Exactly(cp932, utf8, why);
}

// A path plain where the reader takes it so, else quoted.
std::string PathText(const std::string& path) {
    const bool quote = path.find_first_of("=\"") != std::string::npos || path[0] == '#' || IsBlank(path.front()) ||
                       IsBlank(path.back());
    return quote ? Quoted(path) : path;
}

bool TextValue(const char* text, std::string& out, std::string& why) {
    const std::string cp932 = text != nullptr ? text : "";
    // The reader takes a description line by line.
    if (cp932.find('\n') != std::string::npos) {
        why = "a text with a line break has no form in a description";
        return false;
    }
    std::string utf8;
    if (!NoControls(cp932, why) || !ToUtf8Exactly(cp932, utf8, why)) return false;
    out += Quoted(utf8);
    return true;
}

bool ValueText(IKCDBData* value, std::string& out, std::string& why) {
    out.clear();
    switch (value->GetType()) {
        case KEST_CDB_LONG:
            out = std::to_string(static_cast<IKCDBDataLong*>(value)->Get());
            return true;
        case KEST_CDB_LONGARRAY: {
            auto* array = static_cast<IKCDBDataLongArray*>(value);
            const int32_t count = array->GetCount();
            for (int32_t i = 0; i < count; ++i) out += (i == 0 ? "" : ", ") + std::to_string(array->GetAt(i));
            if (count == 1) out += ",";
            break;
        }
        case KEST_CDB_STRING:
            return TextValue(static_cast<IKCDBDataString*>(value)->Get(), out, why);
        case KEST_CDB_STRINGARRAY: {
            auto* array = static_cast<IKCDBDataStringArray*>(value);
            const int32_t count = array->GetCount();
            for (int32_t i = 0; i < count; ++i) {
                if (i > 0) out += ", ";
                if (!TextValue(array->GetAt(i), out, why)) return false;
            }
            if (count == 1) out += ",";
            break;
        }
        default:
            why = "a binary value has no form in a description";
            return false;
    }
    if (out.empty()) why = "an empty list has no form in a description";
    return !out.empty();
}

}  // namespace

bool WriteDescription(IKCDBNode* root, std::string& utf8, std::string& error) {
    utf8.clear();
    // Nodes still to write with their paths ("" for the root, else ending in "/"). A loop, not
    // recursion: the tree comes from a file (its depth is bounded when it is loaded).
    std::vector<std::pair<IKCDBNode*, std::string>> pending{{root, ""}};
    while (!pending.empty()) {
        IKCDBNode* node = pending.back().first;
        std::string path = std::move(pending.back().second);
        pending.pop_back();
        std::string why;
        const auto fail = [&](const char* name) {
            const std::string where = path + kp::SjisToUtf8Lossy(name != nullptr ? name : "");
            error = (where.empty() ? std::string("the description") : where) + ": " + why;
            return false;
        };
        // Values and children by name (the enumeration's bucket order reads as no order).
        std::vector<std::pair<std::string, IKCDBData*>> values;
        KestCDBDataEnum* valueEnum = node->BeginDataEnum();
        while (IKCDBData* value = node->NextData(valueEnum)) values.emplace_back(Name(value->GetName()), value);
        node->EndEnum(valueEnum);
        std::vector<std::pair<std::string, IKCDBNode*>> children;
        KestCDBNodeEnum* nodeEnum = node->BeginNodeEnum();
        while (IKCDBNode* child = node->NextNode(nodeEnum)) children.emplace_back(Name(child->GetName()), child);
        node->EndEnum(nodeEnum);
        if (values.empty() && children.empty() && node != root) {
            why = "an empty node has no form in a description";
            path.pop_back();
            return fail("");
        }
        std::sort(values.begin(), values.end(), ByName<IKCDBData*>);
        std::sort(children.begin(), children.end(), ByName<IKCDBNode*>);
        for (const auto& [cp932, value] : values) {
            std::string name;
            std::string text;
            if (!NameText(cp932, name, why) || !ValueText(value, text, why)) return fail(cp932.c_str());
            utf8 += PathText(path + name) + " = " + text + "\n";
        }
        // Each child whole before the next.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            std::string name;
            if (!NameText(it->first, name, why)) return fail(it->first.c_str());
            pending.emplace_back(it->second, path + name + "/");
        }
    }
    return true;
}

}  // namespace kesttool
