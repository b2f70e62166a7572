// Free play of the rhythm minigame: the song select, runs of the chosen songs, the ranking.
#pragma once

void AvgRunFreePlay();
