// The minigame settings: "game.ini" section "GAME" copied into the player's global node.
#include <cstdio>

#include "data/cdb.h"
#include "game/app_class.h"
#include "minigame/minigame.h"
#include "platform/profile.h"
#include "scenario/sc_player.h"

namespace {

constexpr const char* kFile = "game.ini";
constexpr const char* kSection = "GAME";
constexpr int32_t kDefaultKeys[6] = {50, 51, 99, 98, 97, 49};

void Store(IKCDBNode* node, const char* path, const char* key, int32_t defaultValue) {
    // Stored exactly as the INI reader returns it: the key reader deals with a low byte of 0.
    const int32_t value = kp::ReadProfileInt(kSection, key, defaultValue, kFile);
    if (IKCDBDataLong* slot = node->GetLong(path)) slot->Set(value);
}

}  // namespace

void AvgLoadMinigameSettings() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* node = player ? player->GetGlobalNode() : nullptr;
    if (!node) return;
    for (int n = 0; n < 6; ++n) {
        char key[24], path[24];
        std::snprintf(key, sizeof key, "key%d", n);
        std::snprintf(path, sizeof path, "game/key%d", n);
        Store(node, path, key, kDefaultKeys[n]);
    }
    Store(node, "game/ckey", "combo", 108);
    Store(node, "game/rank", "rank", 1);
    Store(node, "game/effect", "effect", 1);
}
