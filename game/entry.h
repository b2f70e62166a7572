// The program's entry: keeps a second copy of the game from running, has the settings
// program write "game.ini" when it is missing, runs the application between the settings
// load and save of "config.cfg" (a missing or damaged one is named once in the system log,
// and a missing one is not created at exit), and lets go of everything in a fixed order. The function
// takes the application to create, so tests can run the entry with a fake application.
//
//   int main() { return KestGameEntry([] { return static_cast<KestApp*>(new AppClass); }, ""); }
#pragma once
#include <functional>

class KestApp;

// Names used by the entry.
inline constexpr const char* AVG_INSTANCE_LOCK = "DRAVIN_APP";
inline constexpr const char* AVG_GAME_INI = "./game.ini";
inline constexpr const char* AVG_SETTINGS_PROGRAM = "./config.exe";
inline constexpr const char* AVG_CONFIG_FILE = "config.cfg";

// Runs the game; returns 1 when the game's main procedure failed before the title (its
// scripts or tables could not be loaded), else 0. `makeApp` returns a new application (its count
// at 0: the entry holds the one reference). The command line is handed to the application's
// hook and otherwise ignored.
int KestGameEntry(const std::function<KestApp*()>& makeApp, const char* commandLine);
