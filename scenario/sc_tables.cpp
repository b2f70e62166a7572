// KestScenario's project tables: "scenario/_cg", "_bg", "_stand", "_music", "_event",
// "_variable", "_define" and "_project" (each ".csv", else ".bcs") into the table node.
//
// Row 0 of a table names its columns (the first 100 cells, ASCII case ignored, the last of two
// equal names counts). The standing-picture table is two-dimensional: between the rows marked
// "%def_begin%" and "%def_end%" in its %sys% column, a row with a %char_id% starts a character
// and every row with a %cloth_id% is one of its costumes; the columns %fb% to %fe% hold the
// costume's face pictures under the face numbers of the "%face_no%" row.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/page_text.h"
#include "core/report.h"
#include "data/cdb_depth.h"
#include "data/csv_read.h"
#include "data/stream_mng.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"

namespace {

// The columns of one table, found by name in its header.
class Columns {
public:
    explicit Columns(const KestCsvRead& table) : table_(table) {}

    // The column whose header cell is `name`, or -1.
    int32_t Find(const char* name) const { return KestScFindColumn(table_, name); }

private:
    const KestCsvRead& table_;
};

// The number of a cell's text, read the way atoi reads it.
int32_t Number(const std::string& text) { return KestCsvParseInt(text.c_str()); }

void SetText(IKCDBNode* node, const std::string& path, const std::string& text) {
    node->GetString(path.c_str())->Set(text.c_str());
}

void SetLong(IKCDBNode* node, const std::string& path, int32_t value) { node->GetLong(path.c_str())->Set(value); }

struct StandCharacter {
    std::string stx;
    std::string defaultCloth;
    bool clothSeen = false;
    std::map<std::string, std::map<int32_t, int32_t>> faces;  // costume -> face number -> value
};

}  // namespace

