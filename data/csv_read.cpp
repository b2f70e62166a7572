/*
 * Loads a table from a stream and answers questions about its cells. The bytes are tried as the
 * binary form first and otherwise parsed as text in two passes, the first sizing the tables and
 * the second filling them. A lookup goes from the row table to a run in the cell table, and for a
 * string on to an offset in the shared pool. Beside the cells, the load keeps notes on what was
 * odd in the source, such as zero bytes, lone line feeds or UTF-8 text, with -1 for a row or line
 * not found. Each load clears the previous one, which ends the life of cell and string pointers
 * handed out before.
 */
#include "data/csv_read.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/report.h"
#include "data/size_bound.h"
#include "data/stream.h"
#include "data/stream_mng.h"

// The cell keeps the float's bit pattern in its integer value, and copying the bytes reads it back
// without converting the number: 0x3F800000 gives 1.0.
float KestCsvCell::AsReal() const {
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

KestCsvRead::KestCsvRead() = default;

KestCsvRead::~KestCsvRead() { Clear(); }

// Rows count from 0, so "none" has to be -1. The first text pass and a successful binary load call
// this too, wiping any note set before them.
void KestCsvRead::Clear() {
    columns_ = rows_ = cells_ = 0;
    zeroByteRow_ = failedRow_ = -1;
    zeroByteLine_ = failedLine_ = -1;
    damagedBinary_ = false;
    lineFeedsOnly_ = false;
    bareLineFeedRow_ = doubleCrRow_ = utf8Row_ = utf8OrCp932Row_ = -1;
    byteOrderMark_ = false;
    sizeRefusal_.clear();
    pool_.clear();
    rowTable_.clear();
    rowLines_.clear();
    cellTable_.clear();
    writtenNumbers_.Clear();
}

bool KestCsvRead::LoadFile(const char* name) {
    ref_ptr<IKStream> stream = KestOpenStream(name);
    IKStream* s = stream.get();
    if (s == nullptr) return false;
    const bool loaded = LoadStream(s);
    // LoadStream leaves the reason here when it refuses a stream by size; a stream that can't be
    // opened returns above without a report.
    if (!sizeRefusal_.empty()) {
        KestReportFileFault(std::string("table \"") + name + "\" cannot be read: " + sizeRefusal_);
        return false;
    }
    // A damaged binary table is read as text, as designed, and whatever then misses a column
    // reports that; this line says beside it that the table file itself could not be read.
    if (damagedBinary_) {
        KestReportFileFault(std::string("table \"") + name +
                            "\" cannot be read: its binary (\"BCS\") form is damaged, so it was read as text");
    }
    return loaded;
}

bool KestCsvRead::LoadStream(IKStream* stream) {
    Clear();
    if (stream == nullptr) return false;
    // A table is read whole: one past any a game holds is refused before a byte is read.
    sizeRefusal_ = KestStreamSizeRefusal(stream, kKestMaxWholeFile, "any table");
    if (!sizeRefusal_.empty()) return false;
    uint32_t size = stream->GetSize();
    // The extra byte keeps a zero after the last byte read, even in a full buffer. The text parser
    // stops at it and relies on it when looking one character ahead.
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    uint32_t got = size == 0 ? 0 : stream->Read(data.data(), size);
    data[got] = '\0';
    zeroByteRow_ = failedRow_ = -1;
    damagedBinary_ = false;
    // A failed binary load leaves the members alone, since it checks everything in local tables
    // first.
    if (LoadBinary(data.data(), got)) return true;
    // The parser's passes clear the table: what they met is set again after them.
    const bool magic = got >= 4 && std::memcmp(data.data(), "BCS", 4) == 0;
    // Only the bytes before the first zero byte are read as text.
    const size_t textSize = std::strlen(data.data());
    // Rows end at carriage returns only, so such a file becomes a single row: "a,b\nc" reads as
    // two cells, the second holding the line feed.
    const bool lineFeedsOnly = !magic && std::memchr(data.data(), '\n', textSize) != nullptr &&
                               std::memchr(data.data(), '\r', textSize) == nullptr;
    if (!ParseText(data.data(), 0) || !ParseText(data.data(), 1)) {
        // Saved across Clear, which would reset the place of the failure to -1.
        const int32_t failed = failedRow_;
        const int32_t failedLine = failedLine_;
        Clear();
        failedRow_ = failed;
        failedLine_ = failedLine;
        damagedBinary_ = magic;
        lineFeedsOnly_ = lineFeedsOnly;
        return false;
    }
    damagedBinary_ = magic;
    lineFeedsOnly_ = lineFeedsOnly;
    if (!magic) {
        byteOrderMark_ = textSize >= 3 && std::memcmp(data.data(), "\xEF\xBB\xBF", 3) == 0;
        // The row goes to one member when the text is settled as UTF-8 or has the mark, and to the
        // other when code page 932 could explain the bytes as well.
        const KestCsvUtf8Reading utf8 = KestCsvUtf8Row(data.data(), textSize);
        (utf8.settled || byteOrderMark_ ? utf8Row_ : utf8OrCp932Row_) = utf8.row;
    } else {
        // These notes describe text, and mean nothing for the bytes of a damaged binary.
        bareLineFeedRow_ = doubleCrRow_ = -1;
    }
    // The text parser stops at the first zero byte: the row it was in is the last one read.
    if (std::memchr(data.data(), 0, got) != nullptr) {
        zeroByteRow_ = rows_ > 0 ? rows_ - 1 : 0;
        zeroByteLine_ = KestCsvLineAt(data.data(), textSize);
    }
    return true;
}

// The text parser closes the row table with a record of no cells, which SaveBinary writes out and
// LoadBinary counts as a row. A text of 3 rows so loads back from binary as 4, and this gives 3
// for both.
int32_t KestCsvRead::GetTextRows() const {
    return rows_ > 0 && GetColumnCount(rows_ - 1) == 0 ? rows_ - 1 : rows_;
}

int32_t KestCsvRead::GetColumnCount(int32_t row) const {
    if (row < 0 || row >= rows_ || static_cast<size_t>(row) >= rowTable_.size()) return 0;
    return rowTable_[row].count;
}

const KestCsvCell* KestCsvRead::GetCell(int32_t column, int32_t row) const {
    if (row < 0 || row >= rows_ || static_cast<size_t>(row) >= rowTable_.size()) return nullptr;
    const KestCsvRow& r = rowTable_[row];
    if (column < 0 || column >= r.count) return nullptr;
    // Added in 64 bits, so that a large first index plus the column can't overflow before the
    // range check.
    int64_t index = static_cast<int64_t>(r.first) + column;
    if (index < 0 || index >= static_cast<int64_t>(cellTable_.size())) return nullptr;
    return &cellTable_[static_cast<size_t>(index)];
}

int32_t KestCsvRead::GetType(int32_t column, int32_t row) const {
    const KestCsvCell* cell = GetCell(column, row);
    return cell == nullptr ? 0 : cell->type;
}

const char* KestCsvRead::GetString(const KestCsvCell* cell) const {
    // Every offset was checked when the table was read, and the pool ends with a zero byte.
    if (cell == nullptr || cell->type != KestCsvCell::kString || cell->value >= pool_.size()) return "";
    return pool_.data() + cell->value;
}

std::string KestCsvRead::GetText(int32_t column, int32_t row) const {
    const KestCsvCell* cell = GetCell(column, row);
    if (cell == nullptr) return {};
    switch (cell->type) {
    case KestCsvCell::kInt:
        return std::to_string(cell->AsInt());
    case KestCsvCell::kReal:
        return KestCsvFormatReal(cell->AsReal());
    case KestCsvCell::kString:
        return GetString(cell);
    default:
        return {};
    }
}

// The cell's place in the cell table is the key under which the parser kept the written text:
// "007" comes back as "007", where GetText gives "7". A table loaded from binary has no such texts
// and falls through to GetText.
std::string KestCsvRead::GetWrittenText(int32_t column, int32_t row) const {
    const KestCsvCell* cell = GetCell(column, row);
    std::string_view written;
    if (cell != nullptr && writtenNumbers_.Find(static_cast<uint32_t>(cell - cellTable_.data()), written)) {
        return std::string(written);
    }
    return GetText(column, row);
}

int32_t KestCsvRead::GetInt(int32_t column, int32_t row) const {
    const KestCsvCell* cell = GetCell(column, row);
    if (cell == nullptr) return 0;
    switch (cell->type) {
    case KestCsvCell::kInt:
        return cell->AsInt();
    case KestCsvCell::kReal: {
        float f = cell->AsReal();
        // Converting a float outside the int32_t range is undefined, so both ends are clamped
        // first. The negated test also catches NaN, which fails every comparison. In range the
        // fraction is cut off: -2.9 gives -2.
        if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;  // NaN gives 0
        if (!(f < 2147483648.0f)) return INT32_MAX;
        return static_cast<int32_t>(f);
    }
    case KestCsvCell::kString:
        // Leading digits count and the rest is ignored: "12abc" gives 12, and a text without any
        // gives 0.
        return KestCsvParseInt(GetString(cell));
    default:
        return 0;
    }
}

// Six decimals in every case, so 1.5 gives "1.500000". The largest float needs 39 digits before
// the point, well within the buffer.
std::string KestCsvFormatReal(float value) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buf, r.ptr);
}

// Lines count from 1. They are noted by the second text pass only, so a binary table gives -1 for
// every row.
int32_t KestCsvRead::GetRowLine(int32_t row) const {
    return row >= 0 && static_cast<size_t>(row) < rowLines_.size() ? rowLines_[static_cast<size_t>(row)] : -1;
}

int32_t KestCsvLineAt(const char* text, size_t offset) {
    int32_t line = 1;
    for (size_t i = 0; i < offset && text[i] != '\0'; ++i) {
        if (text[i] == '\r') {
            ++line;
            if (i + 1 < offset && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}
