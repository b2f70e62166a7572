// A module without the entry point (a loader must refuse it).
#include <cstdint>

int32_t KestNoInitModuleHelper(int32_t x) { return x * 2; }
