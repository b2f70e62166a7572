// KestScenario's script files and labels: loading a script file and its labels, removing a
// file, and loading the project's list of files.
//
// A script file is a table whose row 0 names the columns ("%line%", "%seq%", ...; ASCII case
// ignored) and whose other rows are script lines. The first byte of a row's %seq% cell gives
// its kind: '#' comment, '@' big label, '&' sub label, '*' small label under the big or sub
// label above, '$' command, nothing a page.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/report.h"
#include "data/stream_mng.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"

// Builds the scenario's script records and its index of labels from tables. LoadProject empties
// both, then opens each listed name and hands the stream to AppendScript, which maps header cells
// to column slots and stores the record in files_ before ReadRows walks its rows and fills
// labels_. Both maps are tied by the file index: RemoveFile uses it to take a file's labels out
// with it, and DefinitionPlace to name where a label was defined. A failure in ReadRows does not
// take back the record or the labels read up to that row. Load problems gather in scriptFaults_,
// which LoadProject clears before it starts.
bool KestScEqualNoCase(const std::string& a, const std::string& b) { return kp::SameNameNoCase(a, b); }

// Scans the column sys from row 0 down and keeps the first row of each mark, since a mark already
// found is not overwritten. The marks are matched exactly, case included, unlike column names. A
// negative sys skips the scan, so the marks keep their initial values.
KestScStandMarks KestScFindStandMarks(const KestCsvRead& table, int32_t sys) {
    KestScStandMarks marks;
    for (int32_t r = 0; r < table.GetRows() && sys >= 0; ++r) {
        const std::string mark = table.GetText(sys, r);
        if (mark == "%def_begin%" && marks.begin < 0) marks.begin = r;
        if (mark == "%def_end%" && marks.end < 0) marks.end = r;
        if (mark == "%face_no%" && marks.faceRow < 0) marks.faceRow = r;
    }
    return marks;
}

// Looks at no more than the first 100 header cells and does not stop at a match, so the last of
// several equal names wins, as it does in AppendScript. Returns -1 when no cell matches.
int32_t KestScFindColumn(const KestCsvRead& table, const char* name) {
    int32_t found = -1;
    const int32_t count = std::min<int32_t>(table.GetColumnCount(0), 100);
    for (int32_t c = 0; c < count; ++c) {
        if (KestScEqualNoCase(table.GetText(c, 0), name)) found = c;
    }
    return found;
}

namespace {

struct ColumnName {
    const char* name;
    int32_t column;
};

// Both lookups below read this one table, so name to slot and slot to name cannot disagree. The
// numbered stand columns are not in it; their names are formatted from the digit.
constexpr ColumnName kColumnNames[] = {
    {"%line%", KEST_SC_COL_LINE},     {"%seq%", KEST_SC_COL_SEQ},         {"%effect%", KEST_SC_COL_EFFECT},
    {"%music%", KEST_SC_COL_MUSIC},   {"%voice%", KEST_SC_COL_VOICE},     {"%cg%", KEST_SC_COL_CG},
    {"%bg%", KEST_SC_COL_BG},         {"%ov%", KEST_SC_COL_OV},           {"%time%", KEST_SC_COL_TIME},
    {"%layer%", KEST_SC_COL_LAYER},   {"%truename%", KEST_SC_COL_TRUENAME}, {"%name%", KEST_SC_COL_NAME},
    {"%pageflag%", KEST_SC_COL_PAGEFLAG}, {"%text%", KEST_SC_COL_TEXT}, {"%comment%", KEST_SC_COL_COMMENT},
};

}  // namespace

