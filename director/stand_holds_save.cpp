// KestStandMng's part in saves: the held characters a save keeps, and a hold put back when a
// save is loaded (see scenario/sc_save_holds.h). A move that runs is not kept (a loaded page
// plays its lines again); a hold is, because it was given on an earlier page whose lines do not
// run again, and without it the loaded page would lay the character out elsewhere than the
// save's picture shows.
#include <algorithm>
#include <string>

#include "data/cdb.h"
#include "director/stand_mng.h"
#include "scenario/sc_save_holds.h"

namespace {

POINT LastPoint(IKCDBNode* path) {
    IKCDBDataLong* num = path->FindLong("move/num");
    const int32_t last = num != nullptr ? num->Get() - 1 : 0;
    IKCDBData* value = path->GetData(("move/" + std::to_string(last) + "/pos").c_str());
    if (value == nullptr || value->GetType() != KEST_CDB_LONGARRAY) return POINT{0, 0};
    auto* pos = static_cast<IKCDBDataLongArray*>(value);
    return POINT{pos->GetAt(0), pos->GetAt(1)};
}

// The time the hold has left: its whole time less what has run of it.
int32_t TimeLeft(KestStandMng::Move& hold) {
    int64_t spent = 0;
    const int64_t segment = hold.counter.GetUserValue();
    if (segment >= 0) {
        IKCDBDataLong* t = hold.path->FindLong(("move/" + std::to_string(segment) + "/time").c_str());
        spent = (t != nullptr ? int64_t{t->Get()} : 0) * segment + hold.counter.GetTime();
    }
    return static_cast<int32_t>(std::clamp<int64_t>(hold.duration - spent, 0, KEST_SAVE_MAX_HOLD_MS));
}

}  // namespace

void KestStandMng::ListHolds(std::vector<KestSaveHold>& out) {
    out.clear();
    for (const Stand& stand : stands_) {
        if (std::find(leaving_.begin(), leaving_.end(), stand.name) != leaving_.end()) continue;
        Move* move = FindMove(stand.name.c_str());
        // A hold waiting behind its character's move holds the character where that move ends.
        if (move != nullptr && !move->hold && move->next && move->next->hold) move = move->next.get();
        if (move == nullptr || !move->hold || !move->path) continue;
        const POINT at = LastPoint(move->path.get());
        out.push_back(KestSaveHold{stand.name, at.x, at.y, TimeLeft(*move)});
    }
}

HRESULT KestStandMng::PutHoldBack(const KestSaveHold& hold) {
    const std::string point = std::to_string(hold.x) + "," + std::to_string(hold.y);
    const int32_t ms = std::clamp(hold.ms, 0, KEST_SAVE_MAX_HOLD_MS);
    moves_.erase(hold.name);  // the hold is what the save kept of the character
    if (FAILED(AddMove(hold.name.c_str(), (point + "|" + point).c_str(), std::to_string(ms).c_str(), 2, 0))) return E_FAIL;
    // Running, as it was when the save was made: it does not wait for the load's scene
    // transition, so its character shows at the held place from the loaded page's first frame.
    if (Move* move = FindMove(hold.name.c_str())) move->counter.Reset(0, 0);
    if (Stand* stand = FindStand(hold.name.c_str())) {
        stand->layer->SetPosition(hold.x, hold.y, 0);
        stand->layer->SetVisible(true);
        stand->layer->SetAlpha(255);
    }
    return S_OK;
}
