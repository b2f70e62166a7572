// A module without an init procedure.
#include "modules/testmods/testmod.h"

KEST_MODULE_EXPORT int32_t KestSomethingElse() { return 1; }
