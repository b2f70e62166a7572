// halvenne: the game. Runs in its game folder (the executable's folder, or KEST_GAME_DIR);
// the command line is not used.
#include <string>

#include "game/app_class.h"
#include "game/entry.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    // A save cut by the file-size limit fails like one on a full disk (the save-failure
    // message, the old file kept) instead of the signal ending the game without a word.
    kp::IgnoreFileSizeSignal();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return KestGameEntry([] { return static_cast<KestApp*>(new AppClass()); }, commandLine.c_str());
}