// The reverse of KestScColumnOf, used for messages. The doubled percent signs are format escapes:
// slot KEST_SC_COL_ST_FACE + 3 gives "%st3_face%". An unknown slot gives an empty string.
std::string KestScColumnName(int32_t column) {
    for (const ColumnName& c : kColumnNames) {
        if (c.column == column) return c.name;
    }
    for (int32_t n = 0; n < 10; ++n) {
        if (column == KEST_SC_COL_ST_NAME + n) return KestFormatMessage("%%st%d_name%%", n);
        if (column == KEST_SC_COL_ST_FACE + n) return KestFormatMessage("%%st%d_face%%", n);
        if (column == KEST_SC_COL_ST_POS + n) return KestFormatMessage("%%st%d_pos%%", n);
    }
    return {};
}

// Compares without case, the fixed names first, then the three stand columns for each digit 0 to
// 9. The -1 for an unknown header is what lets AppendScript pass over columns it has no slot for,
// and what keeps such columns out of the check for names given twice.
int32_t KestScColumnOf(const std::string& header) {
    for (const ColumnName& c : kColumnNames) {
        if (KestScEqualNoCase(header, c.name)) return c.column;
    }
    for (int32_t n = 0; n < 10; ++n) {
        if (KestScEqualNoCase(header, KestFormatMessage("%%st%d_name%%", n))) return KEST_SC_COL_ST_NAME + n;
        if (KestScEqualNoCase(header, KestFormatMessage("%%st%d_face%%", n))) return KEST_SC_COL_ST_FACE + n;
        if (KestScEqualNoCase(header, KestFormatMessage("%%st%d_pos%%", n))) return KEST_SC_COL_ST_POS + n;
    }
    return -1;
}

// Without a separate path the name serves as both: the key RemoveFile searches by and the place
// the fault messages show. A null name becomes an empty one.
HRESULT KestScenario::AppendFile(IKStream* stream, const char* name) {
    const std::string given = name != nullptr ? name : "";
    return AppendScript(stream, given, given);
}

// The boxes keep the loader's own words; the load faults beside them name the file, the row
// and the cause.
HRESULT KestScenario::AppendScript(IKStream* stream, const std::string& name, const std::string& path) {
    ref_ptr<KestCsvRead> table(new KestCsvRead());
    if (stream == nullptr || !table->LoadStream(stream)) {
        ReportError("%s", kp::Lit("KestScenario::AppendFile　ストリームが異常です"));
        NoteLoadFault(scriptFaults_, path, KestScTableFault(*table, stream));
        return E_FAIL;
    }
    NoteTableShape(scriptFaults_, scriptWarnings_, path, *table);
    KestScScriptFile file;
    // The index is used up even if the header is refused below, and ClearScripts does not reset
    // the counter. So two files do not share an index, which the implicit label's name and the
    // removal of labels rely on.
    file.index = nextFileIndex_++;
    file.name = name;
    file.path = path;
    file.table = table;
    const int32_t headerCells = table->GetColumnCount(0);
    // A header named twice overwrites its slot, so the later column is the one read: with
    // "%line%", "%seq%", "%SEQ%" the seq slot ends as 2. KestScHeaderTwice words its message on
    // that rule, so the two must change together.
    for (int32_t c = 0; c < headerCells; ++c) {
        const int32_t slot = KestScColumnOf(table->GetText(c, 0));
        if (slot >= 0) file.columns[slot] = c;
    }
    // Only a missing %seq% is refused here, because no row's kind can be told without it. A
    // missing %line% is mentioned beside it but does not by itself end the load at this point.
    if (file.columns[KEST_SC_COL_SEQ] < 0) {
        ReportError("%s", kp::Lit("seqは必須です"));
        if (file.columns[KEST_SC_COL_LINE] < 0) ReportError("%s", kp::Lit("lineは必須です"));
        NoteLoadFault(scriptFaults_, path,
                      table->IsDamagedBinary() ? "the binary table is damaged" : "the header row has no %seq% column");
        return E_FAIL;
    }
    // What the header and the rows lose before any row is read is named with the row, once, as
    // the load is: a column named twice, cells past the header.
    std::vector<KestScTableLoss> shape =
        KestScHeaderTwice(*table, [](const std::string& header) { return KestScColumnOf(header) >= 0; });
    const int32_t seq = file.columns[KEST_SC_COL_SEQ];
    for (KestScTableLoss& loss : KestScCellsPastHeader(*table, true)) {
        // A comment reads nothing of its row anyway.
        const std::string kind = seq >= 0 ? table->GetText(seq, loss.row) : std::string();
        if (kind.empty() || kind[0] != '#') shape.push_back(std::move(loss));
    }
    // These losses go to the log only. They are not added to scriptFaults_ and do not stop the
    // load; a column named twice is shown with row 0, the header.
    for (const KestScTableLoss& loss : shape) {
        KestSystemLog().Print(KestFormatMessage("%s(%d): ", name.c_str(), loss.row) + loss.what);
    }
    // The record is complete before its rows are read: frames share it from now on.
    auto stored = std::make_shared<const KestScScriptFile>(std::move(file));
    // The record is const and shared, so a holder of the pointer keeps a valid table after
    // RemoveFile or ClearScripts drops the map's own reference.
    files_[stored->index] = stored;
    return ReadRows(*stored, path);
}

