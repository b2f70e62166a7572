// The outside settings program "./config.exe", as the title's and the system menu's
// "ミニゲーム設定" start it: from the game folder only, without a shell, not waited for.
#pragma once

// True when it started; false (with one line in "log_system.txt") when it is missing or
// was refused.
bool AvgStartSettingsProgram();
