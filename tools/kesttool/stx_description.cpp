// The description check of "kesttool stx make" and "stx members" (see stx_description.h).
#include "tools/kesttool/stx_description.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "data/archive.h"
#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "data/mem_stream.h"
#include "data/picture_size.h"
#include "director/stx_file.h"
#include "platform/echo_text.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/rect_ops.h"
#include "tools/kesttool/picture_file.h"

namespace kesttool {
namespace {

constexpr const char* kKeys =
    "(a standing picture's keys: StxInfo/rect, StxInfo/face/<f>, StxInfo/base/<b>/cloth/<cloth>, "
    "StxInfo/base/<b>/face/<f>, LayerInfo/<layer>/0/filename, rect and option, LayerInfo/%%set/0/rect; "
    "see director/STX.md)";

struct Value {
    std::vector<std::string> segments;
    std::string path;
    IKCDBData* data;
};

// Every value of the tree with its path, each node's values before its children. A loop, not
// recursion: the tree's depth is bounded where it was read, but a walk need not rely on it.
std::vector<Value> AllValues(IKCDBNode* root) {
    std::vector<Value> out;
    std::vector<std::pair<IKCDBNode*, std::vector<std::string>>> pending{{root, {}}};
    while (!pending.empty()) {
        auto [node, segments] = std::move(pending.back());
        pending.pop_back();
        KestCDBDataEnum* values = node->BeginDataEnum();
        while (IKCDBData* value = node->NextData(values)) {
            Value v{segments, "", value};
            v.segments.emplace_back(value->GetName());
            for (const std::string& s : v.segments) v.path += (v.path.empty() ? "" : "/") + s;
            out.push_back(std::move(v));
        }
        node->EndEnum(values);
        KestCDBNodeEnum* children = node->BeginNodeEnum();
        while (IKCDBNode* child = node->NextNode(children)) {
            std::vector<std::string> below = segments;
            below.emplace_back(child->GetName());
            pending.emplace_back(child, std::move(below));
        }
        node->EndEnum(children);
    }
    return out;
}

bool IsNumber(const std::string& name) { return KestDescEntryNumber(name.c_str()) >= 0; }

bool ReadRect(IKCDBData* data, RECT& rect) {
    if (data == nullptr || data->GetType() != KEST_CDB_LONGARRAY) return false;
    auto* a = static_cast<IKCDBDataLongArray*>(data);
    if (a->GetCount() != 4) return false;
    rect = RECT{a->GetAt(0), a->GetAt(1), a->GetAt(2), a->GetAt(3)};
    return true;
}

// A rectangle value's fault; empty when it is one the reader draws with.
std::string RectFault(IKCDBData* data, bool canvas) {
    RECT r{};
    if (!ReadRect(data, r)) return "is not four numbers (left, top, right, bottom)";
    if (!KestStxFile::IsRectValid(r)) {
        return "is no rectangle the engine draws: right below left, bottom below top, or a side over " +
               std::to_string(kKestStxMaxSide);
    }
    if (canvas && (r.right == r.left || r.bottom == r.top)) return "is an empty canvas";
    return {};
}

std::vector<std::string> List(IKCDBData* data) {
    std::vector<std::string> out;
    auto* a = static_cast<IKCDBDataStringArray*>(data);
    for (int32_t i = 0; i < a->GetCount(); ++i) out.emplace_back(a->GetAt(i));
    return out;
}

// Whether two rectangles (right and bottom exclusive) share a pixel.
bool Overlap(const RECT& a, const RECT& b) {
    RECT shared;
    return KestRectIntersect(shared, a, b);
}

std::string RectWords(const RECT& r) {
    return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom);
}

// What the description says, gathered while each value's key and type are checked.
struct Character {
    bool canvas = false;
    // The canvas the reader keeps: StxInfo/rect, or LayerInfo/%%set/0/rect unless that is empty.
    RECT canvasRect{0, 0, 0, 0};
    bool canvasSet = false;
    std::map<std::string, std::pair<int32_t, std::string>> faces;  // face -> base, path
    struct Listing {
        std::string base, name, path;  // name: the cloth, or the face number
        std::vector<std::string> layers;
    };
    std::vector<Listing> cloths, faceLists;
    struct Layer {
        std::string filename, filenamePath, rectPath, optionPath, firstPath;
        // The rect value itself: a path joined from names need not find it again (a name
        // ending in a lead byte swallows the "/" after it).
        IKCDBData* rect = nullptr;
    };
    std::map<std::string, Layer> layers;
};

// The fault of one value's key and type; empty when the engine reads it as written. What the
// value says is noted in c.
std::string KeyFault(const Value& v, Character& c) {
    const std::vector<std::string>& s = v.segments;
    const int32_t type = v.data->GetType();
    if (s.size() == 2 && s[0] == "StxInfo" && s[1] == "rect") {
        c.canvas = true;
        if (!c.canvasSet) ReadRect(v.data, c.canvasRect);
        return RectFault(v.data, true);
    }
    if (s.size() == 3 && s[0] == "StxInfo" && s[1] == "face" && IsNumber(s[2])) {
        if (type != KEST_CDB_LONG) return "is not a number: the base the face is drawn on (StxInfo/face/0 = 0)";
        c.faces[s[2]] = {static_cast<IKCDBDataLong*>(v.data)->Get(), v.path};
        return {};
    }
    if (s.size() == 5 && s[0] == "StxInfo" && s[1] == "base" && IsNumber(s[2]) && s[3] == "cloth") {
        if (type != KEST_CDB_STRINGARRAY) return "is not a list: write the layer's name with a comma after it (\"body\",)";
        const std::vector<std::string> layers = List(v.data);
        if (layers.size() != 1) return layers.empty() ? "names no layer" : "names more than one layer: a cloth shows one, its first";
        c.cloths.push_back({s[2], s[4], v.path, layers});
        return {};
    }
    if (s.size() == 5 && s[0] == "StxInfo" && s[1] == "base" && IsNumber(s[2]) && s[3] == "face" && IsNumber(s[4])) {
        if (type != KEST_CDB_STRINGARRAY) {
            return "is not a list: write the layer names with commas (\"smile\", or \"open\", \"half\", \"shut\")";
        }
        c.faceLists.push_back({s[2], s[4], v.path, List(v.data)});
        return {};
    }
    if (s.size() == 4 && s[0] == "LayerInfo" && s[1] == "%%set" && s[2] == "0" && s[3] == "rect") {
        RECT set{};
        if (ReadRect(v.data, set) && set.left != set.right && set.top != set.bottom) {
            c.canvasRect = set;
            c.canvasSet = true;
        }
        return RectFault(v.data, true);
    }
    if (s.size() == 4 && s[0] == "LayerInfo" && s[1] != "%%set") {
        if (s[2] != "0") return "is never read: only picture 0 of a layer is (LayerInfo/<layer>/0/...)";
        Character::Layer& layer = c.layers[s[1]];
        if (layer.firstPath.empty()) layer.firstPath = v.path;
        if (s[3] == "filename") {
            if (type != KEST_CDB_STRING) return "is not a text: the name of the picture's file, in quotes";
            layer.filename = static_cast<IKCDBDataString*>(v.data)->Get();
            layer.filenamePath = v.path;
            return {};
        }
        if (s[3] == "rect") {
            layer.rectPath = v.path;
            layer.rect = v.data;
            return RectFault(v.data, false);
        }
        if (s[3] == "option") {
            layer.optionPath = v.path;
            const bool eye = type == KEST_CDB_STRING && std::string(static_cast<IKCDBDataString*>(v.data)->Get()) == "eye";
            return eye ? std::string() : "is not \"eye\", the one option the engine reads (on a face's first layer)";
        }
    }
    return std::string("is not read by the engine ") + kKeys;
}

// Whether the layer's file is a picture the engine loads, of its rectangle's size: the engine
// draws a picture whole at its rectangle's top left, and a blinking face's patches are cut to
// the rectangle, so a rectangle of another size is not what shows; a picture whose data does
// not decode whole behind a good header shows nothing. No fault (an empty cause) when they agree.
KestDescFault PictureFault(const KestStxMember& file, const Character::Layer& layer) {
    int64_t w = 0;
    int64_t h = 0;
    // Only read: the stream's view never writes to the bytes.
    ref_ptr<KestMemStream> stream(new KestMemStream(const_cast<uint8_t*>(file.bytes.data()),
                                                    static_cast<uint32_t>(std::min<size_t>(file.bytes.size(), UINT32_MAX))));
    if (!KestReadPictureSize(stream.get(), w, h)) {
        return {layer.filenamePath, "names " + file.name + ", which is no picture the engine loads (PNG, JPEG, BMP or .pgx)"};
    }
    if (const std::string fault = MemberDecodeFault(file); !fault.empty()) {
        return {layer.filenamePath, "names a picture that does not decode whole, so nothing of the layer shows: " + fault};
    }
    RECT r{};
    if (!ReadRect(layer.rect, r)) return {};
    const int64_t rw = static_cast<int64_t>(r.right) - r.left;
    const int64_t rh = static_cast<int64_t>(r.bottom) - r.top;
    if (rw == w && rh == h) return {};
    return {layer.rectPath, "is " + std::to_string(rw) + " x " + std::to_string(rh) + ", but " + file.name + " is " +
                                std::to_string(w) + " x " + std::to_string(h) +
                                " (right - left and bottom - top are the picture's size)"};
}

// The canvas as its layers' rectangles are measured: from its top left. The stand is sized to
// the canvas but draws every layer whole at its rectangle, inside the canvas or not.
RECT CanvasArea(const Character& c) {
    return {0, 0, c.canvasRect.right - c.canvasRect.left, c.canvasRect.bottom - c.canvasRect.top};
}

// What a face's layer list shows of its layers: without the option "eye" on its first layer a
// face shows that layer only; with it, the first three (open, half, shut); a face of one layer
// is drawn into a copy of the body of each cloth of its base, cut to that body, so one lying
// wholly outside a body shows nothing on that cloth (wherever the canvas is).
std::vector<KestDescFault> FaceFaults(const Character& c) {
    std::vector<KestDescFault> out;
    auto rectOf = [&](const std::string& name, RECT& r) {
        const auto it = c.layers.find(name);
        return it != c.layers.end() && ReadRect(it->second.rect, r) && !KestRectEmpty(r);
    };
    for (const Character::Listing& list : c.faceLists) {
        if (list.layers.empty()) continue;
        const std::string& first = list.layers.front();
        const auto layer = c.layers.find(first);
        const bool blinks = layer != c.layers.end() && !layer->second.optionPath.empty();
        const size_t shown = blinks ? 3 : 1;
        if (list.layers.size() > shown) {
            std::string unseen;
            for (size_t i = shown; i < list.layers.size(); ++i) unseen += (unseen.empty() ? "" : ", ") + list.layers[i];
            out.push_back({list.path, blinks ? "lists " + std::to_string(list.layers.size()) +
                                                   " layers, but a blinking face shows its first three (open, half, "
                                                   "shut): what comes after (" + unseen + ") never shows"
                                             : "lists " + std::to_string(list.layers.size()) + " layers, but only " +
                                                   first + " shows: the others show on a blinking face only "
                                                   "(LayerInfo/" + first + "/0/option = \"eye\", three layers: open, "
                                                   "half, shut)"});
        }
        RECT face{};
        if (list.layers.size() != 1 || !rectOf(first, face)) continue;
        for (const Character::Listing& cloth : c.cloths) {
            RECT body{};
            if (cloth.base != list.base || !rectOf(cloth.layers.front(), body) || Overlap(face, body)) continue;
            out.push_back({list.path, "is drawn into the body of the cloth " + cloth.name + " (layer " +
                                          cloth.layers.front() + " at " + RectWords(body) + "), but its layer " + first +
                                          " at " + RectWords(face) +
                                          " lies wholly outside it: a face of one layer shows only over its body"});
        }
    }
    return out;
}

}  // namespace

