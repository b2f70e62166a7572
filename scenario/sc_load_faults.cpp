// KestScenario's record of what went wrong while the tables and the script files were read.
// The player's own messages (the error boxes of the loader) name neither the file nor the
// row; every such failure, a listed script that is missing, a file whose rows end in line
// feeds only, a row that ends in a lone line feed or in CR CR LF, a byte-order mark, a UTF-8
// text and a file cut short by a zero byte are also written to the system log and the
// debug output as "<file>(<row>): <cause>", and kept for the developer tools, which fail a
// project that did not load whole. A table that reads as code page 932 and as UTF-8 alike is
// logged the same way but kept apart, as a warning: it loads as code page 932.
#include <algorithm>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/csv_read.h"
#include "data/stream.h"
#include "data/stream_mng.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"

namespace {

// How much of a refused file is looked at to tell UTF-8 text.
constexpr uint32_t kSniffBytes = 65536;

// True for a text that is UTF-8 on the table reader's evidence (`row`: its first row that reads
// as UTF-8, settled or not; -1 for none). A sample shorter than the file ends after its last
// ASCII byte, so that neither reading sees a character cut in two.
bool LooksLikeUtf8(std::string bytes, bool whole, int32_t& row) {
    if (!whole) {
        size_t end = bytes.size();
        while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0x80) --end;
        bytes.resize(end);
    }
    const KestCsvUtf8Reading reading = KestCsvUtf8Row(bytes.data(), bytes.size());
    row = reading.row;
    return reading.row >= 0 && reading.settled;
}

}  // namespace

std::string KestScTableFault(const KestCsvRead& table, IKStream* stream) {
    if (stream == nullptr) return "the file cannot be opened";
    if (!table.GetSizeRefusal().empty()) return table.GetSizeRefusal();
    if (table.IsDamagedBinary()) return "the binary table is damaged";
    std::string cause = "the text does not read as a table";
    if (table.GetFailedRow() >= 0) {
        cause += KestFormatMessage(": a quoted cell is not closed or not well formed (row %d, line %d)",
                                   table.GetFailedRow(), table.GetFailedLine());
    }
    std::string sample(std::min(stream->GetSize(), kSniffBytes), '\0');
    stream->Seek(0);
    sample.resize(sample.empty() ? 0 : stream->Read(sample.data(), static_cast<uint32_t>(sample.size())));
    int32_t row = -1;
    const bool utf8 = LooksLikeUtf8(sample, sample.size() == stream->GetSize(), row);
    if (sample.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        cause += "; " + KestCsvByteOrderMarkCause(row);
    } else if (utf8) {
        cause += "; the text looks like UTF-8";
        if (row >= 0) cause += KestFormatMessage(" (first at row %d)", row);
        cause += ", where code page 932 is read; convert it with iconv -f UTF-8 -t CP932 <file> -o <new file>";
    }
    if (table.HasLineFeedsOnly()) cause += std::string("; ") + kKestCsvLineFeedsOnly;
    return cause;
}

std::string KestScRowCause(const KestCsvRead& table, int32_t row, const std::string& cause) {
    const int32_t line = table.GetRowLine(row);
    return line > 0 ? cause + KestFormatMessage(" (line %d)", line) : cause;
}

void KestScenario::NoteLoadFault(std::vector<std::string>& faults, const std::string& where, const std::string& cause) {
    const std::string line = where + ": " + cause;
    faults.push_back(line);
    KestSystemLog().Print(line);
    KestTrace().Print(line);
}

