// Text parsing of KestCsvRead: two passes over the same scan. Pass 0 counts cells, rows,
// columns and string bytes and sizes the tables once; pass 1 fills them.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "data/csv_read.h"
#include "platform/text.h"

struct KestCsvRead::ParseState {
    int32_t pass = 0;
    int32_t cells = 0;   // cells so far
    int32_t rows = 0;    // finished rows
    int32_t columns = 0; // largest row so far
    int32_t col = 0;     // cells in the current row
    uint32_t poolBytes = 0;
    int32_t bareLineFeedRow = -1;  // see KestCsvRead::GetBareLineFeedRow
    int32_t doubleCrRow = -1;
    uint32_t writtenNumbers = 0;  // number cells written otherwise than the number's own text
    size_t writtenBytes = 0;      // and the bytes of their written texts
    std::string scratch;  // a string cell's text with its quote pairs undone
    std::string written;  // a number cell's text as written, where it holds quotes
};

namespace {

constexpr uint32_t kMaxNumberCopy = 99;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Classifies a cell text (enclosing quotes already removed). A quote at the first or last
// position is ignored; any other quote is skipped and the character after it is classified
// in its place. `classified` receives the characters that were classified (quotes left out):
// the number as written, of which the conversion reads at most kMaxNumberCopy.
bool IsNumber(const char* s, uint32_t n, bool& real, std::string& classified) {
    uint32_t digits = 0;
    uint32_t dots = 0;
    classified.clear();
    for (uint32_t k = 0; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (c == '"') {
            if (k == 0 || k == n - 1) continue;
            ++k;  // the character after the quote stands in its place
            c = static_cast<unsigned char>(s[k]);
        }
        if (IsDigit(c)) {
            ++digits;
        } else if ((c == '+' || c == '-') && k == 0) {
        } else if (c == '.' && dots == 0) {
            ++dots;
        } else {
            return false;
        }
        classified.push_back(static_cast<char>(c));
    }
    real = dots != 0;
    return digits > 0;
}

// Undoes quote pairs of a string cell; a lone quote fails.
bool Unquote(const char* s, uint32_t n, std::string& out) {
    out.clear();
    for (uint32_t k = 0; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (kp::IsSjisLead(c) && k + 1 < n) {
            out.push_back(s[k]);
            out.push_back(s[k + 1]);
            ++k;
        } else if (c == '"') {
            if (k + 1 < n && s[k + 1] == '"') {
                out.push_back('"');
                ++k;
            } else {
                return false;
            }
        } else {
            out.push_back(s[k]);
        }
    }
    return true;
}

float ParseReal(const std::string& text) {
    const char* b = text.data();
    const char* e = b + text.size();
    bool negative = false;
    if (b != e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    double value = 0.0;
    std::from_chars(b, e, value, std::chars_format::fixed);
    return static_cast<float>(negative ? -value : value);
}

}  // namespace

bool KestCsvRead::EndCell(ParseState& st, const char* raw, uint32_t len) {
    const char* s = raw;
    uint32_t n = len;
    if (n > 0 && s[0] == '"') {
        if (n < 2 || s[n - 1] != '"') return false;
        ++s;
        n -= 2;
    }
    KestCsvCell cell;
    bool isString = false;
    if (n > 0) {
        bool real = false;
        if (IsNumber(s, n, real, st.scratch)) {
            const std::string copy = st.scratch.substr(0, kMaxNumberCopy);
            std::string read;
            if (real) {
                float f = ParseReal(copy);
                cell.type = KestCsvCell::kReal;
                std::memcpy(&cell.value, &f, sizeof f);
                read = KestCsvFormatReal(f);
            } else {
                cell.type = KestCsvCell::kInt;
                cell.value = static_cast<uint32_t>(KestCsvParseInt(copy.c_str()));
                read = std::to_string(cell.AsInt());
            }
            // The typed cell stays as it is; the text as written (quote pairs undone, as a string
            // cell keeps them; else the characters classified) is kept beside it only where the
            // number's text differs from it ("007" reads 7, a quoted ""7 reads 7), for the
            // reports of a loss. Pass 0 counts them, so that pass 1 keeps them without growing.
            std::string_view written(s, n);  // without quotes, the text is what was classified
            if (std::memchr(s, '"', n) != nullptr) {
                written = Unquote(s, n, st.written) ? std::string_view(st.written) : std::string_view(st.scratch);
            }
            if (written != read) {
                if (st.pass == 0) {
                    ++st.writtenNumbers;
                    st.writtenBytes += written.size();
                } else if (!writtenNumbers_.Add(static_cast<uint32_t>(st.cells), written)) {
                    return false;
                }
            }
        } else {
            if (!Unquote(s, n, st.scratch)) return false;
            isString = true;
            cell.type = KestCsvCell::kString;
            cell.value = st.poolBytes;
        }
    }
    if (st.pass == 1) {
        if (st.cells >= static_cast<int32_t>(cellTable_.size())) return false;
        if (isString) {
            if (st.poolBytes + st.scratch.size() + 1 > pool_.size()) return false;
            std::memcpy(pool_.data() + st.poolBytes, st.scratch.data(), st.scratch.size());
            pool_[st.poolBytes + st.scratch.size()] = '\0';
        }
        cellTable_[st.cells] = cell;
    }
    if (isString) st.poolBytes += static_cast<uint32_t>(st.scratch.size()) + 1;
    ++st.cells;
    ++st.col;
    return true;
}

void KestCsvRead::EndRow(ParseState& st) {
    if (st.pass == 1 && st.rows < static_cast<int32_t>(rowTable_.size())) {
        rowTable_[st.rows].count = st.col;
        rowTable_[st.rows].first = st.cells - st.col;
    }
    if (st.col > st.columns) st.columns = st.col;
    ++st.rows;
    st.col = 0;
}

bool KestCsvRead::ParseText(const char* text, int32_t pass) {
    if (text == nullptr) return false;
    ParseState st;
    st.pass = pass == 0 ? 0 : 1;
    if (st.pass == 1 && rowTable_.empty()) return false;  // pass 1 fills what pass 0 sized

    size_t i = 0;
    size_t cellStart = 0;
    bool quoted = false;
    // Pass 1 notes the line on which each row begins, counted as an editor counts them, once
    // over the text: rows end at carriage returns only, and quoted cells may hold line ends.
    std::vector<int32_t> rowLines;
    size_t counted = 0;
    int32_t line = 1;
    const auto lineOf = [&](size_t offset) {
        for (; counted < offset; ++counted) {
            if (text[counted] == '\r') {
                ++line;
                if (text[counted + 1] == '\n') ++counted;
            } else if (text[counted] == '\n') {
                ++line;
            }
        }
        return line;
    };
    if (st.pass == 1) rowLines.push_back(1);
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (quoted) {
            if (c == 0) {  // the text ends inside a quoted stretch
                failedRow_ = st.rows;
                failedLine_ = KestCsvLineAt(text, cellStart);
                return false;
            }
            if (c == '"') {
                if (text[i + 1] == '"') {
                    i += 2;
                } else {
                    quoted = false;
                    ++i;
                }
            } else {
                i += (kp::IsSjisLead(c) && text[i + 1] != '\0') ? 2 : 1;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            ++i;
            continue;
        }
        // A line feed that ends a row in an editor but not here: right after a comma (dropped
        // below) or on its own (kept in the cell); and a CR CR LF, whose second CR ends an
        // empty row.
        if (c == '\n' || (c == ',' && text[i + 1] == '\n')) {
            if (st.bareLineFeedRow < 0) st.bareLineFeedRow = st.rows;
        } else if (c == '\r' && text[i + 1] == '\r' && text[i + 2] == '\n') {
            if (st.doubleCrRow < 0) st.doubleCrRow = st.rows;
        }
        if (c == ',' || c == '\r' || c == 0) {
            if (!EndCell(st, text + cellStart, static_cast<uint32_t>(i - cellStart))) {
                failedRow_ = st.rows;
                failedLine_ = KestCsvLineAt(text, cellStart);
                return false;
            }
            if (c == 0) {
                EndRow(st);
                break;
            }
            if (c == '\r') EndRow(st);
            ++i;
            if (text[i] == '\n') ++i;  // a line feed right after the separator is dropped
            cellStart = i;
            if (c == '\r' && st.pass == 1) rowLines.push_back(lineOf(cellStart));
            continue;
        }
        i += (kp::IsSjisLead(c) && text[i + 1] != '\0') ? 2 : 1;
    }

    if (st.pass == 0) {
        Clear();
        pool_.assign(st.poolBytes, '\0');
        rowTable_.assign(static_cast<size_t>(st.rows) + 1, KestCsvRow{});
        cellTable_.assign(static_cast<size_t>(st.cells), KestCsvCell{});
        writtenNumbers_.Reserve(static_cast<uint32_t>(st.cells), st.writtenNumbers, st.writtenBytes);
    } else {
        if (st.cells != static_cast<int32_t>(cellTable_.size()) ||
            static_cast<size_t>(st.rows) + 1 != rowTable_.size()) {
            return false;
        }
        rowLines_ = std::move(rowLines);
    }
    rowTable_[st.rows].count = 0;
    rowTable_[st.rows].first = st.cells;
    columns_ = st.columns;
    rows_ = st.rows;
    cells_ = st.cells;
    bareLineFeedRow_ = st.bareLineFeedRow;
    doubleCrRow_ = st.doubleCrRow;
    return true;
}

namespace {

// The characters a Japanese text is written in: CJK punctuation, kana, the ideographs and the
// full-width forms (three bytes each in UTF-8).
bool IsJapaneseWriting(uint32_t cp) {
    return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFFEF);
}

// What else such a text holds beside them: Latin letters with marks, Greek and Cyrillic,
// punctuation, arrows, shapes and symbols ("…", "※", "→", "■", "♪") and the rarer ideographs.
bool IsBesideJapanese(uint32_t cp) {
    return (cp >= 0xA0 && cp <= 0x17F) || (cp >= 0x370 && cp <= 0x4FF) || (cp >= 0x2000 && cp <= 0x27BF) ||
           (cp >= 0x3400 && cp <= 0x4DBF);
}

// A text that code page 932 reads too is taken for UTF-8 only with this many characters of
// Japanese writing in a row. Code page 932 text is well-formed UTF-8 mostly as a level-2 kanji
// before a katakana or a punctuation mark whose trail byte is below 0x80 ("燿ア", "蛹」"): its
// UTF-8 reading is a kanji, then an ASCII letter. A text of such pairs reads as many kanji as it
// has pairs, each alone between letters ("蛹」譏ェ蠅ツ" reads "匁v昃F境c"), where a Japanese text
// written in UTF-8 has its kana and kanji side by side.
constexpr int32_t kSettlingRun = 3;

}  // namespace

