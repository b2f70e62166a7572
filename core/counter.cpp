/*
 * Turns readings of the platform's millisecond clock into engine time in two stages.
 * KestCounter::Update adds the span since the previous reading to time_, and a KestTimeCounter,
 * when read, adds what its base has gained since lastBase_. The sums run in unsigned arithmetic,
 * because signed overflow would be undefined.
 */
#include "core/counter.h"

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "platform/text.h"
#include "platform/timer.h"

// --- KestCounter ---

KestCounter::KestCounter() = default;
KestCounter::~KestCounter() = default;

// lastClock_ may stay stale, since firstUpdate_ makes the next Update skip the difference.
HRESULT KestCounter::Reset(int32_t time) {
    time_ = time;
    delta_ = 0;
    paused_ = false;
    firstUpdate_ = true;
    return S_OK;
}

int32_t KestCounter::GetTime() { return time_; }

int32_t KestCounter::GetDelta() { return delta_; }

void KestCounter::SetPaused(bool paused) { paused_ = paused; }

bool KestCounter::IsPaused() { return paused_; }

// With lastClock_ at 4294967290 and a new reading of 10, the advance is 16.
uint32_t KestCounter::Update() {
    uint32_t now = kp::GetTime();
    if (firstUpdate_) {
        delta_ = 0;
        firstUpdate_ = false;
    } else {
        // The clock wraps after 2^32 ms; the unsigned difference stays right across it.
        delta_ = static_cast<int32_t>(now - lastClock_);
    }
    // lastClock_ still moves on below, so a paused span is dropped instead of being added in one
    // jump on resuming.
    if (paused_) delta_ = 0;
    time_ = static_cast<int32_t>(static_cast<uint32_t>(time_) + static_cast<uint32_t>(delta_));
    lastClock_ = now;
    return now;
}

// --- KestTimeCounter ---

KestTimeCounter::KestTimeCounter() {
    if (FAILED(KestQueryInstance<IKCounter>(IID_KestCounterInstance, base_)) || base_.get() == nullptr) {
        base_.release();
        static bool warned = false;
        if (!warned) {
            warned = true;
            KestWarning().Print(kp::Lit("KestTimeCounter:ベースとなるカウンターがセットされていません"));
        }
        return;
    }
    lastBase_ = base_->GetTime();
}

KestTimeCounter::~KestTimeCounter() = default;

void KestTimeCounter::Reset(int32_t elapsed, int32_t userValue) {
    elapsed_ = elapsed;
    userValue_ = userValue;
    // Starting from the base's present time keeps earlier engine time out of the new elapsed_.
    if (base_.get() != nullptr) lastBase_ = base_->GetTime();
}

int32_t KestTimeCounter::GetTime() {
    if (base_.get() == nullptr) return elapsed_;
    int32_t t = base_->GetTime();
    if (t != lastBase_) {
        if (!paused_) {
            elapsed_ = static_cast<int32_t>(static_cast<uint32_t>(elapsed_) +
                                            (static_cast<uint32_t>(t) - static_cast<uint32_t>(lastBase_)));
        }
        lastBase_ = t;
    }
    return elapsed_;
}
