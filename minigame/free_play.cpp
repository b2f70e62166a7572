// Stand-in of free play until the minigame is built: records the call, returns at once.
#include "minigame/free_play.h"

#include "game/stand_in_log.h"

void AvgRunFreePlay() { AvgRecordStandIn("AvgRunFreePlay"); }
