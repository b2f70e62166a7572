// The global data's settings table and its readers (see sc_settings.h).
#include "scenario/sc_settings.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/setting_value.h"
#include "data/csv_read.h"
#include "scenario/sc_cell_loss.h"

namespace {

// A setting read as a word. `fallback` is the word whose meaning the game gives a text that is
// none of `words` (empty: the game changes nothing, as `instead` says). A `step` setting holds a
// small number as text ("1", "0", "-1"): another text is read as the number it starts with (0
// without one) and given to its user as it is. A value that is no text reads as a missing one:
// the fallback's meaning, or for a step setting nothing changes.
struct WordSetting {
    const char* key;  // below the global node, without a leading "/"
    std::vector<const char*> words;
    const char* fallback;
    const char* instead;
    bool step;
};

const std::vector<WordSetting>& WordSettings() {
    static const std::vector<WordSetting> settings = {
        {"config/screen/screen", {"window", "full16", "full32"}, "", "nothing: the screen mode in use stays", false},
        {"config/screen/text_speed", {"high", "normal"}, "normal", "", false},
        {"config/screen/screen_effect", {"high", "normal", "none"}, "normal", "", false},
        {"config/screen/mouse_move", {"enable", "disable"}, "disable", "", false},
        {"config/screen/mouse_hide", {"2sec", "5sec", "10sec", "disable"}, "",
         "nothing: the cursor's hide delay in use stays", false},
        {"config/screen/textwindow_alpha", {"1", "0", "-1"}, "", "nothing: the text window's opacity in use stays", true},
        // "top" places the system menu below a bar at the top (the bar itself stays at the bottom).
        {"config/screen/toolbar_position", {"up", "bottom", "top"}, "bottom", "", false},
        {"config/screen/toolbar_fix", {"fix", "free"}, "free", "", false},
        {"config/avg/message_skip", {"readonly", "all"}, "all", "", false},
        {"config/avg/music_over_voice", {"down_more", "down", "disable"}, "disable", "", false},
        {"config/history/screen_replay", {"enable", "disable"}, "disable", "", false},
        {"config/history/voice_auto_replay", {"enable", "disable"}, "disable", "", false},
        {"config/system/cpu_share", {"-2", "-1", "0", "1", "2", "max"}, "",
         "nothing: the frame intervals in use stay", false},
        {"config/key_config/right_button",
         {"message_skip", "system_menu", "window_hide", "skip_to_menu", "autoplay", "mute_switch"}, "",
         "nothing: the right button is bound to no action", false},
        {"config/key_config/middle_button",
         {"message_skip", "system_menu", "window_hide", "skip_to_menu", "autoplay", "mute_switch"}, "",
         "nothing: the middle button is bound to no action", false},
    };
    return settings;
}

// A setting read as a number, held to [min, max]. A `flag` is on for any value but 0: one
// outside the range is held at 1, whatever its sign.
struct NumberSetting {
    const char* key;  // a key, or a group of keys ending in "/"
    int32_t min, max;
    bool flag;
};

constexpr NumberSetting kNumberSettings[] = {
    {"config/avg/autoplay_speed", -5, 5, false}, {"config/volume/master", -10, 0, false},
    {"config/volume/bgm", -10, 0, false},         {"config/volume/se", -10, 0, false},
    {"config/volume/voice", -10, 0, false},       {"config/volume/name/", -10, 0, false},
    {"config/volume/mute", 0, 1, true},
};

// The counts of saves the configuration page offers, per title.
struct CountSetting {
    const char* key;
    std::vector<const char*> words;
};

const std::vector<CountSetting>& CountSettings() {
    static const std::vector<CountSetting> settings = {
        {"config/system/max_save/history", {"infinite", "500", "200", "100", "50", "0"}},
        {"config/system/max_save/autosave", {"infinite", "100", "30", "20", "10", "0"}},
    };
    return settings;
}

std::string_view KeyOf(const char* key) {
    std::string_view k = key != nullptr ? key : "";
    while (!k.empty() && k.front() == '/') k.remove_prefix(1);
    return k;
}

// The value at the key as the log shows one of another type than its setting's.
std::string ShownValue(IKCDBData* value) {
    switch (value->GetType()) {
        case KEST_CDB_LONG: return std::to_string(static_cast<IKCDBDataLong*>(value)->Get());
        case KEST_CDB_STRING: return static_cast<IKCDBDataString*>(value)->Get();
        default: return "(a list or binary data)";
    }
}

const WordSetting* FindWord(std::string_view key) {
    for (const WordSetting& s : WordSettings())
        if (key == s.key) return &s;
    return nullptr;
}

const NumberSetting* FindNumber(std::string_view key) {
    for (const NumberSetting& s : kNumberSettings) {
        const std::string_view k = s.key;
        if (k.back() == '/' ? key.size() > k.size() && key.substr(0, k.size()) == k : key == k) return &s;
    }
    return nullptr;
}

const CountSetting* FindCount(std::string_view key) {
    for (const CountSetting& s : CountSettings())
        if (key == s.key) return &s;
    return nullptr;
}

// What the game does with a value that is none of the setting's words: the word it reads it as
// (empty: nothing changes), and how the log says so.
std::string FallbackOf(const WordSetting& s, bool isText, std::string_view value, std::string& instead) {
    if (s.step && isText) {
        instead = "its number, " + std::to_string(KestCsvParseInt(std::string(value).c_str())) +
                  " (the opacity 48 times it plus 207, held to 0 to 255)";
        return std::string(value);
    }
    const std::string fallback = s.step ? "" : s.fallback;
    instead = fallback.empty() ? s.instead : KestScQuoted(fallback);
    return isText ? fallback : std::string();
}

}  // namespace

