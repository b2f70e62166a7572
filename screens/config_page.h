// The configuration pages, as the game's shell opens them: "" opens the settings page, any
// other name (the callers pass "volume") the volume page. Runs the page until the player
// closes it; 0.
#pragma once
#include <cstdint>

int32_t AvgOpenConfigPage(const char* page);
