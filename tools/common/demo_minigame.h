// The minigame's pictures of the demo game, drawn by code with their descriptions (cells and
// layers). The layout keeps the arithmetic exact: each gate's offset from the start point is
// a multiple of 3 on both axes, so a ball is exactly on its gate at its time, and the gauge
// bar is 400 px high (a multiple of 200). The character's parts are each
// laid out on the character's whole area; the face of each mood has its own colour. The play
// field is clear where it draws nothing, so the chart's background shows through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

class KestDemoCaptions;
class KestDemoPicture;

// The minigame's keys as the demo's "game.ini" sets them (section "GAME": the lanes' "key0" to
// "key5" and "combo", virtual-key codes), which the field and the tutorial picture as key caps.
struct KestDemoKeys {
    int32_t lanes[6];
    int32_t combo;
};
// Reads them from `sources`/game.ini; false with the key that is missing or not a number.
bool KestDemoReadKeys(const std::string& sources, KestDemoKeys& keys, std::string& error);
// A key's name on its cap (UTF-8): a digit or a letter of the main keyboard as it is, a digit
// of the numeric keypad with "テンキー" over it, any other key by its code ("#108").
std::string KestDemoKeyName(int32_t vk);

// Appends "parts/game/*.pgx" and "parts/freeplay/*.pgx" of the group "pic" to `out`, the
// field's gates with the caps of `keys`.
bool KestDemoMakeMinigamePictures(const KestDemoKeys& keys, std::vector<KestDemoFile>& out, std::string& error);
// Appends the minigame's songs (song 101 of about 15 s and the staff roll's track 120 of 95 s,
// Vorbis in WAVE without a loop label), their charts made from the text sources in
// `sources`/score/ ("<name>.txt" becomes "<name>.zbs"), the four character voices and the
// backgrounds of free play, the story game and the story's pages after it.
bool KestDemoMakeMinigameData(const std::string& sources, std::vector<KestDemoFile>& out, std::string& error);

// The score digits of "num.pgx" (the field's score, free play's result and ranking): 0 to 9 in
// cells of kDemoScoreDigitW x kDemoScoreDigitH, white with a dark shadow on a clear ground, as
// KestDemoDigitStrip draws them; tests read them off a frame with KestDemoShownDigit. False
// with the reason when the captions' face is missing.
inline constexpr int32_t kDemoScoreDigitW = 19, kDemoScoreDigitH = 24;
bool KestDemoScoreDigits(KestDemoPicture& digits, std::string& error);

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
// The cleared page's picture ("bg/zb_cleared.pgx"): the morning over the snow, its sky from
// kDemoClearedBg at the top; the cut-in's character and its band ("cutin_char.pgx",
// "cutin_bg.pgx").
KestDemoPicture KestDemoClearedField();
KestDemoPicture KestDemoCutinCharacter();
// The cut-in's character as "cutin_char.pgx" draws it at (0, 0) of the screen, drawn over `p`
// with that origin at (x, y) and every size times `scale` (the tutorial's picture of it).
void KestDemoDrawCutinCharacter(KestDemoPicture& p, double x, double y, double scale);
KestDemoPicture KestDemoCutinBackground();
// The story result's plate in "ret.pgx" (cell 0 cleared, cell 1 failed): 400 x 100 at
// (200, 250) of each cell inside a light rim 3 px wide, opaque over the play field.
inline constexpr uint32_t kDemoResultCleared = 0xFF40A058, kDemoResultFailed = 0xFFB04040;
inline constexpr uint32_t kDemoResultRim = 0xFFF0F4E8;

// The demo layout, for tests: the start point and the gate points (left/top).
inline constexpr int kDemoStartX = 400, kDemoStartY = 60;
inline constexpr int kDemoGateX[6] = {70, 184, 298, 412, 526, 640};
inline constexpr int kDemoGateY = 480;
// The dancing character's place ("%dravin" of the field) and the size of its pictures, left
// of the notes' paths.
inline constexpr int kDemoDancerX = 12, kDemoDancerY = 40, kDemoDancerW = 180, kDemoDancerH = 240;
// The lanes' colours (lane 0 to 5, then the special note's).
inline constexpr uint32_t kDemoLaneColours[7] = {0xFFE04040, 0xFFE0A040, 0xFFE0E040, 0xFF40C040, 0xFF4080E0, 0xFFA040E0,
                                                 0xFFFFFFFF};
// The gauge ("%score" of the field: its bar "score.pgx" over its back "d_score.pgx").
inline constexpr int kDemoGaugeX = 760, kDemoGaugeY = 100, kDemoGaugeW = 30, kDemoGaugeH = 400;
inline constexpr uint32_t kDemoGaugeBar = 0xFF20C060, kDemoGaugeBack = 0xFF203020;
// The opaque plate under the gauge (from its label's top down) and under the stock.
inline constexpr int kDemoGaugeLabelTop = 72;
inline constexpr uint32_t kDemoGaugePlate = 0xFF101828;
// The stock balls' colours ("combo.pgx", cell i: the i-th ball of a combo).
inline constexpr uint32_t kDemoStockColours[4] = {0xFF80E0FF, 0xFF80FFC0, 0xFFFFE080, 0xFFFF80C0};
// The width of a judgement mark's cell in "result.pgx" (32 high).
inline constexpr int kDemoMarkW = 80;

// The minigame's shapes as the field and the tutorial's pages draw them: a note's path from
// point to point (a lane-coloured line on a dark band); the start point; a gate at its "%ep"
// left/top, at rest (a dark plate, the lane's colour as a frame and a dim lamp) or lit; a
// note's ball (48 x 48); a judgement mark's plate (kind 0 poor or miss, 1 better, 2 best); the
// gauge at (x, y), w x h, filled to `gauge` of 200, with its clear line.
// `page`: drawn into an opaque page (a tutorial's) rather than the clear field.
void KestDemoDrawPath(KestDemoPicture& p, int x0, int y0, int x1, int y1, uint32_t colour, bool page = false);
void KestDemoDrawStart(KestDemoPicture& p, int x, int y);
void KestDemoDrawGate(KestDemoPicture& p, int lane, int x, int y, bool lit);
void KestDemoDrawBall(KestDemoPicture& p, int x, int y, uint32_t colour);
// A stock ball (32 x 32) as "combo.pgx" draws it, and the empty place of one.
void KestDemoDrawStockBall(KestDemoPicture& p, int x, int y, uint32_t colour);
void KestDemoDrawStockSlot(KestDemoPicture& p, int x, int y);
void KestDemoDrawMark(KestDemoCaptions& text, KestDemoPicture& p, int kind, int x, int y);
void KestDemoDrawGauge(KestDemoPicture& p, int x, int y, int w, int h, int gauge);
// A key cap of the key `vk`, kDemoKeyCapW x kDemoKeyCapH at (x, y): a light cap with its name.
void KestDemoDrawKeyCap(KestDemoCaptions& text, KestDemoPicture& p, int32_t vk, int x, int y);
inline constexpr int kDemoKeyCapW = 48, kDemoKeyCapH = 36;
// The cap's rim and face; the field's caps stand kDemoKeyCapGap below their gates' 48 px.
inline constexpr uint32_t kDemoKeyCapRim = 0xFF606878, kDemoKeyCapFace = 0xFFF0F0F4;
inline constexpr int kDemoKeyCapGap = 14;
// The stock's row on the field: its four places ("%combo" i at kDemoStockX + 40 i), left, under
// the dancing character, clear of the gates' key caps.
inline constexpr int kDemoStockX = 20, kDemoStockY = 298;