std::string MemberDecodeFault(const KestStxMember& member) {
    ref_ptr<IKBg> picture;
    std::string error;
    return DecodePicture(member.bytes.data(), member.bytes.size(), member.name, picture, error) ? std::string() : error;
}

std::vector<StxDamagedLayer> StxDamagedLayers(KestStxFile& file) {
    // Names read from a file are shown escaped: its bytes may hold terminal controls.
    auto shown = [](const std::string& cp932) { return kp::EchoText(kp::SjisToUtf8Lossy(cp932)); };
    std::vector<StxDamagedLayer> out;
    IKCDBNode* info = file.GetInfo();
    for (IKCDBNode* layer : KestCdbChildren(info != nullptr ? info->FindNode("LayerInfo") : nullptr)) {
        IKCDBNode* first = layer->FindNode("0");
        IKCDBDataString* name = first != nullptr ? first->FindString("filename") : nullptr;
        if (name == nullptr) continue;
        KestStxMember member{name->Get(), {}};
        const std::string what = "the layer " + shown(layer->GetName()) + "'s picture";
        if (FAILED(file.ReadMember(member.name.c_str(), member.bytes))) {
            out.push_back({layer->GetName(), what + ", the member " + shown(member.name) + ", cannot be read from the file"});
            continue;
        }
        member.name = shown(member.name);  // the fault begins with it
        if (const std::string fault = MemberDecodeFault(member); !fault.empty()) {
            out.push_back({layer->GetName(), what + " does not decode whole: " + fault});
        }
    }
    return out;
}

