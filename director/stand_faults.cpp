// The faults of a standing picture a page asks for (see stand_faults.h).
#include "director/stand_faults.h"

#include <algorithm>
#include <vector>

#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "data/csv_read.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"

namespace {

// The names of a node's values (or of its child nodes).
std::vector<std::string> ValueNames(IKCDBNode* node) {
    std::vector<std::string> names;
    for (IKCDBData* value : KestCdbValues(node)) names.emplace_back(value->GetName());
    return names;
}

std::vector<std::string> ChildNames(IKCDBNode* node) {
    std::vector<std::string> names;
    for (IKCDBNode* child : KestCdbChildren(node)) names.emplace_back(child->GetName());
    return names;
}

std::string Listed(std::vector<std::string> names, bool numbers) {
    if (numbers) {
        // Numbers are compared by value: "10" and "2" come out as 2, 10, where text order would
        // put "10" first.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return KestCsvParseInt(a.c_str()) < KestCsvParseInt(b.c_str());
        });
    } else {
        std::sort(names.begin(), names.end());
    }
    // unique only drops equal neighbours, so it depends on the sort above. Repeats do occur, as
    // several bases can have the same cloth.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty()) return "none";
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + (numbers ? name : KestScQuoted(name));
    return out;
}

// What the file can be asked for: every cloth of every base, and its faces.
std::string Holdings(IKCDBNode* info) {
    std::vector<std::string> cloths;
    IKCDBNode* bases = info->FindNode("StxInfo/base");
    for (const std::string& base : ChildNames(bases)) {
        // The path is relative to the bases node, so a base named "2" is looked up as "2/cloth".
        for (const std::string& cloth : ValueNames(bases->FindNode((base + "/cloth").c_str()))) cloths.push_back(cloth);
    }
    return " (it has the cloths " + Listed(cloths, false) + " and the faces " +
           Listed(ValueNames(info->FindNode("StxInfo/face")), true) + ")";
}

}  // namespace

// Follows the file's tables in two steps. The face number leads to a base number, and that base
// holds the cloth and the face layers: face 12 on base 3 reads "StxInfo/base/3/cloth/" plus the
// cloth and "StxInfo/base/3/face/12". A lookup that finds nothing gives an empty list.
std::vector<std::string> KestStxComposeLayers(KestStxFile& file, const std::string& cloth, int32_t face) {
    IKCDBNode* info = file.GetInfo();
    IKCDBDataLong* base = info != nullptr ? info->FindLong(("StxInfo/face/" + std::to_string(face)).c_str()) : nullptr;
    if (base == nullptr) return {};
    const std::string at = "StxInfo/base/" + std::to_string(base->Get());
    IKCDBDataStringArray* body = KestScFindStringArray(info, (at + "/cloth/" + cloth).c_str());
    IKCDBDataStringArray* faceLayers = KestScFindStringArray(info, (at + "/face/" + std::to_string(face)).c_str());
    if (body == nullptr || body->GetCount() < 1 || faceLayers == nullptr) return {};
    // Only the first entry of the cloth is used, followed by the face layers in their order: cloth
    // {b1} and face {f1, f2} give b1, f1, f2. A face with an empty layer list still gives the body
    // alone.
    std::vector<std::string> layers{body->GetAt(0)};
    for (int32_t i = 0; i < faceLayers->GetCount(); ++i) layers.emplace_back(faceLayers->GetAt(i));
    return layers;
}

// Returns the first fault found, or an empty text when the picture composes. The checks run in the
// order in which the lookups depend on each other: file, face, cloth on the face's base, face
// layers, then the composition itself. With failed set, the caller already knows that composing
// did not work, so it is not tried again.
std::string KestStxComposeFault(KestStxFile& file, const std::string& cloth, int32_t face, bool failed) {
    IKCDBNode* info = file.GetInfo();
    const std::string name = file.GetFileName().empty() ? std::string("the standing picture") : file.GetFileName();
    if (info == nullptr) return name + " is not open";
    const std::string number = std::to_string(face);
    IKCDBDataLong* base = info->FindLong(("StxInfo/face/" + number).c_str());
    if (base == nullptr) return name + " has no face " + number + Holdings(info);
    const std::string baseNumber = std::to_string(base->Get());
    const std::string at = "StxInfo/base/" + baseNumber;
    IKCDBDataStringArray* body = KestScFindStringArray(info, (at + "/cloth/" + cloth).c_str());
    if (body == nullptr || body->GetCount() < 1) {
        // A cloth of another base only: the face is drawn on a base that does not wear it.
        bool elsewhere = false;
        IKCDBNode* bases = info->FindNode("StxInfo/base");
        for (const std::string& other : ChildNames(bases)) {
            // Tells a cloth unknown to the whole file from one that is merely absent here: if face
            // 5 is drawn on base 2 and the cloth is listed under base 1 only, the message names
            // base 2 and face 5.
            elsewhere = elsewhere || KestScFindStringArray(bases, (other + "/cloth/" + cloth).c_str()) != nullptr;
        }
        if (!elsewhere) return name + " has no cloth " + KestScQuoted(cloth) + Holdings(info);
        return name + " has no cloth " + KestScQuoted(cloth) + " on the base " + baseNumber + ", which its face " + number +
               " is drawn on" +
               Holdings(info);
    }
    IKCDBDataStringArray* faceLayers = KestScFindStringArray(info, (at + "/face/" + number).c_str());
    if (faceLayers == nullptr) {
        return name + " lists no layers of its face " + number + " on the base " + baseNumber + Holdings(info);
    }
    // Composing comes last, once the tables are known to be complete, so a failure here concerns
    // the layers and not a missing entry.
    if (!failed && SUCCEEDED(file.GetData(cloth.c_str(), face, nullptr, false))) return std::string();
    std::string layers;
    // The checks above have found both the cloth and the face layers, so this list holds at least
    // the body layer.
    for (const std::string& layer : KestStxComposeLayers(file, cloth, face)) layers += (layers.empty() ? "" : ", ") + KestScQuoted(layer);
    return "the layers " + layers + " of " + name +
           " do not compose: a layer without its picture, a picture that does not load or a rectangle past the bounds";
}

