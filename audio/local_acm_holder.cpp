// KestLocalACMHolder: adds the built-in Vorbis codec as a local driver.
#include "audio/local_acm_holder.h"

KestLocalACMHolder& KestLocalACMHolder::Get() {
    static KestLocalACMHolder holder;
    return holder;
}

KestLocalACMHolder::KestLocalACMHolder() {
    if (kp::acmDriverAdd(&driverId_, nullptr, kp::AcmBuiltinVorbisDriver(), 0,
                         kp::ACM_DRIVERADDF_FUNCTION | kp::ACM_DRIVERADDF_LOCAL) != kp::MMSYSERR_NOERROR) {
        // driver_ is still null here, so GetDriver reports no local driver and the decoder's Open
        // goes straight to the system's codecs.
        driverId_ = nullptr;
        return;
    }
    if (kp::acmDriverOpen(&driver_, driverId_, 0) != kp::MMSYSERR_NOERROR) driver_ = nullptr;
}

KestLocalACMHolder::~KestLocalACMHolder() {
    if (driver_) {
        // Close first: the ACM refuses to remove a driver that is still in use.
        kp::acmDriverClose(driver_, 0);
        kp::acmDriverRemove(driverId_, 0);
    }
}
