/*
 * Routes the virtual query through the same static test the caches call directly.
 */
#include "core/ifcash.h"

#include "core/ifcash_impl.h"

bool KestIfCashDefMonitor::CanRelease(IUnknown* object) { return HeldOnlyByCache(object); }
