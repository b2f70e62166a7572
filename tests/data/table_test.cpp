// Tables: CSV text parsing, typed cells and the binary "BCS" form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/report.h"
#include "data/csv_read.h"
#include "data/data_keys.h"
#include "data/lzss.h"
#include "data/mem_stream.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/support.h"

namespace {

bool LoadText(KestCsvRead& t, const std::string& text) {
    ref_ptr<KestMemStream> s(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
    return t.LoadStream(s.get());
}

std::vector<uint8_t> SaveBinary(KestCsvRead& t) {
    ref_ptr<KestMemStream> out(new KestMemStream());
    EXPECT_TRUE(t.SaveBinary(out.get()));
    std::vector<uint8_t> bytes(out->GetSize());
    out->Seek(0);
    out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Unpacks a binary table's payload, lets `edit` change it (and the header), packs it again.
std::vector<uint8_t> Repack(const std::vector<uint8_t>& bcs,
                            const std::function<void(std::vector<uint8_t>&, uint8_t*)>& edit) {
    const uint32_t size = Get32(bcs.data() + 4);
    std::vector<uint8_t> payload(size);
    auto codec = std::make_unique<KestLZSS>();
    uint8_t* out = payload.data();
    EXPECT_EQ(codec->Decode(bcs.data() + 24, static_cast<uint32_t>(bcs.size() - 24), &out, size, nullptr, false), 0);
    std::vector<uint8_t> header(bcs.begin(), bcs.begin() + 24);
    edit(payload, header.data());
    Put32(header.data() + 4, static_cast<uint32_t>(payload.size()));
    uint8_t* packed = nullptr;
    uint32_t packedLen = 0;
    EXPECT_EQ(codec->EncodeInto(payload.data(), static_cast<uint32_t>(payload.size()), &packed, &packedLen, true), 0);
    header.insert(header.end(), packed, packed + packedLen);
    delete[] packed;
    return header;
}

// Where the sealed header's first checksum byte is written.
size_t ChecksumByte() {
    const KestDataKeys& keys = KestGetDataKeys();
    for (int k = 0; k < 12; ++k) {
        if (keys.sealOrder[k] == 4) return 4 + k;
    }
    return 4;
}

const char kExample[] = "1,-2,+3,4.5,.5,-,1.2.3,abc\r\n";

}  // namespace

TEST(Table, ExampleRowGivesTypedCellsAndATrailingEmptyRow) {
    KestCsvRead t;
    ASSERT_TRUE(LoadText(t, kExample));
    EXPECT_EQ(t.GetRows(), 2);
    EXPECT_EQ(t.GetColumns(), 8);
    EXPECT_EQ(t.GetCells(), 9);
    struct Expect {
        int32_t type;
        std::string text;
    } cells[] = {{1, "1"}, {1, "-2"}, {1, "3"}, {2, "4.500000"}, {2, "0.500000"}, {3, "-"}, {3, "1.2.3"}, {3, "abc"}};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(t.GetType(c, 0), cells[c].type) << c;
        EXPECT_EQ(t.GetText(c, 0), cells[c].text) << c;
    }
    EXPECT_EQ(t.GetColumnCount(1), 1);
    EXPECT_EQ(t.GetType(0, 1), 0);
    EXPECT_EQ(t.GetText(0, 1), "");
    EXPECT_EQ(t.GetInt(3, 0), 4);
}

TEST(Table, QuotesLineFeedsAndAccessorsOutsideTheTable) {
    struct Case {
        const char* text;
        int32_t rows;
        int32_t type00;
        const char* text00;
    } cases[] = {
        {"\"a,\"\"b\"\"\",x", 1, 3, "a,\"b\""},  // comma and doubled quote inside quotes
        {"\"12\",\"1.5\"", 1, 1, "12"},          // a quoted number is a number
        {"a\nb,c\nd", 1, 3, "a\nb"},              // line feeds alone end no row
        {"a,\nb", 1, 3, "a"},                     // a line feed right after a comma is dropped
        {"", 1, 0, ""},
    };
    for (const Case& c : cases) {
        KestCsvRead t;
        ASSERT_TRUE(LoadText(t, c.text)) << c.text;
        EXPECT_EQ(t.GetRows(), c.rows) << c.text;
        EXPECT_EQ(t.GetType(0, 0), c.type00) << c.text;
        EXPECT_EQ(t.GetText(0, 0), c.text00) << c.text;
    }
    KestCsvRead t;
    ASSERT_TRUE(LoadText(t, "a,\nb"));
    EXPECT_EQ(t.GetText(1, 0), "b");

    ASSERT_TRUE(LoadText(t, "12abc,abc,4.5,-7\r\n"));
    EXPECT_EQ(t.GetInt(0, 0), 12);
    EXPECT_EQ(t.GetInt(1, 0), 0);
    EXPECT_EQ(t.GetInt(2, 0), 4);
    EXPECT_EQ(t.GetInt(3, 0), -7);
    EXPECT_EQ(t.GetColumnCount(5), 0);
    EXPECT_EQ(t.GetColumnCount(-1), 0);
    EXPECT_EQ(t.GetCell(-1, 0), nullptr);
    EXPECT_EQ(t.GetCell(4, 0), nullptr);
    EXPECT_EQ(t.GetText(9, 9), "");
}

TEST(Table, DoubleByteCharactersKeepTheirTrailBytes) {
    // 0x95 0x5C and a lead byte followed by a comma-valued trail (0x81 0x2C is not valid CP932,
    // but the parser must still take the pair as one character).
    const std::string text = "\x95\x5C,\x81\x2C" "b,c";
    KestCsvRead t;
    ASSERT_TRUE(LoadText(t, text));
    EXPECT_EQ(t.GetColumnCount(0), 3);
    EXPECT_EQ(t.GetText(0, 0), "\x95\x5C");
    EXPECT_EQ(t.GetText(1, 0), "\x81\x2C" "b");
    EXPECT_EQ(t.GetText(2, 0), "c");
}

TEST(Table, MalformedQuotesFailAndLeaveTheTableEmpty) {
    for (const char* text : {"\"abc", "a,\"b\"c", "x\"\"y\"z\"", "\"a\nb"}) {
        KestCsvRead t;
        EXPECT_FALSE(LoadText(t, text)) << text;
        EXPECT_EQ(t.GetRows(), 0) << text;
        EXPECT_EQ(t.GetCell(0, 0), nullptr) << text;
    }
}

// Where a row begins, and where a failed cell or a zero byte stands, as an editor numbers the
// lines (CR LF, CR or LF each end one): rows end at carriage returns only, and quoted cells may
// hold line ends, so a row's line is not always its number plus one.
TEST(Table, RowsAndFaultsAreAlsoPlacedOnTheEditorsLines) {
    const struct Case {
        const char* what;
        std::string text;
        std::vector<int32_t> rowLines;  // of rows 0, 1, ... (loaded text)
        int32_t failedRow, failedLine, zeroRow, zeroLine;
    } cases[] = {
        {"plain rows", "a\r\nb\r\nc", {1, 2, 3}, -1, -1, -1, -1},
        {"a cell of two lines", "a\r\n\"x\r\ny\"\r\nc\r\n", {1, 2, 4, 5}, -1, -1, -1, -1},
        {"line feeds inside a row", "a\nb\r\nc", {1, 3}, -1, -1, -1, -1},
        {"a quote left open", "a\r\n\"x\r\ny\"\r\nc,\"open\r\nmore", {}, 2, 4, -1, -1},
        {"a zero byte", std::string("a\r\n\"x\ny\"\r\nc\0d\r\n", 14), {1, 2, 4}, -1, -1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KestCsvRead t;
        EXPECT_EQ(LoadText(t, c.text), c.failedRow < 0);
        std::vector<int32_t> lines;
        for (int32_t r = 0; r < t.GetRows(); ++r) lines.push_back(t.GetRowLine(r));
        EXPECT_EQ(lines, c.rowLines);
        EXPECT_EQ(t.GetRowLine(t.GetRows()), -1);
        EXPECT_EQ(t.GetFailedRow(), c.failedRow);
        EXPECT_EQ(t.GetFailedLine(), c.failedLine);
        EXPECT_EQ(t.GetZeroByteRow(), c.zeroRow);
        EXPECT_EQ(t.GetZeroByteLine(), c.zeroLine);
    }
    // A binary table has no lines.
    KestCsvRead text;
    ASSERT_TRUE(LoadText(text, "a\r\nb\r\n"));
    const std::vector<uint8_t> bcs = SaveBinary(text);
    KestCsvRead bin;
    ref_ptr<KestMemStream> s(new KestMemStream(const_cast<uint8_t*>(bcs.data()), static_cast<uint32_t>(bcs.size())));
    ASSERT_TRUE(bin.LoadStream(s.get()));
    EXPECT_EQ(bin.GetRowLine(0), -1);
}

TEST(Table, BinaryRoundTripAddsOneEmptyRow) {
    KestCsvRead text;
    ASSERT_TRUE(LoadText(text, std::string(kExample) + "\"q,r\",,9\r\n"));
    const std::vector<uint8_t> bcs = SaveBinary(text);
    ASSERT_GE(bcs.size(), 24u);
    EXPECT_EQ(std::memcmp(bcs.data(), "BCS\0", 4), 0);

    KestCsvRead bin;
    ref_ptr<KestMemStream> s(new KestMemStream(const_cast<uint8_t*>(bcs.data()), static_cast<uint32_t>(bcs.size())));
    ASSERT_TRUE(bin.LoadStream(s.get()));
    EXPECT_EQ(bin.GetRows(), text.GetRows() + 1);
    EXPECT_EQ(bin.GetColumns(), text.GetColumns());
    EXPECT_EQ(bin.GetColumnCount(bin.GetRows() - 1), 0);
    for (int32_t r = 0; r < text.GetRows(); ++r) {
        ASSERT_EQ(bin.GetColumnCount(r), text.GetColumnCount(r));
        for (int32_t c = 0; c < text.GetColumnCount(r); ++c) {
            EXPECT_EQ(bin.GetType(c, r), text.GetType(c, r));
            EXPECT_EQ(bin.GetText(c, r), text.GetText(c, r));
        }
    }
}

// A number cell keeps its type and value; where its text differs from the one written, the text
// as written is kept beside it (quote pairs undone), for the reports of what a page would show.
TEST(Table, ANumberCellKeepsTheTextItWasWrittenAs) {
    KestCsvRead t;
    ASSERT_TRUE(LoadText(t, "007,3.50,+1,\"\"\"7\",12,1.5,-0,abc,\"08\",0\"0\"9\r\n"));
    const struct {
        int32_t type;
        const char* text;
        const char* written;
    } cells[] = {
        {KestCsvCell::kInt, "7", "007"},   {KestCsvCell::kReal, "3.500000", "3.50"}, {KestCsvCell::kInt, "1", "+1"},
        {KestCsvCell::kInt, "7", "\"7"},   {KestCsvCell::kInt, "12", "12"},          {KestCsvCell::kReal, "1.500000", "1.5"},
        {KestCsvCell::kInt, "0", "-0"},    {KestCsvCell::kString, "abc", "abc"},     {KestCsvCell::kInt, "8", "08"},
        {KestCsvCell::kInt, "9", "009"},
    };
    ASSERT_EQ(t.GetColumnCount(0), 10);
    for (int32_t c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t.GetType(c, 0), cells[c].type);
        EXPECT_EQ(t.GetText(c, 0), cells[c].text);
        EXPECT_EQ(t.GetWrittenText(c, 0), cells[c].written);
    }
    // The binary form holds the typed cells only.
    KestCsvRead bin;
    const std::vector<uint8_t> bcs = SaveBinary(t);
    ref_ptr<KestMemStream> s(new KestMemStream(const_cast<uint8_t*>(bcs.data()), static_cast<uint32_t>(bcs.size())));
    ASSERT_TRUE(bin.LoadStream(s.get()));
    EXPECT_EQ(bin.GetWrittenText(0, 0), "7");
}

// The written texts are kept by cell position across a table of many cells: cells written
// otherwise at the start, on both sides of each 64-cell boundary, after a long gap and last, with
// number cells of their own text between them, in rows of one size and of another, and a reload
// forgets the texts of the table before.
TEST(Table, WrittenTextsAreFoundByCellAcrossALargeTable) {
    const std::vector<int32_t> otherwise = {0, 1, 63, 64, 65, 127, 128, 191, 500, 998, 999};
    std::string text;
    std::vector<std::string> written;
    for (int32_t i = 0; i < 1000; ++i) {
        const bool other = std::find(otherwise.begin(), otherwise.end(), i) != otherwise.end();
        written.push_back(other ? "0" + std::to_string(i) : std::to_string(i));
        text += written.back();
        // Rows of 7 cells, then one of 300, then rows of 9.
        const bool rowEnds = i < 700 ? (i < 399 ? (i + 1) % 7 == 0 : i == 699) : (i - 699) % 9 == 0;
        text += i == 999 ? "\r\n" : rowEnds ? "\r\n" : ",";
    }
    KestCsvRead t;
    ASSERT_TRUE(LoadText(t, text));
    ASSERT_EQ(t.GetCells(), 1001);
    int32_t cell = 0;
    for (int32_t r = 0; r + 1 < t.GetRows(); ++r) {
        for (int32_t c = 0; c < t.GetColumnCount(r); ++c, ++cell) {
            ASSERT_EQ(t.GetWrittenText(c, r), written[static_cast<size_t>(cell)]) << "cell " << cell;
            EXPECT_EQ(t.GetInt(c, r), cell);
        }
    }
    EXPECT_EQ(cell, 1000);
    ASSERT_TRUE(LoadText(t, "1,2\r\n"));
    EXPECT_EQ(t.GetWrittenText(0, 0), "1");
    EXPECT_EQ(t.GetWrittenText(1, 0), "2");
}

TEST(Table, DamagedBinaryFallsBackToTheTextParser) {
    KestCsvRead text;
    ASSERT_TRUE(LoadText(text, kExample));
    const std::vector<uint8_t> good = SaveBinary(text);
    const uint32_t rowRecords = Get32(good.data() + 8);
    const uint32_t cellRecords = Get32(good.data() + 16);
    const size_t cellsAt = rowRecords * 8;
    const size_t stringCell = cellsAt + 7 * 8;  // "abc"

    std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        {"payload cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"pool offset past the pool",
         Repack(good, [&](std::vector<uint8_t>& p, uint8_t*) { Put32(&p[stringCell + 4], 5000); })},
        {"unknown cell type", Repack(good, [&](std::vector<uint8_t>& p, uint8_t*) { p[cellsAt] = 7; })},
        {"row past the cells", Repack(good, [&](std::vector<uint8_t>& p, uint8_t*) { Put32(&p[4], cellRecords); })},
        {"negative row count", Repack(good, [&](std::vector<uint8_t>& p, uint8_t*) { Put32(&p[0], 0xFFFFFFFF); })},
        {"more records than payload",
         Repack(good, [&](std::vector<uint8_t>&, uint8_t* h) { Put32(h + 16, 0x10000000); })},
        {"pool larger than stored", Repack(good, [&](std::vector<uint8_t>&, uint8_t* h) { Put32(h + 20, 100000); })},
        {"sealed pool checksum", Repack(good, [&](std::vector<uint8_t>& p, uint8_t*) {
             p[(rowRecords + cellRecords) * 8 + ChecksumByte()] ^= 0x01;
         })},
    };
    {
        std::vector<uint8_t> huge = good;
        Put32(huge.data() + 4, 0xFFFFFFF0);  // a payload size no input can expand to
        damaged.emplace_back("huge payload size", huge);
    }
    for (auto& [what, bytes] : damaged) {
        KestCsvRead direct;
        EXPECT_FALSE(direct.LoadBinary(bytes.data(), static_cast<uint32_t>(bytes.size()))) << what;
        // Through LoadStream the text parser takes over: "BCS" and its zero byte end the text.
        KestCsvRead t;
        ref_ptr<KestMemStream> s(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
        ASSERT_TRUE(t.LoadStream(s.get())) << what;
        EXPECT_EQ(t.GetRows(), 1) << what;
        EXPECT_EQ(t.GetCells(), 1) << what;
        EXPECT_EQ(t.GetType(0, 0), 3) << what;
        EXPECT_EQ(t.GetText(0, 0), "BCS") << what;
    }
}

// Loaded by name, a damaged binary table still falls back to the text, and the system log
// says which table file could not be read; a text table or a good binary one says nothing.
TEST(Table, ADamagedBinaryTableFileIsNamedInTheLog) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    KestInterfaceMng mng;  // the stream manager LoadFile opens the file through
    KestCsvRead text;
    ASSERT_TRUE(LoadText(text, kExample));
    const std::vector<uint8_t> good = SaveBinary(text);
    const struct {
        const char* name;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"cut.bcs", std::string(good.begin(), good.end() - 3),
         "table \"cut.bcs\" cannot be read: its binary (\"BCS\") form is damaged, so it was read as text\n"},
        {"good.bcs", std::string(good.begin(), good.end()), ""},
        {"text.csv", kExample, ""},
    };
    for (const auto& c : cases) {
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        kest_test::WriteFile(dir / c.name, c.bytes);
        KestCsvRead t;
        EXPECT_TRUE(t.LoadFile(c.name)) << c.name;
        KestSystemLog().Close();
        const bool logged = std::filesystem::exists(dir / "log_system.txt");
        EXPECT_EQ(logged ? kest_test::ReadFile(dir / "log_system.txt") : std::string(), c.logged) << c.name;
    }
    kp::SetGameDir("");
}

