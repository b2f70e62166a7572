// The toolbar's demo pictures under "parts/toolbar/": the layout picture "toolbar.pgx" (layers
// only: "%bar" 0 at the bottom and 1 at the top, "%f_btn" 0-12, "%volume" 0, "%auto_win" 0,
// "%auto_btn" 0-1, "%his_win" 0, "%his_btn" 0-3), the bar face "bar.pgx" (cell 0 bottom, 1
// top), the button faces "buttons.pgx" (six cells of looks, "%parts" 0-18), the slider's
// thumb "pick.pgx" (six cells) and track "sld_bar.pgx", the tips "tips.pgx" ("%parts" 0-12)
// and the faces of the auto-play and history windows. Every button carries a short caption of
// what it does and every tip the longer text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

// Appends the toolbar's pictures of the group "pic" to `out`.
bool KestDemoMakeToolbarPictures(std::vector<KestDemoFile>& out, std::string& error);

// The layout (screen coordinates of a bar at the bottom; the other layers are placed on it).
inline constexpr KestDemoRect kDemoBarBottom{0, 536, 800, 600};
inline constexpr KestDemoRect kDemoBarTop{0, 0, 800, 64};
inline constexpr int32_t kDemoToolButtonSize = 40;
// Button n's rectangle: 8 + 44 n across, 548 down.
inline constexpr KestDemoRect KestDemoToolButton(int32_t n) {
    return {8 + 44 * n, 548, 8 + 44 * n + kDemoToolButtonSize, 548 + kDemoToolButtonSize};
}
inline constexpr KestDemoRect kDemoToolVolume{590, 556, 700, 580};
inline constexpr KestDemoRect kDemoAutoWin{650, 540, 800, 596};
// The history bar: right of the last button, over the volume slider, opaque.
inline constexpr KestDemoRect kDemoHisWin{580, 540, 800, 596};
inline constexpr uint32_t kDemoHisWinFace = 0xFF483048;
inline constexpr int32_t kDemoTipW = 180, kDemoTipH = 24;
// A tip's face inside its one-pixel frame.
inline constexpr uint32_t kDemoTipFace = 0xFFF8F0C0;
