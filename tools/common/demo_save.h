// The save and load screen's demo pictures under "parts/save/": the screen "save.pgx" (800 x
// 600) with its layers, the titles, the preview frame, the buttons (close, pages, scroll),
// the slider's track and thumb, and the slot faces "data.pgx" (a used slot, with its number,
// thumbnail and text layers) and "data_non.pgx" (an empty slot). The titles and buttons carry
// their words: pages 1 to 5, "履歴" (history saves) and "オート" (automatic saves).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

// Also the first scene's event picture "cg/ev001.pgx" and its thumbnail "cg/ev001_s.pgx".
// Appends the save screen's pictures of the group "pic" to `out`.
bool KestDemoMakeSavePictures(std::vector<KestDemoFile>& out, std::string& error);

// The layout, for tests and scripts (screen coordinates unless said otherwise).
inline constexpr KestDemoRect kDemoSaveTitle{20, 14, 220, 54};
inline constexpr KestDemoRect kDemoSaveClose{700, 18, 780, 50};
inline constexpr int32_t kDemoSavePageX = 20, kDemoSavePageY = 66, kDemoSavePageW = 64, kDemoSavePageH = 30,
                         kDemoSavePageStep = 70;
inline constexpr KestDemoRect kDemoSaveList{20, 110, 520, 580};
inline constexpr int32_t kDemoSaveCellW = 250, kDemoSaveCellH = 94;  // "%grid"
inline constexpr KestDemoRect kDemoSaveScroll{526, 140, 546, 550};
inline constexpr KestDemoRect kDemoSaveUp{526, 110, 546, 136};
inline constexpr KestDemoRect kDemoSaveDown{526, 554, 546, 580};
inline constexpr KestDemoRect kDemoSaveInfo{556, 110, 790, 580};
inline constexpr KestDemoRect kDemoSaveInfoNum{566, 118, 600, 136};
inline constexpr KestDemoRect kDemoSaveInfoThumb{609, 142, 737, 238};
inline constexpr KestDemoRect kDemoSaveInfoTitle{562, 246, 784, 280};
inline constexpr KestDemoRect kDemoSaveInfoText{562, 284, 784, 572};
// The slot face (item coordinates): 4 cells of 242 x 91.
inline constexpr int32_t kDemoSaveItemW = 242, kDemoSaveItemH = 91;
inline constexpr KestDemoRect kDemoSaveItemNum{4, 3, 24, 15};
// The thumbnail (4:3) with its 1 px border stands clear of the face's 2 px frame (rows 89 and
// 90): five rows of the face show between them.
inline constexpr KestDemoRect kDemoSaveItemThumb{6, 17, 94, 83};
inline constexpr KestDemoRect kDemoSaveItemDate{104, 4, 240, 26};
inline constexpr KestDemoRect kDemoSaveItemTitle{104, 34, 240, 88};
// Colours of a used and an empty slot's normal face.
inline constexpr uint32_t kDemoSaveFaceColour = 0xFF304870, kDemoSaveEmptyColour = 0xFF383840;
// The event thumbnails' size (a save's thumbnail size), and the colour of the fountain's pool
// in "cg/ev001.pgx": flat over the picture's middle (360..440 across, 262..318 down), so the
// thumbnail, the picture made small, shows it exactly there too.
inline constexpr int32_t kDemoEventThumbW = 128, kDemoEventThumbH = 96;
inline constexpr uint32_t kDemoEventThumbColour = 0xFF4C6E8E;
// The first scene's event picture (800 x 600): the fountain at dusk, two figures by its pool.
class KestDemoPicture;
KestDemoPicture KestDemoEventPicture();
