// KestScDirector's page effects: once per page the effect lines run in the order written, then the running effects
// are brought in line with the page's continual entries (new entries start an effect, kept
// ones are handed their entry again, entries stored anew restart theirs, gone ones finish).
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/sc_distortion.h"
#include "director/sc_effect.h"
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

// The number a line's name gives its place by: its digits (at most nine), or -1.
int64_t WrittenPlace(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    int64_t place = 0;
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (name[i] < '0' || name[i] > '9' || i >= 9) return -1;
        place = place * 10 + (name[i] - '0');
    }
    return place;
}

}  // namespace

std::vector<ref_ptr<IKCDBNode>> KestWrittenEffectLines(IKCDBNode* lines) {
    if (lines == nullptr) return {};
    std::vector<ref_ptr<IKCDBNode>> out = Children(lines);
    std::vector<std::pair<int64_t, size_t>> keys;
    for (size_t k = 0; k < out.size(); ++k) {
        const int64_t place = WrittenPlace(out[k]->GetName());
        keys.emplace_back(place < 0 ? std::numeric_limits<int64_t>::max() : place, k);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<ref_ptr<IKCDBNode>> sorted;
    for (const auto& [place, k] : keys) sorted.push_back(out[k]);
    return sorted;
}

HRESULT KestScDirector::RunContinualEffects(IKCDBNode* page) {
    if (page == nullptr) return 0;
    IKScPlayer* player = player_.get();
    enteringWalks_.clear();
    for (const ref_ptr<IKCDBNode>& line : KestWrittenEffectLines(page->CreateNode("effect/line"))) {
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
