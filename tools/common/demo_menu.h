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
// The label's line stands 5 px lower than the badge's cell: its words and the badge's digit
// share their middle row.
inline constexpr KestDemoRect kDemoMenuText{44, 15, 444, 43};
inline constexpr KestDemoRect kDemoMenuNum{12, 10, 36, 38};
// The frame's colours per cell (inside the border), and the badges' size.
// Opaque, so that nothing behind a menu reads through its entries; the disabled look is a pale
// grey, on which the labels' white edge fades (the script greys a disabled entry's words).
inline constexpr uint32_t kDemoMenuColours[5] = {0xFFC04040, 0xFF304870, 0xFFE06060, 0xFF4070C0, 0xFFB0B0B8};
inline constexpr int32_t kDemoBadgeWidth = 24;
inline constexpr int32_t kDemoBadgeHeight = 28;
