// The stage layers of KestScDirector: the named table, creation and removal, and the lookup
// where "st<N>" reaches the stand manager's layers.
#include "data/csv_read.h"
#include "director/kest_sc_director.h"
#include "director/sc_scene_layer.h"

IKScLayer* KestScDirector::CreateLayer(const char* name, int32_t order) {
    if (name == nullptr) return nullptr;
    ref_ptr<IKScLayer> layer(new KestScLayer());
    return SetLayer(name, layer.get(), order) == 0 ? layer.get() : nullptr;
}

HRESULT KestScDirector::RemoveLayer(const char* name) {
    if (name != nullptr && GetLayer(name) != nullptr) SetLayer(name, nullptr, 0);
    return 0;
}

HRESULT KestScDirector::SetLayer(const char* name, IKScLayer* layer, int32_t order) {
    if (name == nullptr) return 0;
    if (layer != nullptr) {
        // A layer that already hangs somewhere is not moved; before Start there is no stage.
        if (!layer->HasParent()) {
            if (KestSprite* root = rootSprite_.get()) root->AddChild(layer, order);
        }
        layers_[name] = ref_ptr<IKScLayer>(layer);
    } else {
        if (IKScLayer* found = GetLayer(name)) found->RemoveFromParent();
        layers_.erase(name);
    }
    return 0;
}

IKScLayer* KestScDirector::GetLayer(const char* name) {
    if (name == nullptr) return nullptr;
    if (name[0] == 's' && name[1] == 't') {
        KestStandMng* stands = standMng_.get();
        return stands != nullptr ? stands->GetStandLayer(KestCsvParseInt(name + 2)) : nullptr;
    }
    auto it = layers_.find(name);
    return it != layers_.end() ? it->second.get() : nullptr;
}

HRESULT KestScDirector::CreateDefaultLayers() {
    CreateLayer("bg", 0);
    CreateLayer("cg", 12);
    CreateLayer("ov", 15);
    return 0;
}

HRESULT KestScDirector::RemoveDefaultLayers() {
    RemoveLayer("bg");
    RemoveLayer("cg");
    RemoveLayer("ov");
    return 0;
}