// Goes down the rows once, carrying the current owner and whether it is a sub label, because a
// small label's key and type depend on the nearest big or sub label above it. The first fault ends
// the walk.
HRESULT KestScenario::ReadRows(const KestScScriptFile& file, const std::string& path) {
    const KestCsvRead& table = *file.table;
    // Each file gets a label of its own from row 1, "__label_3__" for index 3, so rows above the
    // first written label belong to one too. A "*a" up there gets the key "__label_3__.a".
    const std::string implicit = KestFormatMessage("__label_%d__", file.index);
    KestScLabel first;
    first.owner = first.key = implicit;
    first.startRow = 1;
    first.fileIndex = file.index;
    first.type = KEST_SC_LABEL_BIG;
    labels_[implicit] = first;
    std::string owner = implicit;
    bool underSub = false;
    const std::string down = kp::Lit("↓");
    // Returns E_FAIL so that a check can record its fault and leave in one statement.
    auto fault = [&](int32_t row, const char* cause) {
        NoteLoadFault(scriptFaults_, KestFormatMessage("%s(%d)", path.c_str(), row), KestScRowCause(table, row, cause));
        return E_FAIL;
    };

    for (int32_t r = 1; r < table.GetRows(); ++r) {
        const std::string seq = file.Text(KEST_SC_COL_SEQ, r);
        const std::string line = file.Text(KEST_SC_COL_LINE, r);
        const char kind = seq.empty() ? '\0' : seq[0];
        // Comments are skipped before the other checks, so they may stand without a line number.
        if (kind == '#') continue;
        if (KestScIsLabelCell(seq)) {
            // This is reported but does not stop the load: on a "↓" row the label is still
            // registered. A row whose line cell is empty goes on to the check at the end of the
            // loop.
            if (line == down || line.empty()) {
                ReportError(kp::Lit("行番号行以外でのラベルは不正です [%d]"), r);
                KestSystemLog().Print(
                    KestFormatMessage("%s(%d): a label on a row without a line number", path.c_str(), r));
            }
            KestScLabel label;
            const std::string rest = seq.substr(1);
            // After "@a" a "*c" becomes "a.c" of the type under a big label; after "&b" it becomes
            // "b.c" of the type under a sub label. Hence owner and underSub must be set together.
            if (kind == '@' || kind == '&') {
                label.owner = label.key = rest;
                label.type = kind == '@' ? KEST_SC_LABEL_BIG : KEST_SC_LABEL_SUB;
                owner = rest;
                underSub = kind == '&';
            } else {
                // The owner starts as the implicit label, so it is empty only after a label cell
                // that is a bare "@" or "&".
                if (owner.empty()) {
                    ReportError(kp::Lit("不正な小ラベルです [%s]"), seq.c_str());
                    return fault(r, "a small label without a label above it");
                }
                label.owner = owner;
                label.small = rest;
                label.key = owner + "." + rest;
                label.type = underSub ? KEST_SC_LABEL_SMALL_SUB : KEST_SC_LABEL_SMALL_BIG;
            }
            label.startRow = r;
            label.lineNumber = table.GetInt(file.columns[KEST_SC_COL_LINE], r);  // 0 without the column
            label.fileIndex = file.index;
            // Keys are shared by all loaded files, so the same big label in two files collides,
            // while "*c" under "@a" and under "@b" does not. The check comes before the insertion,
            // so the first definition stays in place.
            if (auto held = labels_.find(label.key); held != labels_.end()) {
                // Both definitions are named: the first may lie in another file, loaded before.
                const std::string here = KestScRowCause(table, r, KestFormatMessage("%s(%d)", path.c_str(), r));
                const std::string first = DefinitionPlace(held->second);
                ReportError(kp::Lit("同名のラベルが存在します[%s] %s, first at %s"), seq.c_str(), here.c_str(),
                            first.c_str());
                NoteLoadFault(scriptFaults_, KestFormatMessage("%s(%d)", path.c_str(), r),
                              KestScRowCause(table, r, "a label of this name is loaded already") + ", first at " +
                                  first + ": " + seq);
                return E_FAIL;
            }
            labels_[label.key] = label;
        } else if (kind != '$' && kind != '\0') {
            ReportError(kp::Lit("シーケンス行に不正な文字列があります。[%s]"), seq.c_str());
            return fault(r, "the %seq% cell begins with no row kind");
        }
        // Every row with content needs a line number (a "↓" counts as one).
        if (table.GetType(file.columns[KEST_SC_COL_LINE], r) != KestCsvCell::kEmpty) continue;
        // Reached only when the line cell is empty. The row's own cell count is used, so a cell
        // past the header counts as content; a row with nothing in it passes.
        bool content = false;
        for (int32_t c = 0; c < table.GetColumnCount(r) && !content; ++c) {
            content = table.GetType(c, r) != KestCsvCell::kEmpty;
        }
        if (content) {
            ReportError(kp::Lit("行番号が指定されていません At #%d (%d)"), file.index, r);
            return fault(r, "a row with content but no line number");
        }
    }
    return S_OK;
}

