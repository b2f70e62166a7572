// The logo's and the title screen's demo data: the maker's logo "parts/title/tesk.pgx", the
// title picture "title.pgx" ("%logo" 0 places the title logo, "%btn" 0 to 4 the buttons),
// "title_logo.pgx", the opening's tall "scroll.pgx", the buttons "btn.pgx" (six looks, each
// with the five captioned buttons as "%parts" 0 to 4; the disabled look plainly grey) and the
// title music with its "loop" label.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

bool KestDemoMakeTitleData(std::vector<KestDemoFile>& out, std::string& error);

// Sizes and places, for tests.
inline constexpr int32_t kDemoTitleButtonW = 180, kDemoTitleButtonH = 40;
inline constexpr KestDemoRect kDemoTitleLogoRect{200, 60, 600, 180};
// Button i's top-left corner on the title.
inline constexpr int32_t kDemoTitleButtonX = 560;
inline constexpr int32_t kDemoTitleButtonY(int32_t i) { return 300 + 52 * i; }
inline constexpr int32_t kDemoScrollW = 800, kDemoScrollH = 1131;
// Colours: the disabled look's face, the title's ground.
inline constexpr uint32_t kDemoTitleDisabled = 0xFF808080;
inline constexpr uint32_t kDemoTitleGround = 0xFF203858;
