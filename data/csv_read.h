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
#include "data/csv_written.h"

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
    // Why the last LoadStream refused the stream by its size before reading any of it
    // ("larger than any table (...)", data/size_bound.h); empty when it did not.
    const std::string& GetSizeRefusal() const { return sizeRefusal_; }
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
    // Shapes of a text that most editors would show as intended but this reader reads another
    // way (-1 or false for none): the first row that ends in a line feed without a carriage
    // return before it, outside quotes, in a text that holds carriage returns (the next row
    // joins it); the first row that ends in CR CR LF (an empty row follows it); whether the
    // bytes begin with a UTF-8 byte-order mark (read as text of the first cell); the first row
    // of a text that is UTF-8 on evidence (see KestCsvUtf8Row); and the first such row of a text
    // that reads as UTF-8 and as code page 932 alike, which is read as code page 932 (after a
// byte-order mark, which an editor writes only before UTF-8, such a text is UTF-8).
    int32_t GetBareLineFeedRow() const { return bareLineFeedRow_; }
    int32_t GetDoubleCrRow() const { return doubleCrRow_; }
    bool HasByteOrderMark() const { return byteOrderMark_; }
    int32_t GetUtf8Row() const { return utf8Row_; }
    int32_t GetUtf8OrCp932Row() const { return utf8OrCp932Row_; }

    int32_t GetColumns() const { return columns_; }  // the largest cell count of any row
    int32_t GetRows() const { return rows_; }
    // The rows of the text the table was made from, for what the tools show. The binary form
    // keeps the row record the text parser adds after the last row (no cells, its first cell the
    // cell count), and a binary table reads it as one more row, as the engine does; every row of
    // a text holds a cell at least, so a last row without cells is that record, not a row.
    int32_t GetTextRows() const;
    int32_t GetCells() const { return cells_; }

    int32_t GetColumnCount(int32_t row) const;
    const KestCsvCell* GetCell(int32_t column, int32_t row) const;
    int32_t GetType(int32_t column, int32_t row) const;
    const char* GetString(const KestCsvCell* cell) const;
    // Integer as "%d", real as "%f" (six decimals), string as stored; empty otherwise.
    std::string GetText(int32_t column, int32_t row) const;
    // Integer as stored, real truncated toward zero, string read as a decimal integer.
    int32_t GetInt(int32_t column, int32_t row) const;
    // A cell as its text table wrote it (enclosing and stretch quotes left out) where that
    // differs from GetText: a number cell whose written form is not the number's own text
    // ("007" is 7, "3.50" is 3.500000, "+1" is 1). Otherwise GetText; a binary table keeps no
    // written form.
    std::string GetWrittenText(int32_t column, int32_t row) const;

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
    int32_t bareLineFeedRow_ = -1;
    int32_t doubleCrRow_ = -1;
    bool byteOrderMark_ = false;
    std::string sizeRefusal_;
    int32_t utf8Row_ = -1;
    int32_t utf8OrCp932Row_ = -1;
    std::vector<char> pool_;
    std::vector<KestCsvRow> rowTable_;
    std::vector<int32_t> rowLines_;  // of a text table: the line each row begins on
    std::vector<KestCsvCell> cellTable_;
    KestCsvWrittenTexts writtenNumbers_;  // of a text table: the numbers written otherwise (see GetWrittenText)
};

// Locale-free helpers shared with the tools: "%f" of a single-precision value, and a
// decimal integer read as the table does (white space, one sign, digits; saturating).
std::string KestCsvFormatReal(float value);
int32_t KestCsvParseInt(const char* text);
// The line, as an editor numbers them (from 1), on which the byte at `offset` of the text
// stands: CR LF, a lone CR and a lone LF each end a line.
int32_t KestCsvLineAt(const char* text, size_t offset);

// How a text reads as UTF-8. It reads so when every byte above 0x7F belongs to a well-formed
// sequence (no overlong form, no surrogate) and at least one sequence has three or four bytes,
// as every kana and kanji has (a text of ASCII and half-width katakana alone can pair into
// two-byte sequences, hence the three-byte requirement). Code page 932 text mostly fails this
// at once: its lead bytes 0x81-0x9F never start a UTF-8 sequence and most of its trail bytes
// break one. Not always: "燿ア" (E0 A0 83 41: a level-2 kanji, then a katakana whose trail byte
// is below 0x80) is also well-formed UTF-8, and about one in fifty random two-character texts
// reads so. The reading is settled, the text called UTF-8, only on evidence: code page 932
// cannot explain its bytes (a lead byte without a trail byte, a pair no character has, a byte
// no character starts with), or its UTF-8 reading holds three characters of Japanese writing
// (kana, CJK punctuation, ideographs, full-width forms) side by side and nothing but such
// writing, Latin, Greek or Cyrillic letters, punctuation and symbols. Level-2 kanji each before
// a katakana or a punctuation mark ("蛹」譏ェ蠅ツ") read in UTF-8 as kanji each alone between
// ASCII letters, and are not settled. A text that reads both ways and is not settled is read as
// code page 932, as the game reads it.
struct KestCsvUtf8Reading {
    int32_t row = -1;  // the row (rows end at carriage returns outside quotes) of the first
                       // sequence of two or more bytes; -1 when the text does not read as UTF-8
    bool settled = false;
};
KestCsvUtf8Reading KestCsvUtf8Row(const char* text, size_t size);

// The causes a loader names for text tables that most editors show as intended but that read
// otherwise here ("(row)" follows the file's name where a row is named).
inline constexpr const char* kKestCsvLineFeedsOnly = "its rows end in line feeds only; save it with CR LF line ends";
inline constexpr const char* kKestCsvBareLineFeed =
    "this row ends in a line feed without a carriage return, so the next row joins it; save the file with CR LF "
    "line ends throughout (for example: sed -i 's/\\r*$/\\r/' <file>)";
inline constexpr const char* kKestCsvDoubleCr =
    "this row ends in CR CR LF, which reads as one more empty row; save the file with CR LF line ends throughout "
    "(for example: sed -i 's/\\r*$/\\r/' <file>)";
// A byte-order mark comes before any other cause of the text's encoding, with a cure that works
// on that file: iconv stops at the mark (code page 932 has no such character), so its three
// bytes go first. `utf8Row` is the row of the first UTF-8 character after the mark (the
// reader's GetUtf8Row), -1 when the text after it is code page 932. `readAs` names what the
// mark becomes part of in the file's reader.
std::string KestCsvByteOrderMarkCause(int32_t utf8Row, const char* readAs = "text of its first cell");
inline constexpr const char* kKestCsvUtf8 =
    "the text is UTF-8 (its first such character is in this row), where code page 932 is read; convert it with "
    "iconv -f UTF-8 -t CP932 <file> -o <new file>, which stops at a character code page 932 lacks";
// Not a fault: the table loads as code page 932.
inline constexpr const char* kKestCsvUtf8OrCp932 =
    "the text reads as code page 932 and as UTF-8 alike (from this row) and is read as code page 932; if it was "
    "saved as UTF-8, convert it with iconv -f UTF-8 -t CP932 <file> -o <new file>";
