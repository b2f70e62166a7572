// The minigame's pictures of the demo game, drawn by code with their descriptions (cells and
// layers). The layout keeps the arithmetic exact: each gate's offset from the start point is
// a multiple of 3 on both axes, so a ball is exactly on its gate at its time, and the gauge
// bar is 400 px high (a multiple of 200). Each digit cell of "num.pgx" has its own colour at
// its top-left pixel, so one probe pixel tells the digits apart. The character's parts are each
// laid out on the character's whole area; the face of each mood has its own colour. The play
// field is clear where it draws nothing, so the chart's background shows through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

class KestDemoCaptions;
class KestDemoPicture;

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
// The skies of free play's background (row 5131) and the story game's (5130), over snow from
// y 400 down.
inline constexpr uint32_t kDemoFreePlayBg = 0xFF203850, kDemoStoryGameBg = 0xFF385028;
// The sky of the story's pages after the game (rows 5133 cleared and 5134 failed; snow from
// y 400 down).
inline constexpr uint32_t kDemoClearedBg = 0xFF306878, kDemoFailedBg = 0xFF583040;
// The story result's plate in "ret.pgx" (cell 0 cleared, cell 1 failed): 400 x 100 at
// (200, 250) of each cell, partly transparent over the play field.
inline constexpr uint32_t kDemoResultCleared = 0xE040C060, kDemoResultFailed = 0xE0C04040;

// The demo layout, for tests: the start point and the gate points (left/top).
inline constexpr int kDemoStartX = 400, kDemoStartY = 60;
inline constexpr int kDemoGateX[6] = {70, 184, 298, 412, 526, 640};
inline constexpr int kDemoGateY = 480;
// The dancing character's place ("%dravin" of the field) and the size of its pictures, left
// of the notes' paths.
inline constexpr int kDemoDancerX = 0, kDemoDancerY = 40, kDemoDancerW = 180, kDemoDancerH = 240;
// The lanes' colours (lane 0 to 5, then the special note's).
inline constexpr uint32_t kDemoLaneColours[7] = {0xFFE04040, 0xFFE0A040, 0xFFE0E040, 0xFF40C040, 0xFF4080E0, 0xFFA040E0,
                                                 0xFFFFFFFF};
// The gauge ("%score" of the field: its bar "score.pgx" over its back "d_score.pgx").
inline constexpr int kDemoGaugeX = 760, kDemoGaugeY = 100, kDemoGaugeW = 30, kDemoGaugeH = 400;
inline constexpr uint32_t kDemoGaugeBar = 0xFF20C060, kDemoGaugeBack = 0xFF203020;
// The width of a judgement mark's cell in "result.pgx" (32 high).
inline constexpr int kDemoMarkW = 80;

// The minigame's shapes as the field and the tutorial's pages draw them: a note's path from
// point to point (a lane-coloured line on a dark band); the start point; a gate at its "%ep"
// left/top, at rest (a dark plate, the lane's colour as a frame and a dim lamp) or lit; a
// note's ball (48 x 48); a judgement mark's plate (kind 0 poor or miss, 1 better, 2 best); the
// gauge at (x, y), w x h, filled to `gauge` of 200, with its clear line.
void KestDemoDrawPath(KestDemoPicture& p, int x0, int y0, int x1, int y1, uint32_t colour);
void KestDemoDrawStart(KestDemoPicture& p, int x, int y);
void KestDemoDrawGate(KestDemoPicture& p, int lane, int x, int y, bool lit);
void KestDemoDrawBall(KestDemoPicture& p, int x, int y, uint32_t colour);
void KestDemoDrawMark(KestDemoCaptions& text, KestDemoPicture& p, int kind, int x, int y);
void KestDemoDrawGauge(KestDemoPicture& p, int x, int y, int w, int h, int gauge);
