// The global data's settings: the "config" group of the global node, which the configuration
// page writes and the global save data keeps. One table lists every setting the game reads with
// its kind (a word of a list, a number in a range, a count of saves) and what the game does with
// a value it cannot use; one reader per kind gives what the game uses, and every user that acts
// on a setting reads it through them (the configuration page shows the stored word as it is: a
// row whose word is none of its choices shows none). A value the game cannot use (a word of no list, a number out of
// range, a value of the other type) is named once for the run in "log_system.txt" with its key,
// the value and what the game uses instead (core/setting_value.h); the data keeps the value as it
// was written. A missing value is no fault: the caller's own, as before.
//
//   if (KestScSettingWord(global, "config/screen/text_speed") == "high") ...
#pragma once
#include <cstdint>
#include <string>

#include "data/cdb.h"

// A count of saves that is no limit ("infinite").
inline constexpr int64_t KEST_SC_NO_SAVE_LIMIT = -1;

// The word of a setting (a leading "/" allowed): the value when it is one of the setting's words,
// else the word whose meaning the game gives it (empty where the game then changes nothing:
// the screen mode, the cursor's hide delay, the frame intervals, an unbound mouse button; the
// text window's opacity keeps the text, which its user reads as a number). Empty when the
// setting is missing (or the node null).
std::string KestScSettingWord(IKCDBNode* global, const char* key);

// The number of a setting ("config/volume/bgm", "config/volume/name/<speaker>"): the value held
// to the setting's range; `missing` when it is missing or not a number.
int32_t KestScSettingNumber(IKCDBNode* global, const char* key, int32_t missing);

// A count of saves ("config/system/max_save/<title>"): "infinite" is KEST_SC_NO_SAVE_LIMIT, any
// other text is read as a decimal number (leading blanks and a sign allowed, 0 without digits,
// held to 32 bits); a count below 1 is 0 and keeps no save. A text that is none of the configuration
// page's counts is named with the count the game uses.
int64_t KestScSaveCount(IKCDBNode* global, const char* key);

// Reads every setting the node holds through its reader, so that the log names what the game
// cannot use as the data is loaded, not first when a page happens to read it.
void KestScNameUnusableSettings(IKCDBNode* global);
