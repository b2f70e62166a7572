// The choice menu's demo pictures: the entry frame "parts/frame/win_menu_base.pgx" (five
// cells: pressed, normal, pressed with focus, focused, disabled; layers "%zoom", "%text",
// "%num") and the number badges "parts/frame/win_menu_no.pgx" (five cells of the same looks,
// "%parts" n holding badge n, 0 to 9). Every cell has its own colour so that a probe pixel
// tells the looks apart in a frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

// Appends both pictures of the group "pic" to `out`.
bool KestDemoMakeMenuPictures(std::vector<KestDemoFile>& out, std::string& error);

// One cell of the entry frame, and its layers (cell coordinates).
inline constexpr int32_t kDemoMenuCellWidth = 460;
inline constexpr int32_t kDemoMenuCellHeight = 48;
inline constexpr KestDemoRect kDemoMenuZoom{12, 8, 448, 40};
inline constexpr KestDemoRect kDemoMenuText{44, 10, 444, 38};
inline constexpr KestDemoRect kDemoMenuNum{12, 10, 36, 38};
// The frame's colours per cell (inside the border), and the badges' size.
inline constexpr uint32_t kDemoMenuColours[5] = {0xE0C04040, 0xE0304870, 0xE0E06060, 0xE04070C0, 0xE0606060};
inline constexpr int32_t kDemoBadgeWidth = 24;
inline constexpr int32_t kDemoBadgeHeight = 28;
