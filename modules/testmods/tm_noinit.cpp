// A module without an init procedure.
#include "modules/testmods/testmod.h"

extern "C" __attribute__((visibility("default"))) int32_t KestSomethingElse() { return 1; }
