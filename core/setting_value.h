// Readers of the game's own settings ("config.cfg" and the global data's settings), one per kind
// of value. Each takes a value as it is stored and returns what the game uses; a value the game
// cannot use is named once for the run in "log_system.txt", with the setting, the value (its
// control bytes escaped by the log writer) and what the game uses instead:
//
//   settings: config.cfg [setting] screen "\x1B[31mbig" is none of window, full16, full32: the game uses "window"
//
// An empty value is an unset one: the caller's fallback, without a word. Every reader of a
// setting goes through these, so that the log and the game agree on what was dropped.
//
//   static constexpr const char* kModes[] = {"window", "full16", "full32"};
//   const std::string screen = KestSettingWord("config.cfg [setting] screen", value, kModes, "window", true);
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// How the log names a setting of a settings file ("config.cfg [setting] screen") and one of the
// global save data ("global save data config/screen/screen").
std::string KestSettingName(std::string_view file, std::string_view section, std::string_view key);
std::string KestStoredSettingName(std::string_view path);

// The one line, once for the run per setting and value: `why` follows the quoted value, `instead`
// is what the game uses ("\"window\"", "the screen mode in use").
void KestNameUnusableSetting(std::string_view setting, std::string_view value, std::string_view why,
                             std::string_view instead);

// A word of a list (ASCII letter case ignored when `ignoreCase`), returned as the list spells it.
// Another value is named and gives `fallback`; `instead` says what that means where the quoted
// fallback would not ("" for the fallback itself).
std::string KestSettingWord(std::string_view setting, std::string_view value, std::span<const char* const> words,
                            std::string_view fallback, bool ignoreCase = false, std::string_view instead = {});

// The words of a list as the log names them: "window, full16, full32".
std::string KestSettingWordList(std::span<const char* const> words);

// A number within [min, max]: one outside is named and held at the nearer end.
int32_t KestSettingNumber(std::string_view setting, int32_t value, int32_t min, int32_t max);
