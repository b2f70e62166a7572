// The configuration pages: "" opens the settings page, "volume" the volume page.
#pragma once

void AvgOpenConfigPage(const char* page);
