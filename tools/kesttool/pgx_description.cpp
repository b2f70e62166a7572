// The description file of "kesttool pgx make".
#include "tools/kesttool/pgx_description.h"

#include <cstdint>
#include <vector>

#include "data/cdb.h"
#include "platform/text.h"

namespace kesttool {

namespace {

std::string Trim(const std::string& s) {
    const char* space = " \t\r";
    const size_t b = s.find_first_not_of(space);
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(space);
    return s.substr(b, e - b + 1);
}

// A decimal integer with an optional sign that fits in 32 bits.
bool ParseNumber(const std::string& text, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 11) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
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
    for (;;) {
        const size_t comma = value.find(',', start);
        int32_t n = 0;
        if (!ParseNumber(Trim(value.substr(start, comma - start)), n)) {
            why = "a value is a number, numbers separated by commas, or a quoted text";
            return false;
        }
        numbers.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (value.find(',') == std::string::npos) {
        root->GetLong(path.c_str())->Set(numbers[0]);
        return true;
    }
    root->DeleteData(path.c_str());  // a list replaces any earlier value of the name
    IKCDBDataLongArray* array = root->GetLongArray(path.c_str());
    for (size_t i = 0; i < numbers.size(); ++i) array->SetAt(numbers[i], static_cast<int32_t>(i));
    return true;
}

}  // namespace

int ParseDescription(const std::string& utf8, IKCDBNode* root, std::string& error) {
    int count = 0;
    size_t lineStart = 0;
    for (int lineNo = 1; lineStart <= utf8.size(); ++lineNo) {
        size_t end = utf8.find('\n', lineStart);
        if (end == std::string::npos) end = utf8.size();
        const std::string line = Trim(utf8.substr(lineStart, end - lineStart));
        lineStart = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "description line " + std::to_string(lineNo) + ": ";
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + "expected \"path = value\"";
            return -1;
        }
        const std::string path = Trim(line.substr(0, eq));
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
        if (!SetValue(root, cp932Path, Trim(line.substr(eq + 1)), why)) {
            error = where + why;
            return -1;
        }
        ++count;
    }
    return count;
}

}  // namespace kesttool
