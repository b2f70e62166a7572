// The words of a page's effect lines (`<se file=a.wav vol=-300>` in a script's %effect% cell)
// and their parameters: the one table the director's effect-line interpreter checks and runs
// lines by (KestScEffectLineCheck) and the script reference lists (kesttool scenario words), so
// what a writer reads is what the engine takes.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

// How a parameter is checked, in the order the table lists a word's parameters.
enum : uint8_t {
    kKestEffectRequired = 1,  // missing: the line is refused
    kKestEffectDefault = 2,   // missing: takes the default text (an empty one when the default is "")
    kKestEffectNumeric = 4,   // the value must start with '+', '-' or a digit (reported, not refused)
    kKestEffectList = 8,      // a list of at most three items, "a,b,c" (reported, not refused)
    kKestEffectCharacter = 16,  // names a character of the _stand table (KestEffectLineCharacters)
};

struct KestEffectParam {
    const char* name;  // null ends a word's list
    uint8_t flags;
    const char* def;  // the default text (with kKestEffectDefault), else null
};

// What a word does when played, in the order of the table.
enum class KestEffectAction : int32_t {
    Stop, Continue, SeStop, Se, SeLoop, SeAutoMute, Shake, Yugami, StMove, WaitStMove, SFade, StFade,
    TextEffect, TextSpeed, Wait, MFade, VoiceVolume, Hide, Macro,
};

struct KestEffectWord {
    const char* word;  // compared byte for byte, case-sensitively
    KestEffectAction action;
    KestEffectParam params[7];
};

// The words in the order a line's word is compared with them, each with its parameters in the
// order they are examined.
std::span<const KestEffectWord> KestEffectWords();
// The word of that spelling, or null.
const KestEffectWord* KestFindEffectWord(const char* word);

// What of one line the table does not have, one message per item (empty when it has all): the
// word ("unknown word ...": the line is ignored), else each parameter name the word does not
// take (ignored; the word takes its default for the parameter meant), and each value of a
// parameter that takes one of a few words (`type` of s_fade and st_fade, `target` of shake,
// `skip` and `level` of the waits, `nw` and `wa`) that is none of them, with what the game reads
// instead. The play logs them with
// the line's row, the checker reports them, `kesttool scenario effect` prints them.
std::vector<std::string> KestEffectLineUnknowns(const std::string& word, const std::map<std::string, std::string>& params);

// The characters one line names (its parameters marked kKestEffectCharacter: st_move's "char"),
// as written; a value with a define mark is the run's to judge and left out. The check names a
// name no _stand row defines (KestScEffectLineCheck, in play too); a play names a character that
// does not stand when the line runs (KestScDirector::ExecEffectLine).
std::vector<std::string> KestEffectLineCharacters(const std::string& word, const std::map<std::string, std::string>& params);

// The numbers of one line that the game reads otherwise than written, one message per item:
// a number parameter that starts like a number but is no whole number ("2s" waits 2 ms, read as
// KestCsvParseInt reads it) or lies past the 32-bit range, and a list ("shake" time, x, y) with
// a part its "%d,%d,%d" reading leaves unread ("1.5" is 1), a move path with a point that is no
// "x,y" (KestStandMovePathLosses). A value that does not start like a
// number is the table check's own message. The checker reports them and the play logs them
// with the row, from this one function.
// `refused` names the list parameters the table's own messages refuse already.
std::vector<std::string> KestEffectLineReadings(const std::string& word, const std::map<std::string, std::string>& params,
                                                const std::set<std::string>& refused = {});

