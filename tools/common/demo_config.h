// The configuration pages' demo data: the window frame "parts/config/cfg_window.pgx" ("%text"
// the text area, "%zoom" the stretchable centre, "%default", "%ok" and "%cancel" the button
// anchors), the slider pictures (track, thumb and the fill with its "%sld_area"), the option
// lists' text button, the sound effect of the "se" sample and the seven sample voices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

bool KestDemoMakeConfigData(std::vector<KestDemoFile>& out, std::string& error);

// Sizes and layers, for tests.
inline constexpr int32_t kDemoCfgWindowW = 320, kDemoCfgWindowH = 160;
inline constexpr KestDemoRect kDemoCfgWindowText{10, 10, 310, 110};
inline constexpr KestDemoRect kDemoCfgWindowZoom{20, 20, 300, 100};
inline constexpr KestDemoRect kDemoCfgDefault{20, 116, 110, 152};
inline constexpr KestDemoRect kDemoCfgOk{120, 116, 210, 152};
inline constexpr KestDemoRect kDemoCfgCancel{220, 116, 310, 152};
inline constexpr int32_t kDemoCfgTrackW = 220, kDemoCfgTrackH = 24;
inline constexpr KestDemoRect kDemoCfgSliderArea{4, 0, 216, 24};
inline constexpr int32_t kDemoCfgThumbW = 12;
inline constexpr int32_t kDemoCfgTextButtonW = 48, kDemoCfgTextButtonH = 32;
// The knock's low pitch: no note of the title music lies near it, so a test hears the knock
// under the music.
inline constexpr double kDemoKnockHz = 140.0;
