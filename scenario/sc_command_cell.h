// The command cell of a script row and the comma list.
//
// A command cell is a word beginning with '$', a space, then parameters separated by commas:
// `$go label`, `$menu "a, b",c\,d`. A parameter in double quotes may hold commas and spaces;
// a backslash takes the next character as it is; spaces after a comma are dropped, spaces
// before it are kept.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

class IKScPlayer;

struct KestScCommandCell {
    std::string word;                 // with its leading '$'
    std::vector<std::string> params;  // in order
    // The empty parameters a comma right after a closing quote made (their indexes in params):
    // the quote goes back to "between" and the comma ends an empty plain parameter.
    std::vector<size_t> emptyAfterQuote;
};

// Splits a command cell into its word and parameters. E_FAIL (nothing reported, the record
// untouched) when the text does not begin with '$'. On a format fault (an unterminated
// quote, a quote inside a plain parameter, a backslash at the very end) reports
// "書式エラー [<cell>]" through the player's Log (when a player is given) and answers
// KEST_SC_E_FORMAT; the record keeps the word and the parameters finished before the fault.
HRESULT KestScParseCommandCell(IKScPlayer* player, const char* text, KestScCommandCell& out);

// The parts of a text between commas: no trimming, quotes or escapes. An empty text gives one
// empty part; a text ending in a comma gives an empty last part.
std::vector<std::string> KestSplitCommas(const char* text);