std::string KestStandComposeLoss(const std::string& who, const std::string& cloth, int32_t face, int32_t fileFace,
                                 const std::string& fault) {
    std::string line = KestScQuoted(who) + " in the costume " + KestScQuoted(cloth) + " with face " + std::to_string(face);
    // The file's own face number is added only when it differs: face 3 drawn from the file's face
    // 12 reads "with face 3 (the file's face 12)".
    if (fileFace != face) line += " (the file's face " + std::to_string(fileFace) + ")";
    return line + ": " + fault + ": the slot shows nobody";
}

// Looks the costume up first and the face inside it second, and returns an empty text when both
// exist. Null tables, an unknown name and an unknown costume all end in the costume message.
std::string KestStandTableFault(IKCDBNode* tables, const std::string& who, const std::string& cloth, int32_t face) {
    IKCDBNode* maps = tables != nullptr ? tables->FindNode(("stand/" + who + "/face_map").c_str()) : nullptr;
    IKCDBNode* costume = maps != nullptr ? maps->FindNode(cloth.c_str()) : nullptr;
    const std::string head = "the standing picture table (_stand) has no ";
    if (costume == nullptr) {
        return head + "costume " + KestScQuoted(cloth) + " of " + KestScQuoted(who) + " (its costumes: " +
               Listed(ChildNames(maps), false) + ")";
    }
    if (costume->FindLong(std::to_string(face).c_str()) != nullptr) return std::string();
    return head + "face " + std::to_string(face) + " in the costume " + KestScQuoted(cloth) + " of " + KestScQuoted(who) +
           " (its faces there: " + Listed(ValueNames(costume), true) + ")";
}

// Answers from three stores that fill as questions arrive: verdicts by file, cloth and face,
// opened files by name, and layer results by file and layer. The returned reference points into
// verdicts_, so it is good only as long as that entry stays.
const std::string& KestStxComposeVerdicts::Fault(const std::string& fileName, const std::string& cloth, int32_t face) {
    const auto key = std::make_tuple(fileName, cloth, face);
    auto known = verdicts_.find(key);
    if (known != verdicts_.end()) return known->second;
    auto opened = files_.find(fileName);
    if (opened == files_.end()) {
        ref_ptr<KestStxFile> file(new KestStxFile());
        // A file that does not load is stored as an empty pointer, so it is not opened again for
        // the next cloth or face. Its verdicts are empty texts.
        if (FAILED(file->Load(fileName.c_str()))) file = ref_ptr<KestStxFile>();
        opened = files_.emplace(fileName, file).first;
    }
    std::string fault;
    if (opened->second) {
        // Each layer's picture loaded on its own first, once per file: a layer that does not load
        // shows its box once, and every composition that draws it is the _stand row's to name.
        bool loads = true;
        for (const std::string& layer : KestStxComposeLayers(*opened->second, cloth, face)) {
            auto known = layerLoads_.find({fileName, layer});
            if (known == layerLoads_.end()) {
                IKBg* picture = nullptr;
                RECT rect{0, 0, 0, 0};
                const bool ok = SUCCEEDED(opened->second->LoadBg(layer.c_str(), 0, &picture, &rect));
                // Only the success of the load matters here, so the picture is given back at once
                // and just the flag is kept.
                if (picture != nullptr) picture->Release();
                known = layerLoads_.emplace(std::make_pair(fileName, layer), ok).first;
            }
            // The loop does not stop at the first failure, so the remaining layers are still tried
            // and recorded.
            loads = loads && known->second;
        }
        // When the tables lack the face or the cloth, the layer list is empty and loads stays
        // true, so the fault is still worked out and names the missing entry. A layer that did not
        // load leaves the verdict empty.
        if (loads) fault = KestStxComposeFault(*opened->second, cloth, face);
    }
    // Empty verdicts are stored too, so a combination without a fault is not composed a second
    // time.
    return verdicts_.emplace(key, fault).first->second;
}
