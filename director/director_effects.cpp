// KestScDirector's page effects: once per page the effect lines run, then the running effects
// are brought in line with the page's continual entries (new entries start an effect, kept
// ones are handed their entry again, entries stored anew restart theirs, gone ones finish).
#include <string>
#include <vector>

#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/sc_distortion.h"
#include "director/sc_shake.h"
#include "scenario/sc_player.h"

namespace {

// The children of a node in the database's enumeration order, held while the caller works
// on them (an effect line may change the page).
std::vector<ref_ptr<IKCDBNode>> Children(IKCDBNode* node) {
    std::vector<ref_ptr<IKCDBNode>> out;
    KestCDBNodeEnum* position = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(position)) out.emplace_back(child);
    node->EndEnum(position);
    return out;
}

}  // namespace

HRESULT KestScDirector::RunContinualEffects(IKCDBNode* page) {
    if (page == nullptr) return 0;
    IKScPlayer* player = player_.get();
    for (const ref_ptr<IKCDBNode>& line : Children(page->CreateNode("effect/line"))) {
        ExecEffectLine(line.get(), player != nullptr ? player->GetPageNode() : page, false);
    }
    for (const ref_ptr<IKCDBNode>& held : Children(page->CreateNode("effect/continual"))) {
        IKCDBNode* entry = held.get();
        const std::string name = entry->GetName();
        auto found = effects_.find(name);
        if (found != effects_.end()) {
            IKCDBDataLong* lifetime = entry->FindLong("sys/lifetime");
            KestScEffect* running = found->second.effect.get();
            if (lifetime != nullptr && lifetime->Get() != 0) {
                if (running != nullptr) running->Setup(entry, page);
                found->second.mark = 1;
                continue;
            }
            if (running != nullptr) running->Setup(nullptr, page);
            found->second.effect.release();
        }
        // Effects live under the stage's root sprite: without one nothing starts.
        if (rootSprite_.get() == nullptr) continue;
        ref_ptr<KestScEffect> effect = CreateEffect(entry);
        if (effect.get() == nullptr) continue;
        IKCDBDataString* command = entry->FindString("command");
        effect->SetName(command != nullptr ? command->Get() : "", this);
        effect->Setup(entry, page);
        rootSprite_->AddChild(effect.get(), 0);
        RunningEffect& record = effects_[name];
        record.mark = 1;
        record.effect = effect;
    }
    for (auto it = effects_.begin(); it != effects_.end();) {
        if (it->second.mark == 0) {
            ref_ptr<KestScEffect> effect = it->second.effect;
            it = effects_.erase(it);
            if (effect.get() != nullptr) effect->Setup(nullptr, page);
        } else {
            it->second.mark = 0;
            ++it;
        }
    }
    return 0;
}

ref_ptr<KestScEffect> KestScDirector::CreateEffect(IKCDBNode* entry) {
    IKCDBDataString* value = entry != nullptr ? entry->FindString("command") : nullptr;
    const std::string command = value != nullptr && value->Get() != nullptr ? value->Get() : "";
    if (command == "se" || command == "se_loop") return ref_ptr<KestScEffect>(new Effect_Se());
    if (command == "shake") return ref_ptr<KestScEffect>(new Effect_ShakeLayer());
    if (command == "se_auto_mute") return ref_ptr<KestScEffect>(new SEAutoFader());
    if (command == "yugami") return ref_ptr<KestScEffect>(new Effect_Yugami());
    return ref_ptr<KestScEffect>();
}
