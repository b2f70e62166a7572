// kesttool scenario check: the choice and jump table entries wider than the menu that shows
// them, measured by the game's own menu entry (see scenario_check_writer.h).
#pragma once
#include <string>
#include <vector>

struct KestScLintResult;

namespace kesttool {

// One line (UTF-8) "<place> <word>: the entry is <w> pixels wide ..." for each "$menu_item" and
// "$jump_item" row whose entry, as the game's menu window builds it (its font, its frame
// stretched to the text, the text cut as a play cuts it), is wider than the menu's column
// (AVG_MenuWindow::kColumnWidth): the entry runs off both edges of the screen. Needs the
// game's fonts and stage pictures (the game set up).
std::vector<std::string> EntryWidthFindings(const KestScLintResult& lint);

}  // namespace kesttool
