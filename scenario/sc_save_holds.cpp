// The held characters of a save (see sc_save_holds.h).
#include "scenario/sc_save_holds.h"

#include "data/cdb.h"
#include "scenario/sc_cell_loss.h"

// Replaces whatever `info` kept before. With no holds the node is still made, which is how
// KestReadSaveHolds tells "none held" from a save without the node.
void KestPutSaveHolds(IKCDBNode* info, const std::vector<KestSaveHold>& holds) {
    if (info == nullptr) return;
    // Entries of a longer earlier list must go: after three holds, writing one would leave "1" and
    // "2" for the reader to pick up.
    info->DeleteNode(KEST_SAVE_HOLDS_NODE);
    IKCDBNode* node = info->CreateNode(KEST_SAVE_HOLDS_NODE);
    int32_t k = 0;
    for (const KestSaveHold& hold : holds) {
        if (k >= KEST_SAVE_MAX_HOLDS) break;
        // Keys run from "0" without gaps, because the reader stops at the first missing number.
        IKCDBNode* entry = node->CreateNode(std::to_string(k++).c_str());
        entry->GetString("name")->Set(hold.name.c_str());
        IKCDBDataLongArray* pos = entry->GetLongArray("pos");
        pos->SetAt(hold.x, 0);
        pos->SetAt(hold.y, 1);
        entry->GetLong("time")->Set(hold.ms);
    }
}

namespace {

// Why an entry is not one the writer makes, or empty when it is; `hold` gets what it keeps.
std::string EntryFault(IKCDBNode* entry, KestSaveHold& hold) {
    // GetData answers null for a missing value, and each type is checked before its static_cast,
    // so a malformed entry becomes a fault text.
    IKCDBData* name = entry->GetData("name");
    if (name == nullptr || name->GetType() != KEST_CDB_STRING) return "it names no character";
    const char* text = static_cast<IKCDBDataString*>(name)->Get();
    hold.name = text != nullptr ? text : "";
    if (hold.name.empty()) return "it names no character";
    IKCDBData* pos = entry->GetData("pos");
    if (pos == nullptr || pos->GetType() != KEST_CDB_LONGARRAY || static_cast<IKCDBDataLongArray*>(pos)->GetCount() != 2)
        return "its place is not two numbers";
    hold.x = static_cast<IKCDBDataLongArray*>(pos)->GetAt(0);
    hold.y = static_cast<IKCDBDataLongArray*>(pos)->GetAt(1);
    IKCDBData* time = entry->GetData("time");
    if (time == nullptr || time->GetType() != KEST_CDB_LONG) return "its time is no number";
    hold.ms = static_cast<IKCDBDataLong*>(time)->Get();
    // Both ends are allowed: 0 and 3600000 pass, -1 and 3600001 do not.
    if (hold.ms < 0 || hold.ms > KEST_SAVE_MAX_HOLD_MS)
        return "its time " + std::to_string(hold.ms) + " ms is not 0 to " + std::to_string(KEST_SAVE_MAX_HOLD_MS);
    return std::string();
}

}  // namespace

// True means the node exists, even when every entry was dropped and `holds` is empty.
bool KestReadSaveHolds(IKCDBNode* info, std::vector<KestSaveHold>& holds, std::vector<std::string>* dropped) {
    holds.clear();
    IKCDBNode* node = info != nullptr ? info->FindNode(KEST_SAVE_HOLDS_NODE) : nullptr;
    if (node == nullptr) return false;
    const auto drop = [dropped](const std::string& line) {
        if (dropped != nullptr) dropped->push_back(line);
    };
    for (int32_t k = 0;; ++k) {
        IKCDBNode* entry = node->FindNode(std::to_string(k).c_str());
        if (entry == nullptr) break;
        // Tested after the lookup, so exactly ten entries report nothing. `k` counts dropped
        // entries too: if "3" is faulty, "10" is still refused with nine kept.
        if (k >= KEST_SAVE_MAX_HOLDS) {
            drop("the holds past the " + std::to_string(KEST_SAVE_MAX_HOLDS) + "th are left out: a page stands at most " +
                 std::to_string(KEST_SAVE_MAX_HOLDS) + " characters");
            break;
        }
        KestSaveHold hold;
        std::string fault = EntryFault(entry, hold);
        if (fault.empty()) {
            // Only kept holds are compared, so the first valid entry of a name wins and a faulty
            // one does not block a later one.
            for (const KestSaveHold& kept : holds) {
                if (kept.name == hold.name) fault = "its character " + KestScQuoted(hold.name) + " is held already";
            }
        }
        if (!fault.empty()) {
            drop("the hold " + std::to_string(k) + " is left out: " + fault);
            continue;
        }
        holds.push_back(std::move(hold));
    }
    return true;
}
