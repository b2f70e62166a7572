// KestPCount (see pcount.h).
#include "core/pcount.h"

#include "core/report.h"
#include "platform/dialog.h"
#include "platform/timer.h"

KestPCount::KestPCount(const char* label) : label_(label ? label : "") {
    kp::QueryPerformanceFrequency(&frequency_);
    if (frequency_ <= 0) frequency_ = 1;
    kp::QueryPerformanceCounter(&start_);
}

KestPCount::~KestPCount() { Print(); }

int64_t KestPCount::ElapsedMicroseconds() const {
    int64_t now = 0;
    kp::QueryPerformanceCounter(&now);
    // Split so that the product cannot overflow for any counter reading.
    const int64_t ticks = now - start_;
    return ticks / frequency_ * 1000000 + ticks % frequency_ * 1000000 / frequency_;
}

void KestPCount::Print() {
    if (printed_) return;
    printed_ = true;
    // The label is text of the program's own; the value is the low 32 bits, as a signed number.
    const std::string line = KestFormatMessage("%s %d\n", label_.c_str(), static_cast<int32_t>(ElapsedMicroseconds()));
    kp::OutputDebugString(line.c_str());
}