TEST(Table, HelpersAreLocaleFreeAndSaturate) {
    EXPECT_EQ(KestCsvFormatReal(4.5f), "4.500000");
    EXPECT_EQ(KestCsvFormatReal(-0.25f), "-0.250000");
    EXPECT_EQ(KestCsvParseInt("  +42x"), 42);
    EXPECT_EQ(KestCsvParseInt("99999999999"), INT32_MAX);
    EXPECT_EQ(KestCsvParseInt("-99999999999"), INT32_MIN);
    EXPECT_EQ(KestCsvParseInt("-"), 0);
}

TEST(Table, BinaryTableWhosePayloadDoesNotShrinkLoadsBack) {
    // The string pool is already compressed inside its sealed image, so a table made mostly of
    // varied text packs to more bytes than its payload: the reader must take all of them.
    std::string text;
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
    KestCsvRead csv;
    ASSERT_TRUE(LoadText(csv, text));
    const std::vector<uint8_t> bcs = SaveBinary(csv);
    ASSERT_GT(bcs.size() - 24, Get32(bcs.data() + 4));  // packed longer than the payload

    KestCsvRead bin;
    ASSERT_TRUE(bin.LoadBinary(bcs.data(), static_cast<uint32_t>(bcs.size())));
    EXPECT_EQ(bin.GetRows(), 2);
    EXPECT_EQ(bin.GetText(0, 0), text);
}

