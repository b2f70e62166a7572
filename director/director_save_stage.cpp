// KestScDirector's part of a save: the held characters of the stage go into the save's info
// tree, and on the first page after a load they are held again (scenario/sc_save_holds.h), so
// the loaded page shows them where the save's picture shows them. A save written before holds
// were kept loads as it always did: its characters stand where the loaded page lays them out.
#include <string>
#include <vector>

#include "core/report.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/stand_mng.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_player.h"
#include "scenario/sc_save_holds.h"

namespace {

// Whether the page stands the character (one of its stand planes names it).
bool PageStands(IKCDBNode* page, const std::string& name) {
    for (int32_t slot = 0; slot < 10 && page != nullptr; ++slot) {
        IKCDBNode* plane = page->FindNode(("plane/stand/" + std::to_string(slot)).c_str());
        IKCDBDataString* value = plane != nullptr ? plane->FindString("name") : nullptr;
        if (value != nullptr && value->Get() != nullptr && name == value->Get()) return true;
    }
    return false;
}

}  // namespace

HRESULT KestScDirector::FillSaveInfo(IKCDBNode* info) {
    if (info == nullptr) return 0;
    std::vector<KestSaveHold> holds;
    if (KestStandMng* stands = standMng_.get()) stands->ListHolds(holds);
    KestPutSaveHolds(info, holds);
    return 0;
}

void KestScDirector::PutBackSavedHolds(IKCDBNode* page) {
    IKScPlayer* player = player_.get();
    IKCDBNode* raw = nullptr;
    if (player == nullptr || player->TakeLoadedSaveInfo(&raw) != S_OK || raw == nullptr) return;
    ref_ptr<IKCDBNode> info;
    info.attach(raw);  // the reference TakeLoadedSaveInfo added
    std::vector<KestSaveHold> holds;
    std::vector<std::string> dropped;
    KestReadSaveHolds(info.get(), holds, &dropped);
    for (const std::string& line : dropped) KestSystemLog().Print("save loaded: " + line);
    KestStandMng* stands = standMng_.get();
    for (const KestSaveHold& hold : holds) {
        // A character the loaded page does not stand is not on its stage: her hold would keep
        // a later page from laying her out.
        if (!PageStands(page, hold.name)) {
            KestSystemLog().Print("save loaded: the hold of " + KestScQuoted(hold.name) +
                                  " is left out: the loaded page does not stand that character");
            continue;
        }
        if (stands != nullptr) stands->PutHoldBack(hold);
    }
}