std::vector<KestDescFault> CheckStxDescription(IKCDBNode* info, const std::vector<KestStxMember>& files,
                                               std::vector<KestDescFault>* notes) {
    std::vector<KestDescFault> out;
    if (info == nullptr) return out;
    Character c;
    for (const Value& v : AllValues(info)) {
        const std::string cause = KeyFault(v, c);
        if (!cause.empty()) out.push_back({v.path, cause});
    }
    // What is wrong with the whole comes before what it makes of the parts.
    if (!out.empty()) return out;
    if (!c.canvas) out.push_back({"", "StxInfo/rect is missing: the canvas (left, top, right, bottom) is needed"});
    if (c.faces.empty()) {
        out.push_back({"", "the character has no face, so no face or cloth of it can show (a face is StxInfo/face/<f> = "
                           "<base> with StxInfo/base/<b>/face/<f> = \"<layer>\", ...)"});
    } else if (c.cloths.empty()) {
        out.push_back({"", "the character has no cloth, so no face or cloth of it can show (a cloth is "
                           "StxInfo/base/<b>/cloth/<cloth> = \"<layer>\",)"});
    }
    if (!out.empty()) return out;

    // Faces and cloths meet on a base: a face drawn on a base with no cloth, a face list of a
    // base its face is not drawn on and a cloth of a base no face is drawn on show nothing.
    std::set<std::string> baseOfAFace;
    std::set<std::string> baseWithCloth;
    std::set<std::pair<std::string, std::string>> listed;  // base, face
    for (const Character::Listing& cloth : c.cloths) baseWithCloth.insert(cloth.base);
    for (const Character::Listing& list : c.faceLists) listed.emplace(list.base, list.name);
    for (const auto& [face, base] : c.faces) {
        const std::string b = std::to_string(base.first);
        baseOfAFace.insert(b);
        if (listed.count({b, face}) == 0) {
            out.push_back({base.second, "has no layers on base " + b + ": StxInfo/base/" + b + "/face/" + face +
                                            " is missing"});
        } else if (baseWithCloth.count(b) == 0) {
            out.push_back({base.second, "is drawn on base " + b + ", which has no cloth (StxInfo/base/" + b +
                                            "/cloth/<cloth>): the face shows nothing"});
        }
    }
    for (const Character::Listing& list : c.faceLists) {
        const auto face = c.faces.find(list.name);
        if (face == c.faces.end()) {
            out.push_back({list.path, "is never shown: no StxInfo/face/" + list.name + " gives face " + list.name +
                                          " its base"});
        } else if (std::to_string(face->second.first) != list.base) {
            out.push_back({list.path, "is never shown: face " + list.name + " is drawn on base " +
                                          std::to_string(face->second.first)});
        }
    }
    for (const Character::Listing& cloth : c.cloths) {
        if (baseOfAFace.count(cloth.base) == 0) {
            out.push_back({cloth.path, "is never shown: no face is drawn on base " + cloth.base});
        }
    }

    // Layers: each one named is a picture with its place; each one there is named; the option
    // counts on a face's first layer only, and only where the face has more layers to blink
    // through.
    std::set<std::string> named;
    std::set<std::string> firstOfAFace;
    std::set<std::string> firstOfSeveral;
    std::vector<std::pair<std::string, std::string>> uses;  // layer, the list's path
    for (const Character::Listing& cloth : c.cloths) uses.emplace_back(cloth.layers.front(), cloth.path);
    for (const Character::Listing& list : c.faceLists) {
        if (!list.layers.empty()) firstOfAFace.insert(list.layers.front());
        if (list.layers.size() > 1) firstOfSeveral.insert(list.layers.front());
        for (const std::string& layer : list.layers) uses.emplace_back(layer, list.path);
    }
    for (const KestDescFault& fault : FaceFaults(c)) out.push_back(fault);
    for (const auto& [layer, path] : uses) {
        named.insert(layer);
        const auto it = c.layers.find(layer);
        if (it == c.layers.end() || it->second.filenamePath.empty()) {
            out.push_back({path, "names the layer " + layer + ", which has no LayerInfo/" + layer + "/0/filename"});
        } else if (it->second.rectPath.empty()) {
            out.push_back({path, "names the layer " + layer + ", which has no LayerInfo/" + layer + "/0/rect"});
        }
    }
    std::map<std::string, const KestStxMember*> fileNames;
    for (const KestStxMember& file : files) fileNames.emplace(KestArchiveUpperName(file.name), &file);
    std::set<std::string> usedFiles;
    std::vector<std::pair<std::string, const Character::Layer*>> outside;  // wholly outside the canvas
    for (const auto& [name, layer] : c.layers) {
        if (named.count(name) == 0) {
            out.push_back({layer.firstPath, "is never shown: no cloth or face names the layer " + name});
        }
        if (!layer.optionPath.empty() && firstOfAFace.count(name) == 0) {
            out.push_back({layer.optionPath, "is never read: the option counts on the first layer of a face only"});
        } else if (!layer.optionPath.empty() && firstOfSeveral.count(name) == 0) {
            out.push_back({layer.optionPath, "does nothing: every face that begins with the layer " + name +
                                                 " has that one layer, so it never blinks (a blinking face lists three: "
                                                 "open, half, shut)"});
        }
        if (layer.filenamePath.empty()) continue;
        const std::string upper = KestArchiveUpperName(layer.filename);
        usedFiles.insert(upper);
        if (upper == "INFO") {
            out.push_back({layer.filenamePath, "is the name of the description's own member: name the file otherwise"});
        } else if (fileNames.count(upper) == 0) {
            out.push_back({layer.filenamePath, "names no file of the folder"});
        } else {
            const KestDescFault fault = PictureFault(*fileNames[upper], layer);
            if (!fault.cause.empty()) out.push_back(fault);
        }
        RECT r{};
        if (ReadRect(layer.rect, r) && !KestRectEmpty(r) && !Overlap(r, CanvasArea(c))) outside.emplace_back(name, &layer);
    }
    // One note for them all, at the first: a narrow canvas puts every layer beyond it.
    RECT first{};
    if (notes != nullptr && !outside.empty() && ReadRect(outside.front().second->rect, first)) {
        std::string others;
        for (size_t i = 1; i < outside.size(); ++i) others += (others.empty() ? "" : ", ") + outside[i].first;
        notes->push_back({outside.front().second->rectPath,
                          "lies wholly outside the canvas (" + RectWords(CanvasArea(c)) +
                              "): the stand does not clip its layers, so the game draws it beyond the canvas's edge, "
                              "at " + RectWords(first) + " from the canvas's top left wherever the canvas stands" +
                              (others.empty() ? "" : "; so are the layers " + others + ", each at its rect")});
    }
    for (const KestStxMember& file : files) {
        if (usedFiles.count(KestArchiveUpperName(file.name)) == 0) {
            out.push_back({"", "the file " + file.name + " is no layer's picture (no LayerInfo/<layer>/0/filename names it)"});
        }
    }
    return out;
}

}  // namespace kesttool
