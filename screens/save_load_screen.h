// The save and load screen. Mode 1 opens it for loading; a save chosen there is parked as
// the player's return stream for the caller to take.
#pragma once
#include <cstdint>

class AVGSaveLoadScreen {
public:
    // Runs the screen until it is left. 0.
    int32_t Run(int32_t mode);
};
