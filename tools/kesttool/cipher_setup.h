// What the data subcommands need before they touch archives or sealed files: the cipher
// module loaded into the interface manager, and the built-in keys read from config.cfg.
#pragma once
#include <string>

namespace kesttool {

// Finds the game folder (KEST_GAME_DIR, else the first of the built game folders beside
// kesttool that holds module/secure.dll, KestBuiltGameFolders in tool_modules.h), reads its config.cfg for the
// built-in keys and, with `cipher`, loads the cipher module. False with a message when the
// module is needed and cannot be loaded, or when config.cfg holds a malformed key.
bool PrepareDataKeys(std::string& error, bool cipher = true);

// Host file helpers for the data subcommands (UTF-8 host paths named on the command line).
std::string HostToCp932(const std::string& utf8, bool& ok);

}  // namespace kesttool
