// A module for the platform tests: its entry point records the argument it was given and
// answers a recognisable code; everything else stays hidden.
#include <cstdint>

#include "platform/module.h"

namespace {
int32_t g_calls = 0;
}

// Not exported: the module helper hides everything but the entry point.
int32_t KestTestModuleHelper(int32_t x) { return x + g_calls; }

KEST_MODULE_EXPORT int32_t KestInterfaceInitProc(void* manager) {
    ++g_calls;
    return manager ? KestTestModuleHelper(0x1230) : -1;
}
