// The readers of setting values and their one log line (see setting_value.h).
#include "core/setting_value.h"

#include "core/report.h"
#include "platform/text.h"

std::string KestSettingName(std::string_view file, std::string_view section, std::string_view key) {
    return std::string(file) + " [" + std::string(section) + "] " + std::string(key);
}

std::string KestStoredSettingName(std::string_view path) { return "global save data " + std::string(path); }

void KestNameUnusableSetting(std::string_view setting, std::string_view value, std::string_view why,
                             std::string_view instead) {
    const std::string named = std::string(setting) + " \"" + std::string(value) + "\"";
    // The key joins setting and value but not the reason, so a second bad value of the same
    // setting still gets its own line, while a repeat with another `why` or `instead` stays
    // silent.
    if (!KestFirstTimeInRun("setting:" + named)) return;
    KestSystemLog().Print("settings: " + named + " " + std::string(why) + ": the game uses " + std::string(instead));
}

std::string KestSettingWordList(std::span<const char* const> words) {
    std::string list;
    // The separator depends on the text so far, not on the index. The std::string conversion is
    // needed because two char pointers cannot be added.
    for (const char* word : words) list += (list.empty() ? "" : ", ") + std::string(word);
    return list;
}

std::string KestSettingWord(std::string_view setting, std::string_view value, std::span<const char* const> words,
                            std::string_view fallback, bool ignoreCase, std::string_view instead) {
    // Tested before the search, so an empty entry in `words` can never match.
    if (value.empty()) return std::string(fallback);
    for (const char* word : words) {
        // The first match wins: with `ignoreCase`, "FULL16" returns the list's "full16", so
        // callers can compare the result exactly.
        if (ignoreCase ? kp::SameNameNoCase(value, word) : value == word) return word;
    }
    KestNameUnusableSetting(setting, value, "is none of " + KestSettingWordList(words),
                            instead.empty() ? "\"" + std::string(fallback) + "\"" : std::string(instead));
    return std::string(fallback);
}

int32_t KestSettingNumber(std::string_view setting, int32_t value, int32_t min, int32_t max) {
    if (value >= min && value <= max) return value;
    // Needs min <= max. With 0 to 100, 130 is held at 100 and -5 at 0, while the log quotes the
    // original number.
    const int32_t held = value < min ? min : max;
    KestNameUnusableSetting(setting, std::to_string(value),
                            "is outside " + std::to_string(min) + " to " + std::to_string(max), std::to_string(held));
    return held;
}
