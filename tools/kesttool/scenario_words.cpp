// kesttool scenario words: every command word a script may use, as Markdown tables for the
// script reference (SCRIPTING.md holds this output between its marker comments).
//
// The words come from the code: the interpreter's table of words (with its parameter counts
// and defaults), the words its choice menu block reads, the game director's table, and last the
// words of a page's effect lines (scenario_effect_words.cpp). What a word does and what its
// parameters are called is this file's own table; a word of the code that it does not describe,
// or a description of a word the code no longer has, makes the command fail (status 1) after
// its output, so the reference cannot fall behind the code.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/avg_director.h"
#include "scenario/sc_word_list.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/scenario_words.h"

namespace kesttool {

namespace {

// One word's entry in the reference. Entries are written as brace lists in field order, so a word
// with nothing to say about the trace leaves out the third value and keeps the null default. The
// pointers refer to string literals, which live as long as the program, so nothing here owns or
// frees text.
struct Description {
    // The number of names counts as well as their wording: RunScenarioWords compares it with the
    // count the code gives for the interpreter's and the game's words, and a difference is a
    // fault. Empty for a word without parameters.
    std::vector<const char*> params;  // the parameters' names in order
    // Goes unchanged into a Markdown table cell, so a vertical bar in it has to be escaped or it
    // would start a new column; `$cmp` writes its "or" operator that way.
    const char* does;
    // For a game word: what a trace, which does not run it, shows wrong after it (null: nothing
    // the script reads).
    const char* untraced = nullptr;
};

// The interpreter's words, by their lower-case spelling (a script may write capitals).
const std::map<std::string, Description>& EngineDescriptions() {
    // Built on the first call and kept. The map's sorted order does not show in the printed table,
    // which follows KestScInterpreterWords; it only orders the faults about descriptions without a
    // word. `$macro` shows how names are counted: two labels and nine arguments make 11, which
    // must equal the word's max.
    static const std::map<std::string, Description> table = {
        {"$go", {{"label"}, "jumps to the label (a small label `*x` of the current label first)"}},
        {"$gosub", {{"label", "return label"}, "runs the label as a sub-sequence; `$return` goes on at the return label"}},
        {"$return", {{}, "ends a sub-sequence: back to the return label of the `$gosub`"}},
        {"$event_return", {{}, "returns from a scene replayed from the gallery; passed over in a play"}},
        {"$exit", {{"code"}, "ends the run (a chapter's end: the game goes on by the code, e.g. `true`)"}},
        {"$macro",
         {{"label", "return label", "arg1", "arg2", "arg3", "arg4", "arg5", "arg6", "arg7", "arg8", "arg9"},
          "sets the define marks `arg1` to `arg9` and runs the label as a sub-sequence"}},
        {"$cmp", {{"a", "operator", "b"},
                  "sets the comparison flag: `a` and `b` are numbers or variables, the operator one of "
                  "`==` `!=` `<` `<=` `>` `>=`, `\\|\\|` (either not 0), `&&` (both not 0)"}},
        {"$and_cmp", {{"a", "operator", "b"}, "as `$cmp`, and-ed with the flag"}},
        {"$or_cmp", {{"a", "operator", "b"}, "as `$cmp`, or-ed with the flag"}},
        {"$true", {{}, "when the flag is clear, skips the rest of the script line up to a `$false` row"}},
        {"$false", {{}, "when the flag is set, skips the rest of the script line up to a `$true` row"}},
        {"$true_begin",
         {{}, "the rows up to `$true_end` (of the same script line) run only when the flag is set; blocks nest"}},
        {"$true_end", {{}, "ends a `$true_begin` block"}},
        {"$false_begin", {{}, "the rows up to `$false_end` run only when the flag is clear"}},
        {"$false_end", {{}, "ends a `$false_begin` block"}},
        {"$fset", {{"variable", "value"}, "sets the variable to a number or another variable's value"}},
        {"$frand", {{"variable", "limit"}, "sets the variable to a random number from 0 to limit - 1 (limit: a number)"}},
        {"$fadd", {{"variable", "operand"}, "adds to the variable"}},
        {"$fsub", {{"variable", "operand"}, "subtracts from the variable"}},
        {"$fmul", {{"variable", "operand"}, "multiplies the variable"}},
        {"$fdiv", {{"variable", "operand"}, "divides the variable"}},
        {"$fmod", {{"variable", "operand"}, "the remainder of the variable divided by the operand"}},
        {"$fcdb_get_local", {{"variable", "path"}, "reads a number of the play's own data into the variable"}},
        {"$fcdb_get_global", {{"variable", "path"}, "reads a number of the global data (kept across plays)"}},
        {"$fcdb_get_table", {{"variable", "path"}, "reads a number of the tables' data"}},
        {"$fcdb_set_local", {{"path", "value"}, "writes an existing number of the play's own data"}},
        {"$fcdb_set_global", {{"path", "value"}, "writes an existing number of the global data"}},
        {"$fcdb_set_table", {{"path", "value"}, "writes an existing number of the tables' data"}},
        {"$request_enable", {{}, "the player's requests (menu, save, load, ...) are taken again"}},
        {"$request_disable", {{}, "the player's requests wait until `$request_enable`"}},
        {"$request", {{"name", "param"}, "posts a named request (e.g. `system`, `save`, `load`, `config`)"}},
        {"$request_proc", {{}, "handles the posted requests now (a save made there stands at this row)"}},
        {"$stand", {{"character", "cloth"}, "dresses the character's standing picture in the cloth from now on"}},
        {"$stand_reset", {{}, "every character back in the cloth of the stand table"}},
        {"$menu_begin",
         {{"title", "mode"},
          "a choice menu of the `$menu_item` rows up to `$menu_end` (all `↓` rows of one script line); "
          "mode `mem_only` or `mem_no` ties it to the gallery's scene replay"}},
        {"$menu_item",
         {{"id", "text", "label", "condition"},
          "an entry of the menu: its id, its text, the label it jumps to, and a number or variable that "
          "must not be 0 for the entry to be offered"}},
        {"$menu_end", {{}, "ends a menu block"}},
        {"$jump_begin", {{}, "a debug jump table of `$jump_item` rows up to `$jump_end` (shown in the debug mode only)"}},
        {"$jump_item", {{"id", "text", "label"}, "an entry of the jump table"}},
        {"$jump_end", {{}, "ends a jump table"}},
    };
    // Each call returns the same object, so an iterator from one call's find may be compared with
    // end() of another call, as the callers do.
    return table;
}

const std::map<std::string, Description>& MenuBlockDescriptions() {
    // Kept apart from the interpreter's table because each list of words is looked up in its own
    // table only: moved there, `$menu_disable` would be reported as not described.
    static const std::map<std::string, Description> table = {
        {"$menu_disable", {{"id"}, "shows the entry with that id but does not let it be chosen"}},
    };
    return table;
}

// The game director's words, spelled exactly (the game compares them case-sensitively).
const std::map<std::string, Description>& GameDescriptions() {
    // The lookup is by exact key, so the capitals in `$st_L_begin` or `$lg_DetermineRoute` matter.
    // This table serves two readers: the printed reference and GameWordTraceNote, which alone uses
    // the third value. That value has to read on after ", so ".
    static const std::map<std::string, Description> table = {
        {"$z3_logic_main", {{}, "does nothing (kept for old scripts)"}},
        {"$otherview_begin", {{"person"}, "the text window shows the other viewpoint's frame for that person"}},
        {"$otherview_end", {{}, "back to the usual text window frame"}},
        {"$name_entry",
         {{}, "asks the protagonist's name (the name marks `＜湊＠名＞` show it)", "the name it asks for is not set"}},
        {"$st_L_begin", {{"ms"}, "the standing pictures zoom in over ms milliseconds"}},
        {"$st_L_end", {{"ms"}, "the standing pictures zoom back out over ms milliseconds"}},
        {"$set_title", {{"title"}, "the chapter title shown in saves"}},
        {"$staffroll", {{}, "the staff roll"}},
        {"$zb_start",
         {{"background", "song"}, "the rhythm minigame on that background with that song",
          "the minigame's result is not the game's"}},
        {"$tutorial_n", {{}, "the minigame's nine tutorial pages"}},
        {"$tutorial_c", {{}, "the minigame's four short tutorial pages"}},
        {"$tutorial_end", {{}, "the tutorial's closing page"}},
        {"$ef_fairylance", {{}, "the fairy lance scene"}},
        {"$ef_lancecharge", {{"voice", "n"}, "the lance charge scene with a voice (empty: the built-in one)"}},
        {"$ef_dravin_song", {{}, "the lullaby scene"}},
        {"$ef_sentou", {{"direction", "ms"}, "pans the battle picture `LR` or `RL` over ms milliseconds"}},
        {"$lg_DetermineRoute",
         {{"mode"}, "`max` or `route`: sets `%route` from the five point variables", "a route it decides is not the game's"}},
        {"$on_route_gosub",
         {{"label1", "label2", "label3", "label4", "label5", "return label"},
          "runs the label of route `%route` (1 to 5) as a sub-sequence, else jumps to the return label",
          "a route it decides is not the game's"}},
    };
    return table;
}

// Sets the text as Markdown inline code, so that characters such as `_` and `*` in words and
// labels print as they are.
std::string Code(const std::string& text) { return "`" + text + "`"; }

}  // namespace

// Gives the note for a word of the game director, or an empty string for any other word.
// `$staffroll` gets the plain note; `$zb_start` also gets ", so the minigame's result is not the
// game's" before the closing hint.
std::string GameWordTraceNote(const std::string& word) {
    const std::vector<std::string> words = AvgDirector::CommandWords();
    // The director's own list decides, not the descriptions, so a game word that nobody has
    // described yet still gets its note. The comparison is exact, capitals included.
    if (std::find(words.begin(), words.end(), word) == words.end()) return std::string();
    std::string note = "note: " + word + " is the game's own word; the trace does not run it";
    const auto it = GameDescriptions().find(word);
    // An undescribed word and a null `untraced` both just leave the clause out. The std::string is
    // needed because two C strings cannot be joined with +.
    if (it != GameDescriptions().end() && it->second.untraced != nullptr) note += std::string(", so ") + it->second.untraced;
    return note + " (scenario play --game runs it)";
}

namespace {

// "`a`, `b`, [`c`]" with the optional ones (past `min`) in brackets, and their default.
std::string ParamText(const Description& d, int32_t min, const std::string& fallback) {
    std::string text;
    for (size_t i = 0; i < d.params.size(); ++i) {
        if (!text.empty()) text += ", ";
        // The first `min` parameters are required and the rest optional. With the names a and b
        // and a min of 1, index 0 prints plain and index 1 in brackets.
        const bool optional = static_cast<int32_t>(i) >= min;
        text += optional ? "[" + Code(d.params[i]) + "]" : Code(d.params[i]);
    }
    // The default is written once, after the whole list, however many parameters are optional. It
    // is left out when all of them are required, even if a fallback was passed.
    if (!fallback.empty() && static_cast<int32_t>(d.params.size()) > min) text += " (default " + Code(fallback) + ")";
    return text.empty() ? "none" : text;
}

void PrintTableHead(const char* heading, const char* note) {
    // The blank lines set the heading, the note and the table apart for Markdown. The three
    // columns here must match the three cells of the rows printed in RunScenarioWords.
    std::printf("### %s\n\n%s\n\n| word | parameters | what it does |\n| --- | --- | --- |\n", heading, note);
}

}  // namespace

// Prints the tables and checks them against the code in both directions: each listed word needs a
// description, and each description needs a listed word. Faults are collected rather than returned
// at once, so one run prints the whole output and names them all.
int RunScenarioWords(const Args& args) {
    if (args.size() != 1) return UsageError("scenario");
    std::vector<std::string> faults;
    // The words met in the code's lists, gathered across the three tables for the check of
    // leftover descriptions near the end.
    std::set<std::string> seen;

    PrintTableHead("Words of the interpreter",
                   "Capitals and small letters are the same to the interpreter. Optional parameters are in "
                   "brackets; a row that gives a word more parameters than it takes is an error, which the "
                   "checker reports.");
    for (const KestScWordInfo& word : KestScInterpreterWords()) {
        // Recorded before the lookup, so the word counts as present in the code whatever the
        // lookup finds.
        seen.insert(word.word);
        auto it = EngineDescriptions().find(word.word);
        if (it == EngineDescriptions().end()) {
            faults.push_back(word.word + " is not described");
            // Without a description there is nothing to put in the cells, so the word gets a fault
            // and no row.
            continue;
        }
        // Compared with the most parameters the word takes, optional ones included. A word with a
        // max of 2 and three names gives "takes 2 parameters, not 3". Its row is still printed.
        if (static_cast<int32_t>(it->second.params.size()) != word.max) {
            faults.push_back(word.word + " takes " + std::to_string(word.max) + " parameters, not " +
                             std::to_string(it->second.params.size()));
        }
        // The strings behind the c_str() calls are temporaries that last until the end of this
        // statement, which is long enough for printf.
        std::printf("| %s | %s | %s |\n", Code(word.word).c_str(), ParamText(it->second, word.min, word.fallback).c_str(),
                    it->second.does);
    }
    std::printf("\n");
    // One row per word of a table whose words take every described parameter.
    auto printRows = [&](const auto& words, const auto& descriptions) {
        for (const std::string& word : words) {
            seen.insert(word);
            auto it = descriptions.find(word);
            if (it == descriptions.end()) {
                faults.push_back(word + " is not described");
                continue;
            }
            // Passing the number of names as the minimum leaves no parameter optional, so these
            // rows show no brackets and no default.
            std::printf("| %s | %s | %s |\n", Code(word).c_str(),
                        ParamText(it->second, static_cast<int32_t>(it->second.params.size()), "").c_str(),
                        it->second.does);
        }
    };
    PrintTableHead("Words of a menu block", "Rows between `$menu_begin` and `$menu_end` that the menu reads.");
    printRows(KestScMenuBlockWords(), MenuBlockDescriptions());
    // The blank line ends the table, so that the next heading is not taken as part of it.
    std::printf("\n");
    PrintTableHead("Words of the game",
                   "The game's own words, spelled exactly as here. The script checker does not know them and "
                   "reports them as unknown; `kesttool scenario check` counts those findings apart. Each reads "
                   "the parameters listed and drops any past them (`$set_title Chapter 2, The Festival` keeps "
                   "\"Chapter 2\"): the check names such a row among its other findings and the game's log "
                   "names it with its row; a comma meant as text goes inside double quotes.");
    printRows(AvgDirector::CommandWords(), GameDescriptions());
    // printRows does not compare parameter counts, so the game's words are gone through again here
    // against the number the director reads.
    for (const std::string& word : AvgDirector::CommandWords()) {
        const auto it = GameDescriptions().find(word);
        const int32_t reads = AvgDirector::CommandParamCount(word);
        // A word without a description already has its fault from printRows; skipping it here
        // keeps it to one.
        if (it != GameDescriptions().end() && static_cast<int32_t>(it->second.params.size()) != reads) {
            faults.push_back(word + " reads " + std::to_string(reads) + " parameters, not " +
                             std::to_string(it->second.params.size()));
        }
    }
    std::printf("\n");
    // Gets the fault list before it is reported below, so a fault added there counts towards the
    // status too. `seen` is not passed: the check that follows covers the three tables of this
    // file only.
    PrintEffectWords(faults);
    // The reverse check. It has to come after all three lists have filled `seen`; any earlier,
    // descriptions of words not yet gone through would be reported as leftovers. The loop takes
    // pointers because a braced list cannot hold references.
    for (const auto* table : {&EngineDescriptions(), &MenuBlockDescriptions(), &GameDescriptions()}) {
        for (const auto& [word, description] : *table) {
            if (seen.count(word) == 0) faults.push_back(word + " is described but no table has it");
        }
    }
    // Comes before the fault lines, so that the tables go out ahead of them.
    FlushPrinted();
    int status = 0;
    // Each fault gets its own line, and the status is what the last Fail returned. With no faults
    // the loop does not run and the status stays 0.
    for (const std::string& fault : faults) status = Fail("scenario words: " + fault);
    return status;
}

}  // namespace kesttool