std::vector<KestScTableShape> KestScTableShapes(const std::string& path, const KestCsvRead& table) {
    std::vector<KestScTableShape> shapes;
    const auto atRow = [&](int32_t row) { return KestFormatMessage("%s(%d)", path.c_str(), row); };
    // Read as text, a damaged binary table is its magic and nothing of its rows.
    if (table.IsDamagedBinary()) shapes.push_back({path, "its binary (\"BCS\") form is damaged, so it was read as text"});
    // The mark's cause names the conversion of a UTF-8 text after it too.
    if (table.HasByteOrderMark()) shapes.push_back({path, KestCsvByteOrderMarkCause(table.GetUtf8Row())});
    // Kept, logged and shown as a fault is, but the table loads: code page 932 explains it.
    if (table.GetUtf8OrCp932Row() >= 0) shapes.push_back({atRow(table.GetUtf8OrCp932Row()), kKestCsvUtf8OrCp932, true});
    // Read as code page 932, a UTF-8 text's bytes of 0x81-0x9F take the byte after them, a
    // carriage return among them: its row ends are not worth naming before it is converted.
    const bool utf8 = table.GetUtf8Row() >= 0;
    if (utf8 && !table.HasByteOrderMark()) shapes.push_back({atRow(table.GetUtf8Row()), kKestCsvUtf8});
    if (table.HasLineFeedsOnly()) {
        shapes.push_back({path, kKestCsvLineFeedsOnly});
    } else if (table.GetBareLineFeedRow() >= 0 && !utf8) {
        shapes.push_back({atRow(table.GetBareLineFeedRow()), kKestCsvBareLineFeed});
    }
    if (table.GetDoubleCrRow() >= 0 && !utf8) shapes.push_back({atRow(table.GetDoubleCrRow()), kKestCsvDoubleCr});
    if (table.GetZeroByteRow() >= 0 && !table.IsDamagedBinary()) {
        shapes.push_back({atRow(table.GetZeroByteRow()),
                          KestFormatMessage("a zero byte ends the text (line %d); the rest of the file is not read",
                                            table.GetZeroByteLine())});
    }
    return shapes;
}

void KestScenario::NoteTableShape(std::vector<std::string>& faults, std::vector<std::string>& warnings,
                                  const std::string& path, const KestCsvRead& table) {
    for (const KestScTableShape& shape : KestScTableShapes(path, table))
        NoteLoadFault(shape.warning ? warnings : faults, shape.where, shape.cause);
}

void KestScenario::NoteMissingAlias(const std::string& alias, const std::string& path) {
    // "parts" is the picture folder's "parts/", named through the picture alias when that is
    // missing; a picture folder without it is named picture by picture.
    if (path.empty() || alias == "parts") return;
    const std::string why = KestWhyAliasPathIsMissing(path);
    if (why.empty()) return;
    // Without the scripts' alias nothing of the project loads, and the start ends on that.
    const bool scripts = alias == "scenario";
    scriptsFolderNamed_ = scriptsFolderNamed_ || scripts;
    NoteLoadFault(scripts ? startFaults_ : startWarnings_, "config.cfg",
                  "the alias " + KestScQuoted(alias) + " names " + KestScQuoted(path) + ", which is not there: " + why +
                      (scripts ? "; no table or script of the project can be read" : "; nothing is read through it"));
}

bool KestScenario::NoteStartLabel(const std::string& key, const std::string& purpose) {
    if (labels_.count(key) != 0) return true;
    // Not a load fault: every file loaded, and the script check names a missing label the
    // program needs as a finding of its own, which would count it twice.
    const std::string elsewhere = LabelElsewhere(key, false);
    NoteLoadFault(startLabels_, "scenario/_project",
                  "the label " + KestScQuoted(key) + " " + purpose + " is defined in no loaded script file" +
                      (elsewhere.empty() ? std::string() : ": " + elsewhere));
    return false;
}

std::vector<std::string> KestScenario::GetStartFaults() const {
    std::vector<std::string> all = startFaults_;
    all.insert(all.end(), startWarnings_.begin(), startWarnings_.end());
    all.insert(all.end(), startLabels_.begin(), startLabels_.end());
    return all;
}

std::vector<std::string> KestScenario::GetLoadFaults() const {
    std::vector<std::string> all = startFaults_;
    all.insert(all.end(), tableFaults_.begin(), tableFaults_.end());
    all.insert(all.end(), scriptFaults_.begin(), scriptFaults_.end());
    return all;
}

std::vector<std::string> KestScenario::GetLoadWarnings() const {
    std::vector<std::string> all = startWarnings_;
    all.insert(all.end(), tableWarnings_.begin(), tableWarnings_.end());
    all.insert(all.end(), scriptWarnings_.begin(), scriptWarnings_.end());
    return all;
}
