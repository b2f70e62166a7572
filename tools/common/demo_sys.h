// The director's colour tables of the demo game under "pic/sys/": "sep.pgx" (a warm sepia
// ramp) and "mono.pgx" (the plain grey ramp), each 256 x 1: entry i is the colour a pixel of
// mean brightness i becomes under the "#sep" and "#mono" overlays.
#pragma once
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// Appends the two tables of the group "pic" to `out`.
bool KestDemoMakeSystemPictures(std::vector<KestDemoFile>& out, std::string& error);
