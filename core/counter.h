// Engine time. One counter (KestCounter, published for the whole run) advances once per
// frame from the platform's millisecond clock; any number of KestTimeCounter objects
// measure elapsed engine time from it. Time stands still between frames, and pausing the
// counter stops every time counter at once.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKCounter : public IUnknown {
public:
    virtual HRESULT Reset(int32_t time) = 0;
    virtual int32_t GetTime() = 0;   // accumulated engine milliseconds
    virtual int32_t GetDelta() = 0;  // the advance of the last Update
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsPaused() = 0;
    // Takes a clock reading and advances the time (nothing on the first Update after
    // construction or Reset, nothing while paused). Returns the clock reading.
    virtual uint32_t Update() = 0;
    virtual ~IKCounter() {}
};

class KestCounter : public KestUnknown<IKCounter> {
public:
    KestCounter();

    HRESULT Reset(int32_t time) override;
    int32_t GetTime() override;
    int32_t GetDelta() override;
    void SetPaused(bool paused) override;
    bool IsPaused() override;
    uint32_t Update() override;
    ~KestCounter() override;

private:
    bool firstUpdate_ = true;
    int32_t time_ = 0;
    int32_t delta_ = 0;
    bool paused_ = false;
    uint32_t lastClock_ = 0;
};

// Elapsed engine time over the published counter, brought up to date when read.
// Without a published counter it shows a warning (once per run) and keeps the value it holds.
// The time counter keeps a reference to its base counter: objects that still measure time
// while the engine shuts down (jobs stepped once more when their tree goes) must never read a
// counter that was already released.
class KestTimeCounter : public KestObject {
public:
    KestTimeCounter();
    ~KestTimeCounter() override;

    void Reset(int32_t elapsed = 0, int32_t userValue = 0);
    int32_t GetTime();
    void SetUserValue(int32_t value) { userValue_ = value; }
    int32_t GetUserValue() const { return userValue_; }

private:
    int32_t userValue_ = 0;
    int32_t elapsed_ = 0;
    int32_t lastBase_ = 0;
    bool paused_ = false;
    ref_ptr<IKCounter> base_;  // the published counter, or empty
};
