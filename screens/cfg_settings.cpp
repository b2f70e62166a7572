// The configuration rows' settings access (see cfg_settings.h).
#include "screens/cfg_settings.h"

#include "data/cdb.h"
#include "game/app_class.h"

namespace {
// Reads and writes setting values by their path in the scenario player's global node. The node is
// fetched again for each call, so nothing is cached and a change of player needs no care here.
// Without a player or node, or with an empty key, reads fall back to 0 or "" and writes do
// nothing.
IKCDBNode* Global() {
    IKScPlayer* player = AvgGetScPlayer();
    return player != nullptr ? player->GetGlobalNode() : nullptr;
}
}  // namespace

int32_t AvgCfgReadLong(const std::string& key) {
    IKCDBNode* global = Global();
    IKCDBDataLong* value = global != nullptr && !key.empty() ? global->FindLong(key.c_str()) : nullptr;
    return value != nullptr ? value->Get() : 0;
}

std::string AvgCfgReadString(const std::string& key) {
    IKCDBNode* global = Global();
    IKCDBDataString* value = global != nullptr && !key.empty() ? global->FindString(key.c_str()) : nullptr;
    const char* text = value != nullptr ? value->Get() : nullptr;
    // A null text is replaced first, because a std::string cannot be built from a null pointer.
    return text != nullptr ? text : "";
}

void AvgCfgWriteLong(const std::string& key, int32_t value) {
    IKCDBNode* global = Global();
    if (global != nullptr && !key.empty()) global->GetLong(key.c_str())->Set(value);
}

void AvgCfgWriteString(const std::string& key, const std::string& value) {
    IKCDBNode* global = Global();
    if (global != nullptr && !key.empty()) global->GetString(key.c_str())->Set(value.c_str());
}
