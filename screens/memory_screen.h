// The gallery screen (pictures, scenes, music): Open chooses the first page, Run shows the
// screen until it is left.
#pragma once
#include <cstdint>

class AVGMemoryScreen {
public:
    int32_t Open(int32_t page);
    int32_t Run();
};
