// Helpers of the director's page flow and page music that tests reach directly: the split of
// the page flag and the bounds of times and volumes read from a page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The fields of a page flag: up to ten ending at a comma, then an eleventh up to white space;
// an empty field ends the split. A field keeps its first 127 bytes (whole characters); the
// rest up to its comma is skipped.
std::vector<std::string> KestSplitPageFlag(const std::string& flag);

// A duration read from a page, held to 0..3,600,000 ms; one "log_system.txt" line naming
// `what` when it was outside (not repeated when the same value is held again right after).
int32_t KestBoundPageDuration(int32_t ms, const char* what);

// A volume read from a page, held to -10000..0 (the sound device refuses values outside).
inline int32_t KestBoundPageVolume(int32_t volume) { return volume > 0 ? 0 : (volume < -10000 ? -10000 : volume); }