// Used for the first of two equal labels, whose file may not be the one being read. An index no
// longer in files_ gives a plain phrase instead of a row.
std::string KestScenario::DefinitionPlace(const KestScLabel& label) const {
    const auto file = files_.find(label.fileIndex);
    if (file == files_.end()) return "an unloaded file";
    return KestScRowCause(*file->second->table, label.startRow,
                          KestFormatMessage("%s(%d)", file->second->path.c_str(), label.startRow));
}

HRESULT KestScenario::RemoveFile(const char* name) {
    const std::string wanted = name != nullptr ? name : "";
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        if (!KestScEqualNoCase(it->second->name, wanted)) continue;
        // The index is copied before the erase, which makes the iterator invalid. It then picks
        // out the file's labels, the implicit one included.
        const int32_t index = it->first;
        files_.erase(it);
        for (auto label = labels_.begin(); label != labels_.end();) {
            label = label->second.fileIndex == index ? labels_.erase(label) : std::next(label);
        }
        return S_OK;
    }
    return E_FAIL;
}

// Leaves the fault lists alone; LoadProject clears those itself.
HRESULT KestScenario::ClearScripts() {
    files_.clear();
    labels_.clear();
    unlistedLabels_.clear();
    unlistedRead_ = false;
    return S_OK;
}

