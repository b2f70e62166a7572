// KestManualCounter: an engine counter (IKCounter) whose time the caller sets, for tests and
// benchmarks that move the program's clock themselves. Publish it under IID_KestCounterInstance
// before the objects whose time counters should read it are made.
//
//   ref_ptr<KestManualCounter> clock(new KestManualCounter());
//   KestRegisterInstance(IID_KestCounterInstance, clock.get());
//   clock->time += 16;   // one frame later
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "core/object.h"

class KestManualCounter : public KestUnknown<IKCounter> {
public:
    int32_t time = 0;
    HRESULT Reset(int32_t t) override {
        time = t;
        return S_OK;
    }
    int32_t GetTime() override { return time; }
    int32_t GetDelta() override { return 0; }
    void SetPaused(bool) override {}
    bool IsPaused() override { return false; }
    uint32_t Update() override { return static_cast<uint32_t>(time); }
};
