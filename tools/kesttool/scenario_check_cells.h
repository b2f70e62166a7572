// kesttool scenario check: what the page cells and the project tables give that the game reads
// past without using it (see scenario/sc_cell_loss.h and director/page_cell_log.h, whose rules
// the game's log follows too), as findings with their file and row.
#pragma once
#include <string>
#include <vector>

class KestScenario;

namespace kesttool {

// One line (UTF-8) "<place> <cause>" per loss:
//   - a page row's cells ("[<file>(<row>):<line>]"): a number cell that is no whole number,
//     parts past those a cell takes, an alpha outside 0 to 255, a face or place in a slot
//     without a character, one character in two slots, a volume the players hold, a page flag
//     the page does not read as written, an overlay or a postfixed event picture that does not
//     open; a cell with a define mark is the run's to judge and passed over, and so are the
//     rows of "#macro_begin" blocks;
//   - a command row ("[<file>(<row>):<line>]"): the interpreter's words'
//     (scenario/sc_word_param_loss.h: a number that is no whole number, a random limit or an
//     operand read as 0, a menu mode it does not know, a path of the tables' data that holds no
//     number) and the game's own (game/avg_word_params.h: a number that is no whole number, a
//     direction or mode the word does not know, an empty return label, a minigame song without
//     a chart row);
//   - a table's rows ("[scenario/<table>.csv(<row>)]"): rows skipped, written twice, cells read
//     as 0, a gallery scene whose picture "_cg" lacks, a minigame chart "%score%" names that
//     does not open, a costume and face a character's standing-picture file cannot compose
//     (scenario_check_stands.h).
// `warnings`, when given, gets what is kept but not shown (a face's mark, a track's table
// volume, a gallery scene's own thumbnail), in the same form.
std::vector<std::string> CellFindings(KestScenario& player, std::vector<std::string>* warnings);

}  // namespace kesttool