// Loads either the macro list or the script list, and clears what was loaded before in both cases.
// A name that is refused or opens nothing is recorded and passed over; a file that opens but fails
// to load ends the loop with its error.
HRESULT KestScenario::LoadProject(bool macro) {
    ClearScripts();
    scriptFaults_.clear();
    scriptWarnings_.clear();
    IKCDBNode* tables = table_.get();
    IKCDBData* list = tables != nullptr ? tables->GetData(macro ? "project/macrofiles" : "project/files") : nullptr;
    // The type is checked before the cast, so an entry of another type counts as no list at all.
    auto* entries = list != nullptr && list->GetType() == KEST_CDB_STRINGARRAY ? static_cast<IKCDBDataStringArray*>(list)
                                                                                : nullptr;
    // A game without a script runs nothing; macro files are optional.
    const int32_t listed = entries != nullptr ? entries->GetCount() : 0;
    if (!macro) {
        projectFilesLoaded_ = 0;
        if (listed == 0 && !scriptsFolderNamed_) {
            NoteLoadFault(scriptFaults_, "scenario/_project", "the project lists no script file");
        }
    }
    // A project whose listed files all failed has nothing to start either; the game's start
    // ends on it (HasLoadedScript).
    auto noneLoaded = [&](HRESULT result) {
        // Adds the fault but passes the result through unchanged, so the return can be S_OK when
        // every listed file was missing. The count of files loaded whole tells the two apart.
        if (macro || listed == 0 || projectFilesLoaded_ > 0) return result;
        NoteLoadFault(scriptFaults_, "scenario/_project",
                      KestFormatMessage("no listed script file loaded whole (%d listed): there is no script to start", listed));
        return result;
    };
    // A file that fails ends the loading: the files listed after it are named, not left out
    // without a word (the first few of them, and how many).
    auto notLoadedAfter = [&](int32_t failed) {
        // With 12 files listed and the one at index 1 failing, 10 remain: indexes 2 to 9 are named
        // and ", ..." stands for the other two. If the last file fails, nothing is added.
        constexpr int32_t kNamed = 8;
        std::string names;
        for (int32_t j = failed + 1; j < listed && j <= failed + kNamed; ++j) {
            names += (names.empty() ? "" : ", ") + std::string(entries->GetAt(j));
        }
        if (names.empty()) return;
        const int32_t rest = listed - failed - 1;
        NoteLoadFault(scriptFaults_, "scenario/_project",
                      KestFormatMessage("%d listed script file%s after ", rest, rest == 1 ? "" : "s") +
                          KestScQuoted(entries->GetAt(failed)) + (rest == 1 ? " is" : " are") +
                          " not loaded, since the loading ends at the first file that fails: " +
                          names + (rest > kNamed ? ", ..." : ""));
    };
    for (int32_t i = 0; i < listed; ++i) {
        const std::string entry = entries->GetAt(i);
        const std::string base = "scenario/" + entry;
        // A name that climbs out of the script folder ("../x", "/x", "c:x") is not opened.
        std::vector<std::string> segments;
        if (!entry.empty() && !kp::SplitResourcePath(entry, segments)) {
            NoteLoadFault(scriptFaults_, "scenario/_project",
                          "the listed name " + KestScQuoted(entry) + " leaves the script folder; not opened");
            continue;
        }
        // The .csv is tried first and wins when both exist. The path ends as the file that opened,
        // so faults name the real one.
        std::string path = base + ".csv";
        ref_ptr<IKStream> stream = KestOpenStream(path.c_str());
        if (stream.get() == nullptr) {
            path = base + ".bcs";
            stream = KestOpenStream(path.c_str());
        }
        if (stream.get() == nullptr) {
            NoteLoadFault(scriptFaults_, base, "the listed script file is missing (neither .csv nor .bcs opens)");
            continue;
        }
        // The name stored is the listed entry, without folder or extension, so RemoveFile and
        // EnterFileRow must be given that form.
        const HRESULT result = AppendScript(stream.get(), entry, path);
        if (FAILED(result)) {
            notLoadedAfter(i);
            return noneLoaded(result);
        }
        if (!macro) ++projectFilesLoaded_;
    }
    return noneLoaded(S_OK);
}
