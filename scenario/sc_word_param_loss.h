// The interpreter's words' parameters that a word reads otherwise than written, without a word
// of its own: a number that is no whole number (read the way atoi reads it), a "$frand" limit
// that is no number (a variable is not read there), an arithmetic operand that is neither a
// number nor a declared variable (read as 0), a menu mode that is neither "mem_only" nor "mem_no" (a plain menu), a database
// path that holds no number (the word does nothing), a menu or jump item's id that is no whole
// number (the entry takes the id read), and a "$stand" character or cloth the
// stand table lacks (the cloth dresses nobody, or the picture shows nobody). The words run as
// they always did; the player writes each cause with its row in "log_system.txt" and
// `kesttool scenario check` names the same causes as findings.
#pragma once
#include <string>
#include <vector>

class IKCDBNode;
class KestScenario;

// The causes for one row of `lowered` (the word in small letters) with its parameters as
// written; the database words' paths are KestScCdbPathLoss's. `undeclaredOperands` false leaves
// out the arithmetic operand that is no declared variable and does not start like a number: the
// check's lint names every undeclared read already (so the check asks without it, and the
// game's log with it). An operand that starts like a number ("5x") is named either way.
std::vector<std::string> KestScWordParamLosses(KestScenario& player, const std::string& lowered,
                                               const std::vector<std::string>& params,
                                               bool undeclaredOperands = true);

// The cause when a database word's path holds no number in `node` (the play's, the global or
// the tables' data), else empty: "$fcdb_get_*" keeps the variable, "$fcdb_set_*" writes nothing.
std::string KestScCdbPathLoss(const std::string& lowered, const std::string& path, IKCDBNode* node);
