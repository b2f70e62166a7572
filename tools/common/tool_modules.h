// The game's modules for a tool run on a game folder. The game loads "loader.dll" and
// "secure.dll" from its module folder inside the game folder; a folder that a script writer
// made with `kesttool demo` or by hand may have none. A tool then uses the modules built
// beside the running program (the build puts the program in build/bin/ and the modules in
// build/game/module/; a packaged tool may keep them in module/ beside it), and says so in one
// line on standard error. The game itself never does this.
//
//   std::string error;
//   if (!KestFindToolModules(app, error)) return Fail(error);   // before app->Init()
#pragma once
#include <string>
#include <vector>

class KestApp;

// The module files every game folder needs, in the order the application loads them, and the
// module folder of a game folder that names none.
inline constexpr char kKestLoaderModule[] = "loader.dll";
inline constexpr char kKestSecureModule[] = "secure.dll";
inline constexpr const char* kKestModuleFiles[] = {kKestLoaderModule, kKestSecureModule};
inline constexpr char kKestModuleFolder[] = "module/";

// The host folders beside the running program that may be a built game folder, in the order
// they are looked at: the build's (build/game beside build/bin) and the program's own (a
// packaged tool). Empty when the program's folder cannot be found.
std::vector<std::string> KestBuiltGameFolders();

// The host folder of the modules built beside the running program (the module folder of the
// first of KestBuiltGameFolders with both files; "" when there is none).
std::string KestBuiltModuleFolder();

// Leaves the application's module folder as it is when both modules are in it; else points it
// at the built modules (allowed through kp::SetToolModuleFolder) and prints
// "kesttool: <folder>: no <module folder><file>; using the modules built beside kesttool in <path>".
// False, with the message "<folder>: no <module folder><file> (copy <path> into the game folder
// as <module folder>)", when neither place has them.
bool KestFindToolModules(KestApp* app, std::string& error);
