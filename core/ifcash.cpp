#include "core/ifcash.h"

#include "core/ifcash_impl.h"

bool KestIfCashDefMonitor::CanRelease(IUnknown* object) {
    if (object == nullptr) return true;
    object->AddRef();
    return object->Release() == 1;
}
