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

class KestApp;

// The module files every game folder needs, in the order the application loads them.
inline constexpr const char* kKestModuleFiles[] = {"loader.dll", "secure.dll"};

// The host folder of the modules built beside the running program ("" when there is none
// with both files).
std::string KestBuiltModuleFolder();

// Leaves the application's module folder as it is when both modules are in it; else points it
// at the built modules (allowed through kp::SetToolModuleFolder) and prints
// "kesttool: <folder>: no <module folder><file>; using the modules built beside kesttool in <path>".
// False, with the message "<folder>: no <module folder><file> (copy <path> into the game folder
// as <module folder>)", when neither place has them.
bool KestFindToolModules(KestApp* app, std::string& error);