// Rows end at carriage returns: a text that holds line feeds but no carriage return is one row,
// and the table tells so for its loaders to name the file. Only the bytes read as text count.
TEST(Table, ATextWithLineFeedsButNoCarriageReturnIsTold) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        bool told;
        int32_t rows;
    } cases[] = {
        {"line feeds only", "a,b\nc,d\n", true, true, 1},
        {"one carriage return", "a,b\r\nc,d\n", true, false, 2},
        {"no line end", "a,b", true, false, 1},
        {"a line feed after the zero byte", std::string("a,b\0\nc", 6), true, false, 1},
        {"a quote left open", "a,\"b\nc\n", false, true, 0},
    };
    for (const Case& c : cases) {
        KestCsvRead t;
        EXPECT_EQ(LoadText(t, c.text), c.loads) << c.what;
        EXPECT_EQ(t.HasLineFeedsOnly(), c.told) << c.what;
        EXPECT_EQ(t.GetRows(), c.rows) << c.what;
    }

    // A binary table is never told, whatever bytes it holds: one whose bytes hold a line feed
    // and no carriage return.
    std::vector<uint8_t> bcs;
    for (int i = 0; i < 200 && bcs.empty(); ++i) {
        KestCsvRead text;
        ASSERT_TRUE(LoadText(text, "x" + std::to_string(i) + ",y\r\n"));
        std::vector<uint8_t> made = SaveBinary(text);
        const bool lf = std::find(made.begin(), made.end(), '\n') != made.end();
        const bool cr = std::find(made.begin(), made.end(), '\r') != made.end();
        if (lf && !cr) bcs = made;
    }
    ASSERT_FALSE(bcs.empty());
    KestCsvRead bin;
    ref_ptr<KestMemStream> s(new KestMemStream(bcs.data(), static_cast<uint32_t>(bcs.size())));
    ASSERT_TRUE(bin.LoadStream(s.get()));
    EXPECT_FALSE(bin.HasLineFeedsOnly());
}

