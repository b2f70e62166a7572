// The whole-description check of pictures (see bg_description_check.h).
#include "render/bg_description_check.h"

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
    if (!numbers || num < 1) return;  // below 1 the picture is not divided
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

// Every "rect" value under LayerInfo/<name>/<n> must be four numbers.
void CheckLayers(IKCDBNode* root, std::vector<KestDescFault>& out) {
    IKCDBNode* layers = root->FindNode("LayerInfo");
    if (layers == nullptr) return;
    KestCDBNodeEnum* names = layers->BeginNodeEnum();
    while (IKCDBNode* layer = layers->NextNode(names)) {
        KestCDBNodeEnum* entries = layer->BeginNodeEnum();
        while (IKCDBNode* entry = layer->NextNode(entries)) {
            IKCDBData* rect = entry->GetData("rect");
            if (rect == nullptr) continue;
            const bool four = rect->GetType() == KEST_CDB_LONGARRAY &&
                              static_cast<IKCDBDataLongArray*>(rect)->GetCount() == 4;
            if (four) continue;
            out.push_back({std::string("LayerInfo/") + layer->GetName() + "/" + entry->GetName() + "/rect",
                           "is not four numbers (left, top, right, bottom); the layer is not drawn"});
        }
        layer->EndEnum(entries);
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
