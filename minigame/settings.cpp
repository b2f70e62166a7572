// The minigame settings: "game.ini" section "GAME" copied into the player's global node, and
// what the game cannot use of them named (minigame/settings.h).
#include "minigame/settings.h"

#include <iterator>
#include <optional>
#include <string>

#include "core/setting_value.h"
#include "game/app_class.h"
#include "minigame/key_check.h"
#include "minigame/minigame.h"
#include "platform/profile.h"
#include "scenario/sc_player.h"

namespace {

constexpr const char* kFile = "game.ini";
constexpr const char* kSection = "GAME";

// What the game does with a setting's value.
enum class Use {
    LaneKey,  // a lane's key (ZbLaneKey)
    Stored,   // kept only: no part reads it
    Switch,   // 1 means one thing, any other value what 0 means
};

struct Setting {
    const char* key;   // in the file
    const char* path;  // in the global node
    int32_t fallback;  // no file, section or key
    Use use;
    int lane;                // LaneKey
    const char* meaning[2];  // Switch: of 0 and of 1
    bool readFromNode;       // a game reads it from the global node (the rank only after a copy)
};

constexpr Setting kSettings[] = {
    {"key0", "game/key0", kZbDefaultKeys[0], Use::LaneKey, 0, {}, true},
    {"key1", "game/key1", kZbDefaultKeys[1], Use::LaneKey, 1, {}, true},
    {"key2", "game/key2", kZbDefaultKeys[2], Use::LaneKey, 2, {}, true},
    {"key3", "game/key3", kZbDefaultKeys[3], Use::LaneKey, 3, {}, true},
    {"key4", "game/key4", kZbDefaultKeys[4], Use::LaneKey, 4, {}, true},
    {"key5", "game/key5", kZbDefaultKeys[5], Use::LaneKey, 5, {}, true},
    {"combo", "game/ckey", 108, Use::Stored, 0, {}, false},
    {"rank", "game/rank", 1, Use::Switch, 0, {"the easy charts", "the hard charts"}, false},
    {"effect", "game/effect", 1, Use::Switch, 0, {"the still picture", "the animated character"}, true},
};

// What the copies of this run wrote, so that a stored value is not named a second time.
std::optional<int32_t> g_copied[std::size(kSettings)];

// Why the game cannot use a value ("" when it can) and, in `instead`, what it makes of it.
// `value` is what the INI reader read from the text; `whole` whether the text is that number.
std::string Fault(const Setting& s, int32_t value, bool whole, std::string& instead) {
    const char* const notWhole = "is no whole number";
    switch (s.use) {
        case Use::LaneKey: {
            const std::string lane = "lane " + std::to_string(s.lane);
            const uint8_t key = ZbLaneKey(s.lane, value);
            const bool code = value >= 1 && value <= 255;
            if (whole && code && !ZbIsReadKey(key)) {
                instead = "it all the same: no key plays " + lane;
                return "is a key the game never reads";
            }
            instead = static_cast<uint8_t>(value) == 0 ? lane + "'s default key, " + std::to_string(key)
                      : key != value                   ? "its low byte, key " + std::to_string(key)
                                                       : "key " + std::to_string(key);
            if (!ZbIsReadKey(key)) instead += ", which the game never reads: no key plays " + lane;
            return !whole ? notWhole : code ? "" : "is no key code (1 to 255)";
        }
        case Use::Stored:
            instead = std::to_string(value) + " (no part reads it)";
            return whole ? "" : notWhole;
        case Use::Switch: {
            const bool known = value == 0 || value == 1;
            instead = known ? std::to_string(value) + ", " + s.meaning[value] : s.meaning[0];
            if (!whole) return notWhole;
            return known ? "" : std::string("is none of 0 (") + s.meaning[0] + "), 1 (" + s.meaning[1] + ")";
        }
    }
    return "";
}

void NameIfUnusable(const Setting& s, const std::string& setting, const std::string& shown, bool whole,
                    int32_t value) {
    std::string instead;
    const std::string why = Fault(s, value, whole, instead);
    if (!why.empty()) KestNameUnusableSetting(setting, shown, why, instead);
}

}  // namespace

void AvgLoadMinigameSettings() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* node = player ? player->GetGlobalNode() : nullptr;
    if (!node) return;
    for (size_t i = 0; i < std::size(kSettings); ++i) {
        const Setting& s = kSettings[i];
        // Read as the INI integer reader reads it, with its text beside it: "abc" is read as 0
        // and "12x" as 12, which only the text tells from "0" and "12".
        std::string text;
        kp::ReadProfileString(kSection, s.key, "", text, kFile);
        bool whole = true;
        const int32_t value = text.empty() ? s.fallback : kp::ProfileTextToInt(text, &whole);
        if (!text.empty()) NameIfUnusable(s, KestSettingName(kFile, kSection, s.key), text, whole, value);
        // Stored as read, whatever it is: the readers deal with it as they always have.
        if (IKCDBDataLong* slot = node->GetLong(s.path)) slot->Set(value);
        g_copied[i] = value;
    }
}

void ZbNameStoredSettings(IKCDBNode* global) {
    if (global == nullptr) return;
    for (size_t i = 0; i < std::size(kSettings); ++i) {
        const Setting& s = kSettings[i];
        IKCDBDataLong* stored = s.readFromNode ? global->FindLong(s.path) : nullptr;
        if (stored == nullptr) continue;
        const int32_t value = stored->Get();
        if (g_copied[i] == value || (s.use == Use::LaneKey && value == 0)) continue;
        NameIfUnusable(s, KestStoredSettingName(s.path), std::to_string(value), true, value);
    }
}
