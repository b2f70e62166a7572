// The outside settings program (see settings_program.h).
#include "game/settings_program.h"

#include <string>

#include "core/report.h"
#include "game/entry.h"
#include "platform/process.h"

// Hands the fixed program name to the platform's starter; success returns first, so only a failure
// reaches the log.
bool AvgStartSettingsProgram() {
    if (kp::StartProgram(AVG_SETTINGS_PROGRAM)) return true;
    KestSystemLog().Print(std::string("settings program not started: ") + AVG_SETTINGS_PROGRAM);
    return false;
}
