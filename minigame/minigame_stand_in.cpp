// Stand-in of the minigame run (see minigame.h): records its call and returns at once.
#include <string>

#include "game/stand_in_log.h"
#include "minigame/minigame.h"

void AvgRunMinigame(int mode, int song, int background, bool hard, bool option, int reserved) {
    AvgRecordStandIn("AvgRunMinigame " + std::to_string(mode) + " " + std::to_string(song) + " " +
                     std::to_string(background) + " " + (hard ? "1" : "0") + " " + (option ? "1" : "0") + " " +
                     std::to_string(reserved));
}
