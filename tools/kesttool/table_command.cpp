// kesttool table csv2bcs <in.csv> <out.bcs>  the binary form of a CSV table
// kesttool table dump <table>                rows and typed cells as text (CSV or BCS)
//
// A binary table is dumped with the rows of the text it was made from: its last row record, which
// the game reads as one more row without cells, is the record the text parser keeps after the rows.
//
// A text table that the game would read otherwise than an editor shows it (a zero byte that
// ends it, UTF-8 text, rows that end in line feeds only, in a lone line feed or in CR CR LF:
// the load faults the game logs and `scenario check` names, found by the same function) is
// not converted: its binary form would hide the fault from both. csv2bcs refuses it with one
// line naming the first fault, "kesttool: <in.csv>(<row>): <cause>; the table is not converted";
// dump prints what the game reads, then the same line with "what is above is what the game
// reads", and ends with status 1. A text that reads as code page 932 and as UTF-8 alike is
// converted (it loads as code page 932) with one warning line.
#include <cstdio>
#include <string>
#include <vector>

#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/echo_text.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"

namespace {

bool Load(const std::string& path, KestCsvRead& table, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(path, bytes)) {
        error = kesttool::CannotRead(path);
        return false;
    }
    if (bytes.size() > 0xFFFFFFF0ull) {
        error = path + " is too large";
        return false;
    }
    ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (!table.LoadStream(in.get())) {
        error = path + ": " + KestScTableFault(table, in.get());
        return false;
    }
    return true;
}

// The first load fault of a loaded table as "<path>[(<row>)]: <cause>", with how many more
// there are; the warnings go out as lines of their own. Empty for a table the game reads whole.
std::string FirstFault(const std::string& path, const KestCsvRead& table) {
    std::string first;
    size_t more = 0;
    for (const KestScTableShape& shape : KestScTableShapes(path, table)) {
        if (shape.warning) {
            kesttool::Warn(shape.where + ": " + shape.cause);
        } else if (first.empty()) {
            first = shape.where + ": " + shape.cause;
        } else {
            ++more;
        }
    }
    if (more > 0) first += " (and " + std::to_string(more) + " more load fault" + (more == 1 ? ")" : "s)");
    return first;
}

// A cell's text on one line: quotes, backslashes and line breaks escaped.
std::string Quoted(const std::string& cp932) {
    std::string out = "\"";
    for (char c : kp::SjisToUtf8Lossy(cp932)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    // Other controls of the cell (an escape sequence, say) are shown escaped too.
    return kp::EchoText(out + "\"");
}

int Dump(const std::string& path) {
    std::string error;
    if (!kesttool::PrepareDataKeys(error, false)) return kesttool::Fail(error);
    KestCsvRead table;
    if (!Load(path, table, error)) return kesttool::Fail(error);
    // The rows as the text has them: a binary table's dump is its text's.
    const int32_t rows = table.GetTextRows();
    std::printf("rows %d, columns %d, cells %d\n", rows, table.GetColumns(), table.GetCells());
    for (int32_t r = 0; r < rows; ++r) {
        std::string line = std::to_string(r) + ":";
        for (int32_t c = 0; c < table.GetColumnCount(r); ++c) {
            line += c == 0 ? " " : ", ";
            switch (table.GetType(c, r)) {
            case KestCsvCell::kInt: line += "int " + table.GetText(c, r); break;
            case KestCsvCell::kReal: line += "real " + table.GetText(c, r); break;
            case KestCsvCell::kString: line += "str " + Quoted(table.GetText(c, r)); break;
            default: line += "empty"; break;
            }
        }
        std::printf("%s\n", line.c_str());
    }
    if (const int failed = kesttool::FlushOutput()) return failed;
    const std::string fault = FirstFault(path, table);
    return fault.empty() ? 0 : kesttool::Fail(fault + "; what is above is what the game reads");
}

int Csv2Bcs(const std::string& in, const std::string& outPath) {
    std::string error;
    if (!kesttool::PrepareDataKeys(error, false)) return kesttool::Fail(error);
    KestCsvRead table;
    if (!Load(in, table, error)) return kesttool::Fail(error);
    if (const std::string fault = FirstFault(in, table); !fault.empty())
        return kesttool::Fail(fault + "; the table is not converted");
    ref_ptr<KestMemStream> out(new KestMemStream());
    if (!table.SaveBinary(out.get())) return kesttool::Fail("cannot make the binary table");
    std::vector<uint8_t> bytes(out->GetSize());
    out->Seek(0);
    out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!kesttool::WriteFile(outPath, bytes.data(), bytes.size())) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

int RunTable(const kesttool::Args& a) {
    if (a.size() == 3 && a[0] == "csv2bcs") return Csv2Bcs(a[1], a[2]);
    if (a.size() == 2 && a[0] == "dump") return Dump(a[1]);
    return kesttool::UsageError("table");
}

}  // namespace

KESTTOOL_COMMAND("table", "table csv2bcs <in.csv> <out.bcs> | table dump <table>",
                 "Converts a CSV table to its binary form, or prints a table's rows and typed cells.\n"
                 "csv2bcs: Converts a CSV table to its binary form.\n"
                 "dump: Prints a table's rows and typed cells (a binary table's rows as its text has them).",
                 "table csv2bcs music.csv music.bcs\n"
                 "table dump music.bcs",
                 RunTable);
