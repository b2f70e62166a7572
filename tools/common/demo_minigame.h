// The minigame's pictures of the demo game, drawn by code with their descriptions (cells and
// layers). The layout keeps the arithmetic exact: each gate's offset from the start point is
// a multiple of 3 on both axes, so a ball is exactly on its gate at its time, and the gauge
// bar is 400 px high (a multiple of 200). Each digit cell of "num.pgx" has its own colour at
// its top-left pixel, so one probe pixel tells the digits apart. The character's parts are each
// laid out on the character's whole area; the face of each mood has its own colour.
#pragma once
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// Appends "parts/game/*.pgx" and "parts/freeplay/*.pgx" of the group "pic" to `out`.
bool KestDemoMakeMinigamePictures(std::vector<KestDemoFile>& out, std::string& error);
// Appends the minigame's songs (song 101 of about 15 s and the staff roll's track 120 of 95 s,
// Vorbis in WAVE without a loop label), their charts made from the text sources in
// `sources`/score/ ("<name>.txt" becomes "<name>.zbs"), the four character voices and the
// backgrounds of free play, the story game and the story's pages after it.
bool KestDemoMakeMinigameData(const std::string& sources, std::vector<KestDemoFile>& out, std::string& error);

// The demo song of free play and the story game: table row 101, its music file and the
// length of its music in ms.
inline constexpr int kDemoSong = 101;
inline constexpr const char* kDemoSongMusic = "music/zb_song01.wav";
inline constexpr int kDemoSongMs = 15000;
// The sky of the story's pages after the game (rows 5133 cleared and 5134 failed; snow from
// y 400 down).
inline constexpr uint32_t kDemoClearedBg = 0xFF306878, kDemoFailedBg = 0xFF583040;
// The story result's plate in "ret.pgx" (cell 0 cleared, cell 1 failed): 400 x 100 at
// (200, 250) of each cell, partly transparent over the play field.
inline constexpr uint32_t kDemoResultCleared = 0xE040C060, kDemoResultFailed = 0xE0C04040;

// The demo layout, for tests: the start point and the gate points (left/top).
inline constexpr int kDemoStartX = 400, kDemoStartY = 60;
inline constexpr int kDemoGateX[6] = {100, 220, 340, 460, 580, 700};
inline constexpr int kDemoGateY = 480;
// The dancing character's place ("%dravin" of the field) and the size of its pictures, left
// of the notes' paths.
inline constexpr int kDemoDancerX = 0, kDemoDancerY = 40, kDemoDancerW = 180, kDemoDancerH = 240;
