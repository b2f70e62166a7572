// The command words the interpreter knows, as plain records for the tools: the word (lower
// case, as the table of words holds it), its parameter counts and the default of its optional
// parameters. The interpreter's own table (sc_interpreter.cpp) is the one source, so a list
// printed from here cannot drift from what the interpreter runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KestScWordInfo {
    std::string word;
    int32_t min = 0;
    int32_t max = 0;
    std::string fallback;  // the default of every optional parameter ("" for none)
};

// A written command word as the table holds it: ASCII letters in lower case (the interpreter
// takes its words without regard to case).
std::string KestScLowerWord(const std::string& word);

// Every word of the interpreter's table, in table order.
std::vector<KestScWordInfo> KestScInterpreterWords();
// The words a choice menu block reads besides its item and end words (they are never run as
// rows of their own, and the check's scan of the block reports them).
std::vector<std::string> KestScMenuBlockWords();

// The entries one choice menu holds, and the $jump_item rows one jump table holds (its fixed
// first entry comes on top). A menu is read from the rows of a script,
// and every entry becomes a button of the menu window: tens of thousands of rows would make a
// window that costs seconds to open and memory without limit. Far above what a screen shows
// (ten rows), the rows past the bound are left out, reported once per menu.
inline constexpr int32_t KEST_SC_MENU_ENTRY_LIMIT = 1000;

// The text of one choice or jump table entry, which the menu window draws on one line as
// markup (ruby and colour marks): bounded by what it shows, KEST_SC_MENU_ENTRY_SHOWN bytes of
// the characters drawn on the line (128 full-width characters: a ruby's reading and a mark's
// brackets not counted), and by KEST_SC_MENU_ENTRY_BYTES bytes as written, which leave room for
// the marks of a full line. Past either it is cut before the first character or mark that does
// not fit, and the cut is reported with its row; the check names it with the same bound.
inline constexpr size_t KEST_SC_MENU_ENTRY_SHOWN = 256;
inline constexpr size_t KEST_SC_MENU_ENTRY_BYTES = 1024;
// Cuts an entry's text to that bound, before the first character or mark that does not fit;
// true when something was cut. The play and the check cut with it alike.
bool KestScCutMenuEntry(std::string& text);
