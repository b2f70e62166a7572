// The demo game's data for the game's scripted scenes and screen commands: the tutorial pages,
// the white stage picture, the lullaby scene's layers and particles with its song, the battle
// pan's wide picture and its two end backgrounds, the two long event pictures with their
// background, and the title character's two built-in voice lines. The long pictures are sized
// from the scenes' timetables, so that no move ever uncovers the screen; each tutorial cell has
// its own colour at the screen's centre, so one probe pixel tells them apart. The scenes are
// painted (demo_scene_art.cpp); tests read their pixels from the functions below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/demo_picture.h"

// Appends the pictures (group "pic"), the song (group "music") and the voices (group "voice");
// the tutorial's gates carry the caps of `keys`.
bool KestDemoMakeSceneFiles(const KestDemoKeys& keys, std::vector<KestDemoFile>& out, std::string& error);

// The colour (0xAARRGGBB) of tutorial cell i of "parts/tutorial/nomal.pgx" (0..8) and of
// "combo.pgx" (9..12), and of the closing page "end.pgx".
uint32_t KestDemoTutorialColour(int32_t cell);
inline constexpr uint32_t kDemoTutorialEndColour = 0xFF406080;
// The tutorial pages' gates (left/top, 48 x 48 like the game's, lane 0 to 5): every page but
// the cut-in's (combo page 3) shows them.
inline constexpr int32_t kDemoTutorialGateY = 350;
inline constexpr int32_t KestDemoTutorialGateX(int32_t lane) { return 52 + 80 * lane; }
// Each gate's key cap stands this far below the gate's top on those pages.
inline constexpr int32_t kDemoTutorialCapDy = 62;
// The battlefield: the battle pan's wide picture (row 5060, 1200 x 600) and its two end
// backgrounds (rows 5061 and 5064 of the background table, 800 x 600), by row.
KestDemoPicture KestDemoBattlePicture(int32_t row);
// The long pictures of the two effect scenes (a fairy and her lance diving down a dawn sky; a
// lancer's charge across a plain at evening), each with a light trail along its pan, and the
// charge's background.
KestDemoPicture KestDemoFairyLong();
KestDemoPicture KestDemoChargeLong();
KestDemoPicture KestDemoChargeBackground();
// The lullaby's layers: the moonlit night ("ov/10111_base.pgx"), the hill and tree in front
// of which the particles pass ("10111_l2", opaque where they hide them) and the window in
// front of everything ("10111_l1").
KestDemoPicture KestDemoLullabyBase();
KestDemoPicture KestDemoLullabyHills();
KestDemoPicture KestDemoLullabyFront();
// Sizes of the long pictures and of the song.
inline constexpr int32_t kDemoFairyLongW = 2080, kDemoFairyLongH = 2730;
inline constexpr int32_t kDemoChargeLongW = 3810, kDemoChargeLongH = 1060;
inline constexpr int32_t kDemoChargeBgW = 2400;
inline constexpr int32_t kDemoLullabyMs = 106000;
