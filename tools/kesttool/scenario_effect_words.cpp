// The effect-line words of the script reference (`kesttool scenario words`, last table): the
// words and their parameters (required, default, number, list) come from the director's table
// (director/effect_words.h), which the engine checks and runs the lines by; what a word does is
// this file's own text. A word of the table that it does not describe, a description of a word
// the table no longer has, or a description that does not name one of its word's parameters is
// a fault, so the reference cannot fall behind the engine.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "director/effect_words.h"
#include "tools/kesttool/scenario_words.h"

namespace kesttool {

namespace {

// By word: what it does, naming each of its parameters as `name`.
const std::map<std::string, const char*>& EffectDescriptions() {
    // Built on the first call and shared by reference after that, so iterators from separate calls
    // may be compared with each other. Two entries with the same word would collapse into one
    // without raising a fault. The texts go out as `%s` arguments, so a percent sign stands single
    // here, unlike in the format string of PrintEffectWords.
    static const std::map<std::string, const char*> table = {
        {"stop", "ends the running effect stored under `id`"},
        {"continue",
         "keeps the running effect `id` when the script next enters another label or returns (once)"},
        {"se_stop", "fades the sound running under `id` out over `fadeout` ms and ends it"},
        {"se",
         "plays the sound `file` of `se/` once at `vol`; with an `id` it is a running effect that fades in "
         "over `fadein` ms and, when stopped, out over `fadeout` ms (without one, nothing plays while "
         "skipping)"},
        {"se_loop",
         "plays the sound `file` of `se/` in a loop at `vol` as the running effect `id`, fading in over "
         "`fadein` ms and, when stopped, out over `fadeout` ms"},
        {"se_auto_mute",
         "the running effect `id`: while the page's speaker (`%truename%`) is `true_name`, the sound running "
         "under `target_id` is lowered, and raised again when another speaks"},
        {"shake",
         "shakes `target` (`sc` the screen, `st` the standing pictures, or one layer: `bg`, `cg`, `ov`, `st0` "
         "to `st9`): `time` is `duration,decay,easing` (ms; a decay ends it dying away), `x` and `y` are "
         "`amplitude,period,phase` (pixels, ms, ms), `edge` 0 a sine wave, above 0 sharper turns; without an "
         "`id` the page waits until it ends (1000 ms without a duration), with one it is a running effect"},
        {"yugami",
         "the running effect `id`: the picture wavers, a grid of `lx` x `ly` pixel cells whose points circle "
         "(`rad_rate` scales the circles' size, `spd_rate` their speed, in hundredths), fading in over "
         "`fadein_time` ms and, when stopped, out over `fadeout_time` ms"},
        {"st_move",
         "moves the standing picture of `char` (as `%stN_name%` names it) through the points of `pos` "
         "(`x,y|x,y|...`), `time` ms from one point to the next; `id` is not used"},
        {"wait_st_move",
         "waits until the standing pictures' moves end, not for a hold (a move whose points are all one place) "
         "nor for a move of a character who does not stand; `skip` and `level` as for `wait` (without `level`, a "
         "skip key cuts it short)"},
        {"s_fade",
         "this page's scene fade: `type` `cross`, `shadeoff`, `rotate` or `panel` over `time` ms; `param` "
         "holds the kind's settings as `name=value` pairs joined by `&` (`cross`: `file=` a rule picture "
         "under `pic/`, `range=` its softness); the page waits for the fade with `wa`, not by default or "
         "with `nw`"},
        {"st_fade",
         "how the standing pictures of its own page change: `type` `scene` (in the scene fade) or "
         "`stmove` (they slide to their places); every page starts in `stmove`"},
        {"text_effect",
         "keeps `type` and `time` (ms) in the page as its text's appearance; the game's text window "
         "reveals text at the player's speed and does not read them"},
        {"text_speed",
         "keeps `time` in the page as its text speed; the game's text window keeps the player's setting"},
        {"wait",
         "waits `time` ms before the page changes; a skip key cuts it short, with `level` `text` a click or "
         "key that turns pages too; with `skip` `false` only skipping to the menu does"},
        {"m_fade",
         "this page's music: a new track fades in over `fadein` ms, the old one out over `fadeout` ms, a "
         "change of volume takes `voltime` ms"},
        {"voice_volume", "this page's voice volume `vol`"},
        {"hide", "the text window is hidden on this page"},
        {"macro",
         "runs `label` as a sub-sequence, the comma-separated values of `param` its define marks `<!arg1>` "
         "to `<!arg9>` (an empty value ends them); its pages play from the stage before this page, then "
         "this page plays from what they left"},
    };
    return table;
}

// Used both to print a name and to search for it in the descriptions. Another quoting style here
// has to be carried into the description texts too, or each parameter looked up would be reported
// as not named.
std::string Code(const std::string& text) { return "`" + text + "`"; }

// "`file`, `vol` (number, default `0`), `id` (default empty)".
std::string ParamText(const KestEffectWord& word) {
    // Builds one table cell by appending. An empty string also means that no parameter has been
    // written yet, which decides the separator and the final "none".
    std::string text;
    for (const KestEffectParam& param : word.params) {
        // A null name ends the list, and entries after it are not looked at. Without this stop
        // Code would build a string from a null pointer. The loop over the parameters in
        // PrintEffectWords stops the same way, so both see the same parameters.
        if (param.name == nullptr) break;
        if (!text.empty()) text += ", ";
        text += Code(param.name);
        // The notes keep a fixed order: number, list, then the default or the leave to omit. A
        // numeric optional parameter `vol` with the default "0" gives "`vol` (number, default
        // `0`)".
        std::vector<std::string> notes;
        if (param.flags & kKestEffectNumeric) notes.push_back("number");
        // The 3 is plain text here and not read from the engine's table, so it has to be kept in
        // step by hand.
        if (param.flags & kKestEffectList) notes.push_back("list of up to 3");
        // The default is shown only for a parameter that is not required, and the null test must
        // come before `def[0]` is read. An empty default is spelled out as "default empty", since
        // Code would give two bare backquotes.
        if (!(param.flags & kKestEffectRequired) && (param.flags & kKestEffectDefault) && param.def != nullptr) {
            notes.push_back(param.def[0] == '\0' ? "default empty" : "default " + Code(param.def));
        } else if (!(param.flags & kKestEffectRequired)) {
            // Also reached when the default flag is set but the default text is null. A required
            // parameter gets no note from either branch, so the missing "default" or "may be left
            // out" is what marks it as required in the printed table.
            notes.push_back("may be left out");
        }
        // A required parameter that is neither number nor list has no notes. It stays a bare name,
        // without empty parentheses.
        if (notes.empty()) continue;
        text += " (";
        for (size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? "" : ", ") + notes[i];
        text += ")";
    }
    // A word without named parameters still fills its column.
    return text.empty() ? "none" : text;
}

}  // namespace

// Prints the section to standard output while it checks it, and appends what it finds to `faults`
// without clearing what is there. The output is not held back on a fault, so a caller has to look
// at `faults` afterwards to know whether the printed table is complete.
void PrintEffectWords(std::vector<std::string>& faults) {
    // The whole text is a printf format string without arguments, so each literal percent sign
    // must be doubled: `%%effect%%` prints as `%effect%`. The words, parameters and values named
    // in this prose are not covered by the checks below and must be changed by hand when the
    // engine's change. It ends with the table's head, so the rows must be the next thing printed.
    std::printf(
        "### Words of effect lines\n\n"
        "The `%%effect%%` cell of a page row holds effect lines: tags `<word name=value ...>` separated by "
        "blanks, run in the order written when the page is played, before its pictures and text change "
        "(`kesttool scenario effect \"<se file=a.wav>\"` shows how a cell reads, its lines in the order they run, "
        "and what the checker says of each line). A value with "
        "blanks or `>` is written in double or single quotes, a backslash takes the next character as it "
        "is, and a name without `=value` is `true` (`<s_fade wa>`). Words and names are spelled exactly as "
        "here; a word or a parameter name not listed is ignored (`<shake tme=400>` shakes for the default "
        "time): `kesttool scenario check` names it with its row, `kesttool scenario effect` names it and ends "
        "with status 1, and the game's \"log_system.txt\" names it with its row. So are the values of the "
        "parameters that take one of a few words, compared exactly (`type` of `s_fade` and `st_fade`, `target` "
        "of `shake`, `skip` and `level` of the waits, `nw` and `wa`): another value is named too, with what the "
        "game reads instead (`skip=TRUE` is read as `false`). A parameter without a default "
        "must be given: without it the line does nothing and the checker reports it; a number starts with "
        "a sign or a digit and is read up to its first other character (`<wait time=2s>` waits 2 ms, "
        "`<shake time=1.5>` shakes for 1 ms), a move path is `x,y` points joined by `|`, and a parameter "
        "given twice in one tag keeps its last value: the check and the log name each of these with its row "
        "(`effect line wait: time \"2s\" is no whole number: the game reads 2`). A format fault in the cell "
        "(`<wait time=` left open) drops the whole cell, the complete lines before it too, and the check, "
        "the log and `kesttool scenario effect` say so with the tag and what it lacks. Times are milliseconds, volumes hundredths of a decibel (0 full, -10000 "
        "silent). A running effect (a word given an `id`) lasts until `stop` or until the script enters "
        "another label or returns from the one that started it.\n\n"
        "| word | parameters | what it does |\n| --- | --- | --- |\n");
    // The words the engine's table has, gathered in the first loop for the reverse check after it.
    std::set<std::string> seen;
    for (const KestEffectWord& word : KestEffectWords()) {
        seen.insert(word.word);
        const auto it = EffectDescriptions().find(word.word);
        // A word without a description gets a fault and no row. The iterator must not be read past
        // this point in that case, which is why the loop moves on.
        if (it == EffectDescriptions().end()) {
            faults.push_back(std::string("effect word ") + word.word + " is not described");
            continue;
        }
        const std::string does = it->second;
        for (const KestEffectParam& param : word.params) {
            if (param.name == nullptr) break;
            // The backquotes are part of what is searched for, so a longer name does not count for
            // a shorter one: `voltime` in a text does not satisfy a parameter `time`, and neither
            // does `time=`. The search proves only that the name occurs, not that what is said
            // about it is right.
            if (does.find(Code(param.name)) == std::string::npos) {
                faults.push_back(std::string("effect word ") + word.word + ": its description does not name " +
                                 Code(param.name));
            }
        }
        // Rows follow the order of the engine's table, not the alphabetical order of the
        // descriptions. A word whose description misses a parameter is still printed, with its
        // fault recorded.
        std::printf("| %s | %s | %s |\n", Code(word.word).c_str(), ParamText(word).c_str(), does.c_str());
    }
    // The other direction: descriptions left behind by a word that was removed or renamed. It has
    // to run after the loop above, because with `seen` not yet filled it would report described
    // words that the engine does have. A renamed word gives two faults, the new name as not
    // described and the old one here.
    for (const auto& [word, does] : EffectDescriptions()) {
        if (seen.count(word) == 0) faults.push_back("effect word " + word + " is described but the engine has no such word");
    }
}

}  // namespace kesttool
