// KestScMusicMng: the director's music ramp. Scenes fade the music up or down without touching
// the player's music volume: the ramp moves the music manager's sub-volume from one value to
// another over a time, one step per frame while it hangs in the job tree. Usage:
//
//     ref_ptr<KestScMusicMng> ramp(new KestScMusicMng());
//     root->AddChild(ramp.get(), 0);
//     ramp->Start(0, -3000, 1000);   // 30 dB quieter over one second
//     ramp->Finish();                // jump to -3000 now (the end of a page)
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "core/job.h"

class KestScMusicMng : public KestJob {
public:
    KestScMusicMng();
    ~KestScMusicMng() override;

    // A ramp from `from` to `to` over timeMs, from the next frame on.
    HRESULT Start(int32_t from, int32_t to, int32_t timeMs);
    // Stops a running ramp and sets the end volume of the last one at once (0 before any).
    HRESULT Finish();
    // The ramp step.
    void OnFrame() override;

private:
    KestTimeCounter counter_;  // user value 1 while a ramp runs
    int32_t from_ = 0;
    int32_t to_ = 0;
    int32_t duration_ = 0;
};