// What an editor shows as intended but the table reads another way is told with its first row,
// while the cells stay as the reading gives them: a row ending in a lone line feed (the next
// row joins it) or in CR CR LF (an empty row follows), a byte-order mark, a text that is UTF-8.
// A text is UTF-8 only on evidence: code page 932 cannot read it, or it reads as three kana and
// kanji side by side; code page 932 text that is also well-formed UTF-8 ("燿ア", "蛹」譏ェ蠅ツ")
// is told apart, as a text that reads both ways, and loads as code page 932 (the demo's own
// files are checked whole by its script check).
TEST(Table, ShapesAnEditorHidesAreToldWithTheirRow) {
    const std::string kana = kp::Lit("あいう漢字");       // code page 932: lead bytes 0x82, 0x8A
    const std::string halfWidth = "\xC2\xB1\xC3\xB2";     // ﾂｱﾃｲ: two-byte UTF-8 by chance
    const std::string utf8 = "\xE3\x80\x8C\xE3\x82\x88\xE3\x81\x97\xE3\x80\x8D";  // 「よし」 in UTF-8
    const std::string shortUtf8 = "\xE3\x81\x82\xE6\xBC\xA2";  // あ漢 in UTF-8, "縺よｼ｢" in code page 932
    const std::string threeUtf8 = "\xE3\x81\x82\xE3\x81\x82\xE6\xBC\xA2";  // ああ漢, also code page 932
    // 漢字 in UTF-8: read as code page 932, its last byte takes the comma after it, a pair no
    // character has.
    const std::string twoUtf8 = "\xE6\xBC\xA2\xE5\xAD\x97";
    const std::string mark = "\xE0\xA0\x83\x41";  // 燿ア in code page 932, U+0803 "A" in UTF-8
    // 蛹」譏ェ蠅ツ in code page 932 (level-2 kanji, each before a katakana or a punctuation mark):
    // "匁v昃F境c" in UTF-8, three kanji each alone between letters.
    const std::string pairs = "\xE5\x8C\x81\x76\xE6\x98\x83\x46\xE5\xA2\x83\x63";
    struct Case {
        const char* what;
        std::string text;
        int32_t bareLineFeed;
        int32_t doubleCr;
        bool mark;
        int32_t utf8;
        int32_t utf8OrCp932;
        int32_t rows;
    } cases[] = {
        {"CR LF throughout", "a,b\r\nc,\"x\ny\"\r\n" + kana + "," + halfWidth + "\r\n", -1, -1, false, -1, -1, 4},
        {"a lone line feed ends row 1", "a,b\r\nc,d\ne,f\r\n", 1, -1, false, -1, -1, 3},
        {"a lone line feed after a comma", "a,b\r\nc,\ne,f\r\n", 1, -1, false, -1, -1, 3},
        {"CR CR LF ends row 1", "a,b\r\nc,d\r\r\ne,f\r\n", -1, 1, false, -1, -1, 5},
        {"a byte-order mark", "\xEF\xBB\xBF" "a,b\r\n", -1, -1, true, -1, -1, 2},
        {"a byte-order mark on UTF-8", "\xEF\xBB\xBF" "a,b\r\n" + utf8 + ",e\r\n", -1, -1, true, 1, -1, 3},
        {"UTF-8 that code page 932 cannot read, from row 2", "a,b\r\n\"c\r\",d\r\n" + utf8 + ",e\r\n", -1, -1, false,
         2, -1, 4},
        {"UTF-8 of two kanji that code page 932 cannot read", "a," + twoUtf8 + ",e\r\n", -1, -1, false, 0, -1, 2},
        {"UTF-8 of three kana and kanji that code page 932 reads too", "a," + threeUtf8 + "\r\n", -1, -1, false, 0, -1, 2},
        {"UTF-8 of two kana and kanji that code page 932 reads too", "a,b\r\nc," + shortUtf8 + "\r\n", -1, -1, false,
         -1, 1, 3},
        {"code page 932 that is also UTF-8", "mark," + mark + "\r\n", -1, -1, false, -1, 0, 2},
        {"the same among three kana", "mark," + mark + "," + threeUtf8 + "\r\n", -1, -1, false, -1, 0, 2},
        {"code page 932 of three such pairs", "a,b\r\n" + pairs + ",c\r\n", -1, -1, false, -1, 1, 3},
        {"UTF-8 of two-byte sequences only", "a," + halfWidth + "\r\n", -1, -1, false, -1, -1, 2},
        {"code page 932 with one UTF-8 word", kana + "," + utf8 + ",e\r\n", -1, -1, false, -1, -1, 2},
    };
    for (const Case& c : cases) {
        KestCsvRead t;
        ASSERT_TRUE(LoadText(t, c.text)) << c.what;
        EXPECT_EQ(t.GetBareLineFeedRow(), c.bareLineFeed) << c.what;
        EXPECT_EQ(t.GetDoubleCrRow(), c.doubleCr) << c.what;
        EXPECT_EQ(t.HasByteOrderMark(), c.mark) << c.what;
        EXPECT_EQ(t.GetUtf8Row(), c.utf8) << c.what;
        EXPECT_EQ(t.GetUtf8OrCp932Row(), c.utf8OrCp932) << c.what;
        EXPECT_EQ(t.GetRows(), c.rows) << c.what;
    }
}

