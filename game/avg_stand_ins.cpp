// The game's stand-ins for pieces not built yet (see avg_stand_ins.h).
#include "game/avg_stand_ins.h"

#include <string>

#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/report.h"
#include "game/screen_fade.h"
#include "game/stand_in_log.h"

void AvgRunFinSequence() {
    AvgRecordStandIn("AvgRunFinSequence");
    AvgFreezeScreen();
}
