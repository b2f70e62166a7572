// KestCsvRead: one table of typed cells, read from a comma-separated CP932 text or from its
// binary form ("BCS" and a zero byte, LZSS-packed, string pool in a sealed image).
//
// Loading tries the binary form first and falls back to the text parser. Cells are typed
// when they are read: empty, integer, single-precision real, or string (an offset into the
// string pool, each text followed by a zero byte).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"

class IKStream;

// One cell record as stored (8 bytes): type, 3 padding bytes, a 32-bit value.
struct KestCsvCell {
    enum : uint8_t { kEmpty = 0, kInt = 1, kReal = 2, kString = 3 };
    uint8_t type = kEmpty;
    uint8_t pad[3] = {0, 0, 0};
    uint32_t value = 0;  // int32 bits, float bits, or the string's pool offset

    int32_t AsInt() const { return static_cast<int32_t>(value); }
    float AsReal() const;
};

// One row record (8 bytes): the row's cell count and the index of its first cell.
struct KestCsvRow {
    int32_t count = 0;
    int32_t first = 0;
};

class KestCsvRead : public KestObject {
public:
    static constexpr uint32_t kBinaryHeaderSize = 24;

    KestCsvRead();
    ~KestCsvRead() override;

    void Clear();

    // Opens a resource through the stream manager; false when it does not open.
    bool LoadFile(const char* name);
    // Reads the whole stream: the binary form when it loads, else the text (two passes).
    bool LoadStream(IKStream* stream);
    // Reads a binary table from memory; every count, record and pool offset is checked.
    bool LoadBinary(const void* data, uint32_t length);
    // Parses a zero-terminated text. Pass 0 counts and sizes the tables, pass 1 stores.
    bool ParseText(const char* text, int32_t pass);
    // Writes the binary form of the loaded table.
    bool SaveBinary(IKStream* stream);

    // What the last LoadStream met beside the cells, for the callers' reports (-1 or false
    // for none): the row in which a zero byte ended a text table (the bytes after it are not
    // read); after a failed load, the text row at which the parser stopped on a quoted cell
    // that is not closed or not well formed; and whether the bytes began with the binary
    // form's magic but did not load as it; and whether the bytes were read as text that holds
    // line feeds but no carriage return (rows end at carriage returns, so such a text, as most
    // editors on Linux save it, is one row).
    int32_t GetZeroByteRow() const { return zeroByteRow_; }
    int32_t GetFailedRow() const { return failedRow_; }
    // The same places as an editor numbers the text's lines (from 1; CR LF, CR or LF each end
    // a line): the line of the zero byte, and the line on which the failed cell begins; -1 for
    // none. Rows end at carriage returns only, and a quoted cell may hold line ends, so a row
    // and its line can differ by more than one.
    int32_t GetZeroByteLine() const { return zeroByteLine_; }
    int32_t GetFailedLine() const { return failedLine_; }
    // The line (as above) on which a row of a loaded text table begins; -1 for a row past the
    // end and for every row of a binary table.
    int32_t GetRowLine(int32_t row) const;
    bool IsDamagedBinary() const { return damagedBinary_; }
    bool HasLineFeedsOnly() const { return lineFeedsOnly_; }

    int32_t GetColumns() const { return columns_; }  // the largest cell count of any row
    int32_t GetRows() const { return rows_; }
    int32_t GetCells() const { return cells_; }

    int32_t GetColumnCount(int32_t row) const;
    const KestCsvCell* GetCell(int32_t column, int32_t row) const;
    int32_t GetType(int32_t column, int32_t row) const;
    const char* GetString(const KestCsvCell* cell) const;
    // Integer as "%d", real as "%f" (six decimals), string as stored; empty otherwise.
    std::string GetText(int32_t column, int32_t row) const;
    // Integer as stored, real truncated toward zero, string read as a decimal integer.
    int32_t GetInt(int32_t column, int32_t row) const;

private:
    struct ParseState;
    bool EndCell(ParseState& st, const char* raw, uint32_t len);
    void EndRow(ParseState& st);

    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t cells_ = 0;
    int32_t zeroByteRow_ = -1;
    int32_t failedRow_ = -1;
    int32_t zeroByteLine_ = -1;
    int32_t failedLine_ = -1;
    bool damagedBinary_ = false;
    bool lineFeedsOnly_ = false;
    std::vector<char> pool_;
    std::vector<KestCsvRow> rowTable_;
    std::vector<int32_t> rowLines_;  // of a text table: the line each row begins on
    std::vector<KestCsvCell> cellTable_;
};

// Locale-free helpers shared with the tools: "%f" of a single-precision value, and a
// decimal integer read as the table does (white space, one sign, digits; saturating).
std::string KestCsvFormatReal(float value);
int32_t KestCsvParseInt(const char* text);
// The line, as an editor numbers them (from 1), on which the byte at `offset` of the text
// stands: CR LF, a lone CR and a lone LF each end a line.
int32_t KestCsvLineAt(const char* text, size_t offset);

// The cause a loader names for a text table whose rows end in line feeds only.
inline constexpr const char* kKestCsvLineFeedsOnly = "its rows end in line feeds only; save it with CR LF line ends";
