// kesttool scenario check: the findings about the pictures the game reads by their layers and
// cells (the title's, the text window's, the menus', the toolbar's, the dialogs', the backlog's,
// the save and settings screens', the gallery's and the minigame's, and the title's logo), which
// no script row names: a picture whose description lacks what the game reads, or holds cells or
// rects that cannot hold.
#pragma once
#include <string>
#include <vector>

namespace kesttool {

// findings with one line (UTF-8, "picture \"<name>\": <cause>") appended per fault, in the
// order of the game's list of them. A picture that does not load adds nothing here: the game
// folder's missing files are named elsewhere.
std::vector<std::string> PictureFindings(std::vector<std::string> findings);

}  // namespace kesttool
