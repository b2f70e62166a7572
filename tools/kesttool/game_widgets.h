// kesttool game number|listframe: the game's number sprite and list frames on a game folder
// (game_widgets.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

int RunGameNumber(const Args& args);
int RunGameListFrame(const Args& args);
// game gallery (game_gallery.cpp).
int RunGameGallery(const Args& args);

}  // namespace kesttool
