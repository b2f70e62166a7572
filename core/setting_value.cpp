// The readers of setting values and their one log line (see setting_value.h).
#include "core/setting_value.h"

#include "core/report.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ignoreCase ? Lower(a[i]) != Lower(b[i]) : a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace

void KestNameUnusableSetting(std::string_view setting, std::string_view value, std::string_view why,
                             std::string_view instead) {
    const std::string named = std::string(setting) + " \"" + std::string(value) + "\"";
    if (!KestFirstTimeInRun("setting:" + named)) return;
    KestSystemLog().Print("settings: " + named + " " + std::string(why) + ": the game uses " + std::string(instead));
}

std::string KestSettingWordList(std::span<const char* const> words) {
    std::string list;
    for (const char* word : words) list += (list.empty() ? "" : ", ") + std::string(word);
    return list;
}

std::string KestSettingWord(std::string_view setting, std::string_view value, std::span<const char* const> words,
                            std::string_view fallback, bool ignoreCase, std::string_view instead) {
    if (value.empty()) return std::string(fallback);
    for (const char* word : words) {
        if (SameWord(value, word, ignoreCase)) return word;
    }
    KestNameUnusableSetting(setting, value, "is none of " + KestSettingWordList(words),
                            instead.empty() ? "\"" + std::string(fallback) + "\"" : std::string(instead));
    return std::string(fallback);
}

int32_t KestSettingNumber(std::string_view setting, int32_t value, int32_t min, int32_t max) {
    if (value >= min && value <= max) return value;
    const int32_t held = value < min ? min : max;
    KestNameUnusableSetting(setting, std::to_string(value),
                            "is outside " + std::to_string(min) + " to " + std::to_string(max), std::to_string(held));
    return held;
}
