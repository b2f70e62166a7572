// The ending's demo pictures (the white background "bg/w.pgx" is the scenes'): the closing picture
// "parts/staffroll/fin.pgx" (800 x 600), the snow flake "parts/staffroll/snow.pgx" (a small
// soft disc with alpha), the staff-roll text "parts/staffroll/text.pgx" (taller than the
// screen, its "%bg" 0 layer the whole picture; the credits written out), the skip sign
// "parts/staffroll/skip.pgx" and the staff roll's background "bg/bg5132.pgx" (row 5132 of the
// background table).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

inline constexpr int32_t kDemoStaffTextW = 800, kDemoStaffTextH = 2400;
inline constexpr int32_t kDemoSnowSize = 8;
// The colour of the credits' headings.
inline constexpr uint32_t kDemoStaffHeadingColour = 0xFFC0C8FF;
// A pixel of the closing picture away from where the flakes may fall near it: its colour.
inline constexpr uint32_t kDemoFinSky = 0xFF101830;

// Appends the pictures to `out` (group "pic").
bool KestDemoMakeEndingPictures(std::vector<KestDemoFile>& out, std::string& error);
// The staff roll's dusk ("bg/bg5132.pgx"): bands 30 rows high, darkest at the top; the colour
// of row y (0..599).
uint32_t KestDemoStaffDusk(int32_t y);
