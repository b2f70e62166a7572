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
// A flake's picture: big enough to be seen falling over the closing picture.
inline constexpr int32_t kDemoSnowSize = 12;
// The colour of the credits' headings.
inline constexpr uint32_t kDemoStaffHeadingColour = 0xFFC0C8FF;
// The closing picture's sky at its top; the sky's colour of row y (0..479) where nothing
// stands in front of it (the corners and the left edge: the stars, flakes and houses keep
// 40 px clear of the edges).
inline constexpr uint32_t kDemoFinSky = 0xFF101830;
uint32_t KestDemoFinSkyAt(int32_t y);
// The colour of the snow field's bottom rows (560 and below), and of the houses' walls (the
// first house's wall at (120, 462) is clear of its windows' light).
inline constexpr uint32_t kDemoFinSnow = 0xFFE8ECF4, kDemoFinHouse = 0xFF1C1E2C;

// Appends the pictures to `out` (group "pic").
bool KestDemoMakeEndingPictures(std::vector<KestDemoFile>& out, std::string& error);
// The staff roll's dusk ("bg/bg5132.pgx"): bands 30 rows high, darkest at the top; the colour
// of row y (0..599).
uint32_t KestDemoStaffDusk(int32_t y);