std::string KestScSettingWord(IKCDBNode* global, const char* key) {
    const std::string_view k = KeyOf(key);
    IKCDBData* data = global != nullptr ? global->GetData(std::string(k).c_str()) : nullptr;
    if (data == nullptr) return std::string();
    const bool isText = data->GetType() == KEST_CDB_STRING;
    const std::string value = ShownValue(data);
    const WordSetting* s = FindWord(k);
    if (s == nullptr) return isText ? value : std::string();
    if (isText && std::find(s->words.begin(), s->words.end(), value) != s->words.end()) return value;
    std::string instead;
    const std::string fallback = FallbackOf(*s, isText, value, instead);
    const std::string words = KestSettingWordList(s->words);
    KestNameUnusableSetting(KestStoredSettingName(k), value,
                            isText ? "is none of " + words : "is not a word (" + words + ")", instead);
    return fallback;
}

int32_t KestScSettingNumber(IKCDBNode* global, const char* key, int32_t missing) {
    const std::string_view k = KeyOf(key);
    IKCDBData* data = global != nullptr ? global->GetData(std::string(k).c_str()) : nullptr;
    if (data == nullptr) return missing;
    const NumberSetting* s = FindNumber(k);
    if (data->GetType() != KEST_CDB_LONG) {
        if (s != nullptr) {
            KestNameUnusableSetting(KestStoredSettingName(k), ShownValue(data), "is not a number",
                                    std::to_string(missing));
        }
        return missing;
    }
    const int32_t value = static_cast<IKCDBDataLong*>(data)->Get();
    if (s == nullptr) return value;
    if (s->flag && value != 0 && (value < s->min || value > s->max)) {
        KestNameUnusableSetting(KestStoredSettingName(k), std::to_string(value),
                                "is outside " + std::to_string(s->min) + " to " + std::to_string(s->max),
                                std::to_string(s->max) + " (any value but 0 is on)");
        return s->max;
    }
    return KestSettingNumber(KestStoredSettingName(k), value, s->min, s->max);
}

int64_t KestScSaveCount(IKCDBNode* global, const char* key) {
    const std::string_view k = KeyOf(key);
    IKCDBData* data = global != nullptr ? global->GetData(std::string(k).c_str()) : nullptr;
    const std::string text = data != nullptr && data->GetType() == KEST_CDB_STRING ? ShownValue(data) : "";
    // Below 1 keeps none: "-1" is no "infinite".
    const int64_t count = text == "infinite" ? KEST_SC_NO_SAVE_LIMIT : std::max<int64_t>(0, KestCsvParseInt(text.c_str()));
    const CountSetting* s = FindCount(k);
    if (data == nullptr || s == nullptr) return count;
    if (data->GetType() == KEST_CDB_STRING && std::find(s->words.begin(), s->words.end(), text) != s->words.end())
        return count;
    KestNameUnusableSetting(KestStoredSettingName(k), ShownValue(data),
                            data->GetType() == KEST_CDB_STRING ? "is none of " + KestSettingWordList(s->words)
                                                               : "is not a word (" + KestSettingWordList(s->words) + ")",
                            count < 1 ? std::string("0: no save is kept") : std::to_string(count) + " saves");
    return count;
}

void KestScNameUnusableSettings(IKCDBNode* global) {
    if (global == nullptr) return;
    for (const WordSetting& s : WordSettings()) KestScSettingWord(global, s.key);
    for (const CountSetting& s : CountSettings()) KestScSaveCount(global, s.key);
    for (const NumberSetting& s : kNumberSettings) {
        const std::string_view k = s.key;
        if (k.back() != '/') {
            KestScSettingNumber(global, s.key, 0);
            continue;
        }
        // A group: every value in it (one per speaker).
        IKCDBNode* group = global->FindNode(std::string(k.substr(0, k.size() - 1)).c_str());
        if (group == nullptr) continue;
        KestCDBDataEnum* at = group->BeginDataEnum();
        while (IKCDBData* value = group->NextData(at)) {
            KestScSettingNumber(global, (std::string(k) + value->GetName()).c_str(), 0);
        }
        group->EndEnum(at);
    }
}
