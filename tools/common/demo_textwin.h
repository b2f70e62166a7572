// The text window's pictures of the demo game: the layout picture "textframe.pgx", the
// window and plate pictures (cell 0 normal, cell 1 viewpoint), the wait cursor's three cells,
// and the glyph pictures under "parts/gaiji/", each the size of its font and drawn as the mark
// it stands for. The window's pictures each have their own colour so that a probe pixel tells
// them apart in a frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// Appends "parts/frame/*.pgx" and "parts/gaiji/*.pgx" of the group "pic" to `out`.
bool KestDemoMakeTextWindowPictures(std::vector<KestDemoFile>& out, std::string& error);

// The layout of "textframe.pgx" (left, top, right, bottom), for tests.
struct KestDemoRect {
    int32_t left, top, right, bottom;
};
inline constexpr KestDemoRect kDemoTextWinPos{20, 440, 780, 592};
inline constexpr KestDemoRect kDemoNameWinPos{30, 396, 230, 436};
// The name's 20 px line sits in the middle of the plate's inner rows (397 to 434).
inline constexpr KestDemoRect kDemoNameRect{44, 405, 224, 434};
inline constexpr KestDemoRect kDemoTextRect{44, 446, 756, 584};
// The colours of the pictures' cells: window, plate (normal, viewpoint) and cursor cells.
inline constexpr uint32_t kDemoTextWinColours[2] = {0xC0183048, 0xC0402818};
inline constexpr uint32_t kDemoNameWinColours[2] = {0xE0305878, 0xE0785830};
inline constexpr uint32_t kDemoWaitCursorColours[3] = {0xFFF0F060, 0xFFF0A060, 0xFFF06060};
inline constexpr int32_t kDemoWaitCursorSize = 16;

// One glyph picture: its name under "parts/gaiji/" and its size (the mark it shows is drawn
// by KestDemoMarkPicture, demo_marks.h).
struct KestDemoGlyphPicture {
    const char* name;
    int32_t size;
};
inline constexpr KestDemoGlyphPicture kDemoGlyphPictures[] = {
    {"heart12.pgx", 12}, {"heart16.pgx", 16}, {"heart20.pgx", 20}, {"heart24.pgx", 24}, {"dot.pgx", 10},
    {"odoroki.pgx", 24}, {"ikari.pgx", 24},   {"ase.pgx", 24},     {"naki.pgx", 24},    {"tere.pgx", 24},
    {"warai.pgx", 24},   {"utsumuki.pgx", 24}, {"dash.pgx", 24},
};
