// The demo game's gallery data drawn by code: the gallery's background, layout and parts
// pictures, the white veil of a replay, the event pictures with their thumbnails, and the
// gallery's music tracks (each a tone of its own pitch, so that a recording tells them apart).
#pragma once
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

// Appends the gallery's pictures of the group "pic" and its music of the group "music".
bool KestDemoMakeGalleryFiles(std::vector<KestDemoFile>& out, std::string& error);

// The layout of "pic/parts/memory/memory.pgx" and the pitches of the music, for tests.
inline constexpr int kDemoGalleryList[4] = {40, 90, 680, 570};
inline constexpr int kDemoGalleryThumb[2] = {144, 108};
inline constexpr int kDemoGalleryBgm[4] = {120, 110, 560, 500};
// The content panel and the return button inside it, right of the list and below the
// slider's down button (690..714 across, down to 550).
inline constexpr KestDemoRect kDemoGalleryPanel{20, 80, 780, 594};
inline constexpr KestDemoRect kDemoGalleryReturn{718, 552, 772, 584};
// The top of a music entry's label in its 40 px face ("%text" of "thumb_bgm.pgx").
inline constexpr int kDemoGalleryBgmLabelTop = 6;
// The music entries 1 to 3 and their tones in Hz: "m01.wav", "m02.wav", "m03.wav".
inline constexpr double kDemoGalleryTones[3] = {440.0, 660.0, 880.0};
// The wide event picture's width.
inline constexpr int kDemoGalleryWide = 1600;
