// The game's stand-ins for pieces not built yet (see avg_stand_ins.h).
#include "game/avg_stand_ins.h"

#include <string>

#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/report.h"
#include "game/screen_fade.h"
#include "game/stand_in_log.h"

namespace {

KEST_SC_SEQ_RESULT Continue(const char* handler, const char* param) {
    AvgRecordStandIn(std::string(handler) + " " + (param != nullptr ? param : ""));
    return KEST_SC_SEQ_CONTINUE;
}

}  // namespace

KEST_SC_SEQ_RESULT AvgHandleRequestSave(const char*, const char* p, IKScPlayer*) { return Continue("AvgHandleRequestSave", p); }
KEST_SC_SEQ_RESULT AvgHandleRequestLoad(const char*, const char* p, IKScPlayer*) { return Continue("AvgHandleRequestLoad", p); }
KEST_SC_SEQ_RESULT AvgHandleRequestConfig(const char*, const char* p, IKScPlayer*) {
    return Continue("AvgHandleRequestConfig", p);
}
KEST_SC_SEQ_RESULT AvgHandleRequestVolume(const char*, const char* p, IKScPlayer*) {
    return Continue("AvgHandleRequestVolume", p);
}
KEST_SC_SEQ_RESULT AvgHandleRequestReturn(const char*, const char* p, IKScPlayer*) {
    return Continue("AvgHandleRequestReturn", p);
}
KEST_SC_SEQ_RESULT AvgHandleRequestRCsys(const char*, const char* p, IKScPlayer*) { return Continue("AvgHandleRequestRCsys", p); }
KEST_SC_SEQ_RESULT AvgHandleRequestQuickSave(const char*, const char* p, IKScPlayer*) {
    return Continue("AvgHandleRequestQuickSave", p);
}
KEST_SC_SEQ_RESULT AvgHandleRequestQuickLoad(const char*, const char* p, IKScPlayer*) {
    return Continue("AvgHandleRequestQuickLoad", p);
}

void AvgOpenSystemMenuAtBar() { AvgRecordStandIn("AvgOpenSystemMenuAtBar"); }

AvgToolBar::AvgToolBar() { AvgRecordStandIn("AvgToolBar"); }

void AvgRunFinSequence() {
    AvgRecordStandIn("AvgRunFinSequence");
    AvgFreezeScreen();
}
