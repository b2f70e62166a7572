// KestTag: one tag of a script's small tag languages, a word and named parameters, as
// `<wav file=se/a.wav loop>` gives the word "wav" with file = "se/a.wav" and loop = "true".
// The effect lines of script pages (KestScScanEffectTags) and the text-style tags fill it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

class IKScPlayer;

struct KestTag {
    std::string word;
    // Ordered by the bytes of the keys; a key given twice keeps the later value.
    std::map<std::string, std::string> params;
    // The keys given more than once, in the order their repeats come (the later value is kept).
    std::vector<std::string> repeated;
    // Where the tag stands in the text it was read from: its '<' and past its '>', in bytes.
    size_t begin = 0;
    size_t end = 0;
};

// Reads an effect line: tags `<word key=value key="quoted value" key='value' flag>` separated
// by blanks (space, tab, CR, LF). Values in quotes may hold blanks and '>'; a backslash takes
// the next character as it is. Each finished tag is appended to `out`. 0 at the end of the
// text (an empty or blank text gives no tag); on a fault, the message
// "コマンド書式エラー(<n>)" goes to the player's Log (when a player is given) and the answer
// is KEST_SC_E_FORMAT, with the tags finished before the fault left in `out`.
// With `fault`, a fault is also described there, for the words the check and the log give it
// (KestScEffectCellLosses); the message keeps its number.
struct KestTagFault {
    int32_t number = -1;  // the message's fault number; -1 when there was none
    std::string word;     // the word of the tag at fault (empty before it has one)
    std::string key;      // the parameter whose value was being read
    size_t at = 0;        // where the fault's tag (or the stray text) begins, in bytes
};
HRESULT KestScScanEffectTags(IKScPlayer* player, const char* text, std::vector<KestTag>& out,
                             KestTagFault* fault = nullptr);
