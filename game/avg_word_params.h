// The parameters of the game's own words that a word reads past without a word of its own: a
// number that is no whole number (read the way atoi reads it), a direction or a mode the word
// does not know (it does nothing, or decides no route), a return label left empty (the word
// does nothing), a minigame song the music table has no chart row for (the minigame ends at
// once). The words run as they always did; the game writes each cause with its row in
// "log_system.txt" and `kesttool scenario check` names the same causes as findings.
//
//   for (const std::string& why : AvgWordParamLosses("$ef_sentou", {"UP", "500"}, tables)) ...
#pragma once
#include <string>
#include <vector>

class IKCDBNode;
class IKScPlayer;

// The causes for one row of `word` (as written, compared exactly as the game's table compares)
// with its parameters; none for a word that is not the game's. `tables`, the project's table
// node, lets "$zb_start" look up its song (nullptr: not looked at).
std::vector<std::string> AvgWordParamLosses(const std::string& word, const std::vector<std::string>& params,
                                            IKCDBNode* tables);

// Names the causes of the command node's row ("sequence/command", "sequence/param") at the
// player's current row; the director's ExecCommand calls it before it runs the word.
void AvgLogWordParamLosses(IKScPlayer* player, IKCDBNode* command);
