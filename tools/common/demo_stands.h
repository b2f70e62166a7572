// The demo game's stage extras: the standing pictures of its two speakers, the voices' "b"
// forms, a looping sound effect, the rule maps of the scene fades and the engine backlog's
// pictures. Integer drawing and fixed synthesis, so every run makes the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// The standing-picture files of group "pic": "stand/akari.stx" and "stand/minato.stx", each
// with its enlarged form "stand/l_akari.stx" / "stand/l_minato.stx" (shown on zoomed pages).
// Each has the cloths "uniform" and "casual" and the faces 0 (eyes that blink: three layers,
// option "eye"), 1 (smile) and 2 (sad). Needs the cipher manager (a standing picture is an
// archive); false with the reason otherwise.
bool KestDemoMakeStands(std::vector<KestDemoFile>& out, std::string& error);

// The rest of the stage's files:
// - "voice": the "b" form of every demo voice (q47_0001b.wav, q47_h01b.wav, q47_h02b.wav),
//   played instead of the plain one when the player has named the hero;
// - "se": "se_wind_loop.wav", a sound that loops without a click (whole periods);
// - "pic": "rule/rule_circle.amap" (an "AMAP" rule map: a circle opening from the centre) and
//   "rule/rule_blind.png" (a grey rule picture: horizontal blinds);
// - "pic": the engine backlog's pictures under "parts/history/".
bool KestDemoMakeStageFiles(std::vector<KestDemoFile>& out, std::string& error);

// The canvas of every stand: the 800 x 600 stage (left, top, right, bottom). The plain figure
// (200 x 450) stands centred on it with its top left at kDemoStandFigure; the enlarged one is
// half as large again, its top left at (250, 60).
inline constexpr int32_t kDemoStandCanvas[4] = {0, 0, 800, 600};
inline constexpr int32_t kDemoStandFigure[2] = {300, 150};
// The length of the looping sound effect in milliseconds.
inline constexpr int kDemoLoopSeMs = 1000;