KestCsvUtf8Reading KestCsvUtf8Row(const char* text, size_t size) {
    KestCsvUtf8Reading none;
    int32_t row = 0;
    int32_t first = -1;
    bool quoted = false;
    bool long_ = false;      // a sequence of three or four bytes was met
    bool likely = true;      // every character of more than a byte is of Japanese writing or beside it
    int32_t run = 0;         // characters of Japanese writing side by side, up to here
    int32_t longestRun = 0;
    // A byte-order mark is told on its own (the table reader takes the reading after it for UTF-8).
    const size_t skip = size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (size_t i = skip; i < size;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            run = 0;
            if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
            if (c == '\r' && !quoted) ++row;
            ++i;
            continue;
        }
        // The lead byte fixes the length and the range of the first continuation byte.
        size_t n = 0;
        unsigned char low = 0x80, high = 0xBF;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            cp = c & 0x0Fu;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            cp = c & 0x07u;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return none;
        }
        if (i + n > size) return none;
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return none;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        if (first < 0) first = row;
        long_ = long_ || n >= 3;
        if (IsJapaneseWriting(cp)) {
            longestRun = std::max(longestRun, ++run);
        } else {
            run = 0;
            if (!IsBesideJapanese(cp)) likely = false;
        }
        i += n;
    }
    if (!long_) return none;
    KestCsvUtf8Reading reading;
    reading.row = first;
    // Code page 932 cannot explain the bytes (a lead byte without its trail byte, a pair no
    // character has, a byte no character starts with), or the UTF-8 reading is the likely one.
    std::string cp932;
    reading.settled = (likely && longestRun >= kSettlingRun) ||
                      !kp::SjisToUtf8(std::string_view(text + skip, size - skip), cp932);
    return reading;
}

std::string KestCsvByteOrderMarkCause(int32_t utf8Row, const char* readAs) {
    const std::string mark = std::string("the file starts with a UTF-8 byte-order mark, which is read as ") + readAs;
    if (utf8Row < 0) return mark + "; remove its three bytes: tail -c +4 <file> > <new file>";
    return mark + ", and its text is UTF-8 (the first such character in row " + std::to_string(utf8Row) +
           "), where code page 932 is read; remove the mark and convert the rest: tail -c +4 <file> | iconv -f UTF-8 "
           "-t CP932 -o <new file> (iconv alone stops at the mark)";
}

int32_t KestCsvParseInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate as a negative number so INT32_MIN is reachable; saturate like a 32-bit strtol.
    int64_t value = 0;
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    while (IsDigit(static_cast<unsigned char>(*p))) {
        if (value < kLimit) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) {
        value = -value;
        if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    } else if (value > std::numeric_limits<int32_t>::max()) {
        value = std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}