// No two-character code page 932 text is called UTF-8, while about one in fifty reads both
// ways: 20,000 texts of two characters drawn from every pair code page 932 assigns.
TEST(Table, TwoCharacterCodePage932TextIsNeverCalledUtf8) {
    std::vector<std::string> characters;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!kp::IsSjisLead(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string utf8;
            if (trail != 0x7F && kp::SjisToUtf8(pair, utf8)) characters.push_back(pair);
        }
    }
    ASSERT_GT(characters.size(), 7000u);
    uint32_t state = 1;
    const auto draw = [&] {
        state = state * 214013u + 2531011u;
        return characters[((state >> 16) & 32767u) * characters.size() / 32768u];
    };
    int32_t both = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = "mark," + draw() + draw() + "\r\n";
        const KestCsvUtf8Reading reading = KestCsvUtf8Row(text.data(), text.size());
        EXPECT_FALSE(reading.settled) << i;
        if (reading.row >= 0) ++both;
    }
    EXPECT_GT(both, 100);
}

// Nor is a text of three to six level-2 kanji, each before a katakana or a punctuation mark,
// drawn among the pairs whose bytes are also well-formed UTF-8 (a kanji of lead 0xE0-0xEA and
// trail 0x80-0xBF, then a character of trail 0x40-0x7E): it loads as code page 932, told as a
// text that reads both ways, with its cells as written.
TEST(Table, LevelTwoKanjiBeforeKatakanaOrPunctuationLoadAsCodePage932) {
    std::vector<std::string> kanji, after;
    std::string utf8;
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const int code = lead << 8 | trail;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            if (!kp::IsSjisLead(static_cast<unsigned char>(lead)) || !kp::SjisToUtf8(pair, utf8)) continue;
            if (code >= 0x989F && lead >= 0xE0 && trail >= 0x80 && trail <= 0xBF) kanji.push_back(pair);
            const bool katakana = code >= 0x8340 && code <= 0x8396;
            if ((lead == 0x81 || katakana) && trail <= 0x7E) after.push_back(pair);
        }
    }
    ASSERT_GT(kanji.size(), 500u);
    ASSERT_GT(after.size(), 100u);
    uint32_t state = 1;
    const auto draw = [&](const std::vector<std::string>& from) {
        state = state * 214013u + 2531011u;
        return from[((state >> 16) & 32767u) * from.size() / 32768u];
    };
    int32_t both = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int n = 3 + i % 4; n > 0; --n) text += draw(kanji) + draw(after);
        KestCsvRead t;
        ASSERT_TRUE(LoadText(t, "a,b\r\n" + text + ",c\r\n")) << i;
        EXPECT_EQ(t.GetUtf8Row(), -1) << i;
        EXPECT_EQ(t.GetText(0, 1), text) << i;
        if (t.GetUtf8OrCp932Row() == 1) ++both;
    }
    // Most draws read as UTF-8 too, so the evidence rule is what keeps them code page 932.
    EXPECT_GT(both, 3000);
}
