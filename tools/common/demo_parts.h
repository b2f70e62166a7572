// The demo game's shared parts pictures drawn by code: the history veil, a list's select frame
// and the digit strips (ten cells, 0 to 9 from left to right, written in the captions' face)
// that the number sprites of the screens use.
#pragma once
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// Appends "parts/frame/his_gray.pgx", "parts/frame/select.pgx", "parts/save/dig_s.pgx", "parts/save/dig_l.pgx" and
// "parts/memory/digit.pgx" of the group "pic" to `out`.
bool KestDemoMakePartsPictures(std::vector<KestDemoFile>& out, std::string& error);

// Cell sizes of the digit strips, for tests.
inline constexpr int kDemoDigitSmall[2] = {8, 12};
inline constexpr int kDemoDigitLarge[2] = {10, 16};
inline constexpr int kDemoDigitMemory[2] = {10, 14};
