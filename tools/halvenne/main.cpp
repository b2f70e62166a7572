// halvenne: the game. Runs in its game folder (the executable's folder, or KEST_GAME_DIR);
// the command line is not used.
#include <string>

#include "game/app_class.h"
#include "game/entry.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return KestGameEntry([] { return static_cast<KestApp*>(new AppClass()); }, commandLine.c_str());
}
