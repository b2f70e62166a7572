// KestLocalACMHolder: the process's one local codec driver (the built-in Ogg Vorbis codec),
// added and opened on first use, before the first decoder asks for it, and closed and
// removed at exit. Without it, IMA ADPCM still converts through the system codec and Vorbis
// data cannot be decoded.
#pragma once
#include "core/object.h"
#include "platform/acm.h"

class KestLocalACMHolder : public KestObject {
public:
    // The holder, made on first use (so a static library cannot leave it out).
    static KestLocalACMHolder& Get();
    // The opened driver, or null when it could not be added.
    kp::HACMDRIVER GetDriver() const { return driver_; }
    ~KestLocalACMHolder() override;

private:
    KestLocalACMHolder();
    kp::HACMDRIVER driver_ = nullptr;
    kp::HACMDRIVERID driverId_ = nullptr;
};
