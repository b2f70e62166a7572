// KestScMusicMng: the job that ramps the music volume. Until the music ramp is built its
// Start and Finish change nothing.
#pragma once
#include <cstdint>

#include "core/job.h"

class KestScMusicMng : public KestJob {
public:
    KestScMusicMng() = default;
    ~KestScMusicMng() override = default;

    HRESULT Start(int32_t, int32_t, int32_t) { return 0; }
    // Stops a running ramp and sets the end volume of the last one at once.
    HRESULT Finish() { return 0; }
};
