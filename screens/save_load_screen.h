// The save and load screen. Mode 1 opens it for loading; a save chosen there is parked as
// the player's return stream for the caller to take.
#pragma once
#include <cstdint>

class AVGSaveLoadScreen {
public:
    // Runs the screen until it is left: true (1) when it was closed without a load, 0 when a
    // save was loaded (and parked as the return stream).
    int32_t Run(int32_t mode);
};