HRESULT KestScenario::LoadTables() {
    table_ = KestCreateCDBNode();
    IKCDBNode* node = table_.get();
    if (node == nullptr) return E_FAIL;

    // A required column missing shows the table's message and ends the load. The message names
    // neither the file nor the column: the log line does.
    std::string path;
    auto columnsFail = [&](const char* message) {
        NoteLoadFault(tableFaults_, path, "a required column is missing (an empty table has none); the tables do not load");
        ReportError("%s", kp::Lit(message));
        return E_FAIL;
    };

    tableFaults_.clear();
    tableWarnings_.clear();
    missingTables_.clear();
    for (const char* name : {"_cg", "_bg", "_stand", "_music", "_event", "_variable", "_define", "_project"}) {
        const std::string base = std::string("scenario/") + name;
        KestCsvRead t;
        // A table that opens but does not read is passed over as a missing one is (the other
        // form is tried); it is kept as a load fault.
        bool loaded = false;
        bool opened = false;
        std::string loadedPath;
        for (const char* form : {".csv", ".bcs"}) {
            path = base + form;
            ref_ptr<IKStream> stream = KestOpenStream(path.c_str());
            if (stream.get() == nullptr) continue;
            opened = true;
            loaded = t.LoadStream(stream.get());
            if (loaded) {
                NoteTableShape(tableFaults_, tableWarnings_, path, t);
                loadedPath = path;
                break;
            }
            NoteLoadFault(tableFaults_, path, KestScTableFault(t, stream.get()));
        }
        if (!opened) missingTables_.push_back(base);
        if (!loaded) continue;
        // Rows the reading below skips, replaces or reads as 0 are named with their row; the
        // tables load as they always did.
        for (const KestScTableLoss& loss : KestScTableLosses(name, t, node)) {
            KestSystemLog().Print(KestFormatMessage("%s(%d): ", loadedPath.c_str(), loss.row) + loss.what);
        }
        const Columns columns(t);
        const std::string table = name;
        const int32_t rows = t.GetRows();
        auto text = [&](int32_t column, int32_t row) { return t.GetText(column, row); };
        // A music title, which the music room and the song list draw on one line: bounded as a
        // label (core/page_text.h); a cut is one line in the system log and the error box,
        // with the table's row.
        auto boundedTitle = [&](const std::string& file, int32_t row, std::string title) {
            if (KestCutText(title, KEST_LABEL_TEXT_LIMIT)) {
                const std::string message = KestFormatMessage("%s(%d): ", file.c_str(), row) + KestLabelCutMessage("曲名");
                KestSystemLog().Print(message);
                ReportError("%s", message.c_str());
            }
            return title;
        };
        // A name whose "/" would nest the table's nodes past the database's bound is passed
        // over with its row named (the node path alone would make nothing).
        auto tooDeep = [&](const std::string& path, int32_t row) {
            if (!KestCDBPathTooDeep(node, path)) return false;
            NoteLoadFault(tableFaults_, KestFormatMessage("%s(%d)", loadedPath.c_str(), row),
                          KestScRowCause(t, row,
                                         "the name is too deeply nested (more than " + std::to_string(kKestCDBMaxDepth) +
                                             " levels); the row is passed over"));
            return true;
        };

        if (table == "_cg" || table == "_bg" || table == "_music") {
            const int32_t no = columns.Find("%no%");
            const int32_t file = columns.Find("%filename%");
            const int32_t info = columns.Find("%info%");
            if (table == "_cg") {
                const int32_t thumbnail = columns.Find("%thumbnail%");
                const int32_t type = columns.Find("%type%");
                if (no < 0 || file < 0 || thumbnail < 0) return columnsFail("列定義が異常です（cg table)");
                for (int32_t r = 1; r < rows; ++r) {
                    if (t.GetType(no, r) != KestCsvCell::kInt) continue;
                    const std::string key = "cg/" + std::to_string(t.GetInt(no, r)) + "/";
                    SetText(node, key + "filename", text(file, r));
                    SetText(node, key + "thumbnail", text(thumbnail, r));
                    if (info >= 0) SetText(node, key + "info", text(info, r));
                    if (type >= 0) SetText(node, key + "type", text(type, r));
                }
            } else if (table == "_bg") {
                if (no < 0 || file < 0) return columnsFail("列定義が異常です（bg table)");
                for (int32_t r = 1; r < rows; ++r) {
                    if (t.GetType(no, r) != KestCsvCell::kInt) continue;
                    const std::string key = "bg/" + std::to_string(t.GetInt(no, r)) + "/";
                    SetText(node, key + "filename", text(file, r));
                    if (info >= 0) SetText(node, key + "info", text(info, r));
                }
            } else {
                const int32_t volume = columns.Find("%volume%");
                const int32_t pos = columns.Find("%pos%");
                const int32_t loop = columns.Find("%loop%");
                const int32_t title = columns.Find("%title%");
                const int32_t score = columns.Find("%score%");
                if (no < 0 || file < 0) return columnsFail("列定義が異常です（mu table)");
                for (int32_t r = 1; r < rows; ++r) {
                    if (t.GetType(no, r) != KestCsvCell::kInt) continue;
                    const std::string key = "music/" + std::to_string(t.GetInt(no, r)) + "/";
                    SetText(node, key + "filename", text(file, r));
                    SetLong(node, key + "volume", volume >= 0 ? t.GetInt(volume, r) : 0);
                    const std::string looped = loop >= 0 ? text(loop, r) : std::string();
                    SetLong(node, key + "loop", (!looped.empty() && (looped[0] == 'F' || looped[0] == 'f')) ? 0 : 1);
                    SetLong(node, key + "start_pos", pos >= 0 ? t.GetInt(pos, r) : 0);
                    if (info >= 0) SetText(node, key + "info", text(info, r));
                    if (title >= 0) SetText(node, key + "title", boundedTitle(loadedPath, r, text(title, r)));
                    if (score >= 0) SetText(node, key + "score", text(score, r));
                }
            }
        } else if (table == "_event") {
            const int32_t no = columns.Find("%no%");
            const int32_t label = columns.Find("%label%");
            const int32_t cg = columns.Find("%cg%");
            const int32_t tn = columns.Find("%tn%");
            const int32_t comment = columns.Find("%comment%");
            const int32_t type = columns.Find("%type%");
            if (no < 0 || label < 0) return columnsFail("列定義が異常です（event table)");
            for (int32_t r = 1; r < rows; ++r) {
                const std::string number = text(no, r);
                if (number.empty()) continue;
                const std::string key = "event/" + std::to_string(Number(number)) + "/";
                SetText(node, key + "label", text(label, r));
                if (cg >= 0) SetLong(node, key + "cg", t.GetInt(cg, r));
                if (tn >= 0) SetText(node, key + "tn", text(tn, r));
                if (comment >= 0) SetText(node, key + "comment", text(comment, r));
                if (type >= 0) SetText(node, key + "type", text(type, r));
            }
        } else if (table == "_variable") {
            const int32_t nameColumn = columns.Find("%name%");
            const int32_t type = columns.Find("%type%");
            const int32_t value = columns.Find("%default%");
            if (nameColumn < 0 || type < 0) return columnsFail("列定義が異常です（va table)");
            for (int32_t r = 1; r < rows; ++r) {
                const std::string variable = text(nameColumn, r);
                if (variable.empty()) continue;
                const std::string kind = text(type, r);
                const char k = kind.empty() ? 'l' : kind[0];
                const char* place = (k == 'l' || k == 'L') ? "/variable/local/" : (k == 'g' || k == 'G') ? "/variable/global/" : nullptr;
                if (place == nullptr || tooDeep(place + variable, r)) continue;
                SetLong(node, place + variable, value >= 0 ? t.GetInt(value, r) : 0);
            }
        } else if (table == "_define") {
            const int32_t nameColumn = columns.Find("%name%");
            const int32_t replace = columns.Find("%replace%");
            if (nameColumn < 0 || replace < 0) return columnsFail("列定義が異常です（def table)");
            node->CreateNode("define");
            for (int32_t r = 1; r < rows; ++r) {
                const std::string define = text(nameColumn, r);
                if (!define.empty() && !tooDeep("define/" + define, r)) SetText(node, "define/" + define, text(replace, r));
            }
        } else if (table == "_project") {
            const int32_t file = columns.Find("%filename%");
            const int32_t macro = columns.Find("%macro%");
            if (file < 0) return columnsFail("列定義が異常です（pj table)");
            node->CreateNode("project");
            IKCDBDataStringArray* files = node->GetStringArray("project/files");
            IKCDBDataStringArray* macros = macro >= 0 ? node->GetStringArray("project/macrofiles") : nullptr;
            for (int32_t r = 1; r < rows; ++r) {
                const std::string entry = text(file, r);
                if (entry.empty()) continue;
                files->SetAt(entry.c_str(), files->GetCount());
                if (macros == nullptr) continue;
                const std::string isMacro = text(macro, r);
                if (!isMacro.empty() && (isMacro[0] == 't' || isMacro[0] == 'T')) {
                    macros->SetAt(entry.c_str(), macros->GetCount());
                }
            }
        } else if (FAILED(LoadStandTable(t))) {
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT KestScenario::LoadStandTable(const KestCsvRead& t) {
    const Columns columns(t);
    const int32_t sys = columns.Find("%sys%");
    const int32_t charId = columns.Find("%char_id%");
    const int32_t stx = columns.Find("%stx%");
    const int32_t clothId = columns.Find("%cloth_id%");
    const int32_t fb = columns.Find("%fb%");
    const int32_t fe = columns.Find("%fe%");
    const auto [begin, end, faceRow] = KestScFindStandMarks(t, sys);

    // Characters by id in byte order, the order in which they are written.
    std::map<std::string, StandCharacter> characters;
    StandCharacter* current = nullptr;
    for (int32_t r = begin; begin >= 0 && r <= end; ++r) {
        const std::string id = t.GetText(charId, r);
        if (!id.empty()) {
            current = &characters[id];
            current->clothSeen = false;
            current->stx = t.GetText(stx, r);
            if (current->stx.empty()) {
                ReportError(kp::Lit("stx:キャラクター定義にファイル名がありません(%s)"), id.c_str());
                return E_FAIL;
            }
        }
        if (current == nullptr) continue;
        const std::string cloth = t.GetText(clothId, r);
        if (cloth.empty()) continue;
        if (!current->clothSeen) {
            current->defaultCloth = cloth;
            current->clothSeen = true;
        }
        std::map<int32_t, int32_t>& faces = current->faces[cloth];
        for (int32_t j = fb; fb >= 0 && fe >= 0 && j <= fe; ++j) {
            const std::string number = faceRow >= 0 ? t.GetText(j, faceRow) : std::string();
            if (number.empty()) continue;
            std::string face = t.GetText(j, r);
            if (face == "@") face = number;
            if (!face.empty()) faces[Number(number)] = Number(face);
        }
    }

    IKCDBNode* node = table_.get();
    for (const auto& [id, character] : characters) {
        const std::string key = "stand/" + id + "/";
        SetText(node, key + "stx", character.stx);
        for (const auto& [cloth, faces] : character.faces) {
            for (const auto& [number, value] : faces) {
                SetLong(node, key + "face_map/" + cloth + "/" + std::to_string(number), value);
            }
        }
        SetText(node, key + "default_cloth", character.defaultCloth);
    }
    return S_OK;
}
