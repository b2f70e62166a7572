// kesttool scenario check: the standing-picture files the _stand table names (see
// scenario_check_stands.h).
#include "tools/kesttool/scenario_check_stands.h"

#include <map>
#include <set>
#include <utility>

#include "core/face_marks.h"
#include "core/report.h"
#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "data/csv_read.h"
#include "data/stream_mng.h"
#include "director/stand_faults.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_script.h"
#include "tools/kesttool/stx_description.h"

namespace kesttool {

namespace {

// The rows of the table that give a character (the last: its %stx% is the one the game keeps)
// and each of its costumes (the first), among the rows the game reads.
struct StandRows {
    std::map<std::string, int32_t> character;
    std::map<std::pair<std::string, std::string>, int32_t> costume;
};

StandRows FindStandRows(const KestCsvRead& t) {
    StandRows rows;
    const int32_t sys = KestScFindColumn(t, "%sys%");
    const int32_t charId = KestScFindColumn(t, "%char_id%");
    const int32_t clothId = KestScFindColumn(t, "%cloth_id%");
    const KestScStandMarks marks = KestScFindStandMarks(t, sys);
    const int32_t begin = marks.begin;
    const int32_t end = marks.end;
    std::string current;
    for (int32_t r = begin; begin >= 0 && r <= end; ++r) {
        const std::string id = t.GetText(charId, r);
        if (!id.empty()) {
            current = id;
            rows.character[id] = r;
        }
        const std::string cloth = t.GetText(clothId, r);
        if (!current.empty() && !cloth.empty()) rows.costume.emplace(std::make_pair(current, cloth), r);
    }
    return rows;
}

std::string Faces(const std::vector<int32_t>& faces) {
    std::string out = faces.size() == 1 ? "face " : "faces ";
    for (size_t i = 0; i < faces.size(); ++i) out += (i ? ", " : "") + std::to_string(faces[i]);
    return out;
}

// The faults of one file for every costume and face the character's table entry maps. A layer
// whose picture does not decode is named once, at the character's row, in the words of "stx
// info"; a costume and face that draw it are not composed (the load would show a box that
// names no member) nor named again.
void FileFindings(KestStxFile& file, const std::string& who, IKCDBNode* maps, const StandRows& rows,
                  const std::string& path, std::vector<std::string>& lines) {
    std::set<std::string> damaged;
    for (const StxDamagedLayer& layer : StxDamagedLayers(file)) {
        const auto row = rows.character.find(who);
        lines.push_back(KestTextForPerson(KestFormatMessage("[%s(%d)] ", path.c_str(),
                                                            row != rows.character.end() ? row->second : 0) +
                                          "the character " + KestScQuoted(who) + ": " + file.GetFileName() + ": ") +
                        layer.words + ": a page that shows a cloth or face drawn with it shows nobody");
        damaged.insert(layer.layer);
    }
    auto drawsDamaged = [&](const std::string& cloth, int32_t face) {
        for (const std::string& layer : KestStxComposeLayers(file, cloth, face)) {
            if (damaged.count(layer) != 0) return true;
        }
        return false;
    };
    for (IKCDBNode* costume : KestCdbChildren(maps)) {
        const std::string cloth = costume->GetName();
        // Cause -> the table's faces and, for one face, the file's face it maps to.
        std::vector<std::pair<std::string, std::vector<std::pair<int32_t, int32_t>>>> causes;
        for (IKCDBData* value : KestCdbValues(costume)) {
            if (value->GetType() != KEST_CDB_LONG) continue;
            const int32_t face = KestCsvParseInt(value->GetName());
            const int32_t mapped = static_cast<IKCDBDataLong*>(value)->Get();
            if (drawsDamaged(cloth, mapped)) continue;
            const std::string fault = KestStxComposeFault(file, cloth, mapped);
            if (fault.empty()) continue;
            auto same = causes.begin();
            while (same != causes.end() && same->first != fault) ++same;
            if (same == causes.end()) same = causes.insert(causes.end(), {fault, {}});
            same->second.emplace_back(face, mapped);
        }
        const auto row = rows.costume.find({who, cloth});
        for (const auto& [fault, faces] : causes) {
            std::vector<int32_t> asked;
            for (const auto& pair : faces) asked.push_back(pair.first);
            std::string which = Faces(asked);
            if (faces.size() == 1 && faces[0].first != faces[0].second) {
                which += " (the file's face " + std::to_string(faces[0].second) + ")";
            }
            lines.push_back(KestTextForPerson(
                KestFormatMessage("[%s(%d)] ", path.c_str(), row != rows.costume.end() ? row->second : 0) + "the costume " +
                KestScQuoted(cloth) + " of " + KestScQuoted(who) + ", " + which + ": " + fault +
                ": a page that shows it shows nobody"));
        }
    }
}

}  // namespace

void StandFileFindings(KestScenario& player, const KestCsvRead& t, const std::string& path,
                       std::vector<std::string>& lines) {
    IKCDBNode* tables = player.GetTableNode();
    IKCDBNode* stands = tables != nullptr ? tables->FindNode("stand") : nullptr;
    if (stands == nullptr) return;
    const StandRows rows = FindStandRows(t);
    for (IKCDBNode* entry : KestCdbChildren(stands)) {
        const std::string who = entry->GetName();
        IKCDBDataString* stx = entry->FindString("stx");
        IKCDBNode* maps = entry->FindNode("face_map");
        if (stx == nullptr || maps == nullptr) continue;
        const std::string name = std::string("pic/") + stx->Get();
        for (const std::string& fileName : {name, KestStxZoomedName(name)}) {
            // A missing file: the existence section names the plain one; the enlarged one is optional.
            if (KestOpenStream(fileName.c_str()).get() == nullptr) continue;
            ref_ptr<KestStxFile> file(new KestStxFile());
            if (FAILED(file->Load(fileName.c_str()))) {
                // The game falls back on the plain file when the enlarged one does not open.
                if (fileName != name) continue;
                const auto row = rows.character.find(who);
                lines.push_back(KestTextForPerson(
                    KestFormatMessage("[%s(%d)] ", path.c_str(), row != rows.character.end() ? row->second : 0) +
                    "the character " + KestScQuoted(who) + ": " + fileName +
                    " does not open as a standing picture (a damaged file, or one made with other keys): a page that "
                    "shows the character shows an error box and nobody"));
                continue;
            }
            FileFindings(*file, who, maps, rows, path, lines);
        }
    }
}

}  // namespace kesttool
