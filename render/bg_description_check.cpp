// The whole-description check of pictures (see bg_description_check.h).
#include "render/bg_description_check.h"

#include <cstdint>
#include <utility>

#include "data/cdb.h"

namespace {

// A strip value: absent (0), a number, or present but of another type.
struct StripValue {
    bool present = false;
    bool number = false;
    int64_t value = 0;
};

StripValue ReadStrip(IKCDBNode* root, const char* path) {
    StripValue v;
    IKCDBData* data = root->GetData(path);
    if (data == nullptr) return v;
    v.present = true;
    if (data->GetType() != KEST_CDB_LONG) return v;
    v.number = true;
    v.value = static_cast<IKCDBDataLong*>(data)->Get();
    return v;
}

void CheckStrip(IKCDBNode* root, int64_t width, int64_t height, std::vector<KestDescFault>& out) {
    const char* paths[3] = {"PgxInfo/num", "PgxInfo/width", "PgxInfo/height"};
    StripValue v[3];
    bool numbers = true;
    for (int i = 0; i < 3; ++i) {
        v[i] = ReadStrip(root, paths[i]);
        if (v[i].present && !v[i].number) {
            out.push_back({paths[i], "is not a number"});
            numbers = false;
        }
    }
    const int64_t num = v[0].value, w = v[1].value, h = v[2].value;
    if (numbers && num < 0) {
        out.push_back({paths[0], std::to_string(num) + " is below 0 (0, or no value, leaves the picture undivided)"});
        return;
    }
    if (!numbers || num < 1) return;  // 0 leaves the picture undivided
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    const std::string picture = " the picture of " + std::to_string(width) + " x " + std::to_string(height);
    if (w < 1 || h < 1) {
        out.push_back({w < 1 ? paths[1] : paths[2], "cells of " + size + " are empty (" + std::to_string(num) +
                                                        " cells asked for)"});
    } else if (h > height) {
        out.push_back({paths[2], "cells of " + size + " are taller than" + picture});
    } else if (num * w > width) {
        out.push_back({paths[0], std::to_string(num) + " cells of " + size + " do not fit" + picture + " (room for " +
                                     std::to_string(width / w) + ")"});
    }
}

// The first value of an entry, to name it by (an entry made by a path always holds one).
std::string EntryValuePath(const std::string& entryPath, IKCDBNode* entry) {
    KestCDBDataEnum* values = entry->BeginDataEnum();
    IKCDBData* first = entry->NextData(values);
    entry->EndEnum(values);
    return first != nullptr ? entryPath + "/" + first->GetName() : entryPath;
}

// Every "rect" value under LayerInfo/<name>/<n> must be four numbers, and the entries of a
// layer are numbered 0, 1, 2, ... without gaps: the readers count them from 0 up to the first
// missing number, so an entry past a gap (or under another name) is never read.
void CheckLayers(IKCDBNode* root, std::vector<KestDescFault>& out) {
    IKCDBNode* layers = root->FindNode("LayerInfo");
    if (layers == nullptr) return;
    KestCDBNodeEnum* names = layers->BeginNodeEnum();
    while (IKCDBNode* layer = layers->NextNode(names)) {
        const std::string layerPath = std::string("LayerInfo/") + layer->GetName();
        std::vector<std::pair<int64_t, IKCDBNode*>> entries;
        KestCDBNodeEnum* list = layer->BeginNodeEnum();
        while (IKCDBNode* entry = layer->NextNode(list)) entries.emplace_back(KestDescEntryNumber(entry->GetName()), entry);
        layer->EndEnum(list);
        // The count the readers reach: the entries 0, 1, ... that are all there.
        std::vector<bool> have(entries.size(), false);
        for (const auto& e : entries) {
            if (e.first >= 0 && e.first < static_cast<int64_t>(have.size())) have[static_cast<size_t>(e.first)] = true;
        }
        int64_t count = 0;
        while (count < static_cast<int64_t>(have.size()) && have[static_cast<size_t>(count)]) ++count;
        for (const auto& [number, entry] : entries) {
            const std::string entryPath = layerPath + "/" + entry->GetName();
            if (number < 0 || number >= count) {
                out.push_back({EntryValuePath(entryPath, entry),
                               "is never read: the layer's entries are numbered 0, 1, 2, ... without gaps, and it has " +
                                   (count == 0 ? std::string("no entry 0") : "entries 0 to " + std::to_string(count - 1))});
                continue;
            }
            IKCDBData* rect = entry->GetData("rect");
            if (rect == nullptr) continue;
            const bool four = rect->GetType() == KEST_CDB_LONGARRAY &&
                              static_cast<IKCDBDataLongArray*>(rect)->GetCount() == 4;
            if (four) continue;
            out.push_back({entryPath + "/rect", "is not four numbers (left, top, right, bottom); the layer is not drawn"});
        }
    }
    layers->EndEnum(names);
}

}  // namespace

std::vector<KestDescFault> KestCheckDescription(IKCDBNode* root, int32_t width, int32_t height) {
    std::vector<KestDescFault> out;
    if (root == nullptr) return out;
    CheckStrip(root, width, height, out);
    CheckLayers(root, out);
    return out;
}

int64_t KestDescEntryNumber(const char* name) {
    const std::string s = name != nullptr ? name : "";
    if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return -1;
    int64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n <= INT32_MAX ? n : -1;
}
