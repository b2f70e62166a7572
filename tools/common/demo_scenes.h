// The demo game's data for the game's scripted scenes and screen commands: the tutorial pages,
// the white stage picture, the lullaby scene's layers and particles with its song, the battle
// pan's wide picture and its two end backgrounds, the two long event pictures with their
// background, and the title character's two built-in voice lines. The long pictures are sized
// from the scenes' timetables, so that no move ever uncovers the screen; each tutorial cell and
// each background has its own colour at the screen's centre, so one probe pixel tells them apart.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// Appends the pictures (group "pic"), the song (group "music") and the voices (group "voice").
bool KestDemoMakeSceneFiles(std::vector<KestDemoFile>& out, std::string& error);

// The colour (0xAARRGGBB) of tutorial cell i of "parts/tutorial/nomal.pgx" (0..8) and of
// "combo.pgx" (9..12), and of the closing page "end.pgx".
uint32_t KestDemoTutorialColour(int32_t cell);
inline constexpr uint32_t kDemoTutorialEndColour = 0xFF406080;
// The tutorial pages' gates (left/top, 48 x 48 like the game's, lane 0 to 5): every page but
// the cut-in's (combo page 3) shows them.
inline constexpr int32_t kDemoTutorialGateY = 350;
inline constexpr int32_t KestDemoTutorialGateX(int32_t lane) { return 52 + 80 * lane; }
// The two end backgrounds of the battle pan (rows 5061 and 5064 of the background table).
inline constexpr uint32_t kDemoBattleBg5061 = 0xFF705030;
inline constexpr uint32_t kDemoBattleBg5064 = 0xFF307050;
// Sizes of the long pictures and of the song.
inline constexpr int32_t kDemoFairyLongW = 2080, kDemoFairyLongH = 2730;
inline constexpr int32_t kDemoChargeLongW = 3810, kDemoChargeLongH = 1060;
inline constexpr int32_t kDemoChargeBgW = 2400;
inline constexpr int32_t kDemoLullabyMs = 106000;
