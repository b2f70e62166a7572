// Runs kesttool with a forced processor feature word (KEST_CPU_FEATURES), and KEST_SIMD when `simd`
// is given, for the tests of the pixel commands, which print the kernel roles the word selects.
#pragma once
#include <cstdlib>
#include <string>

#include "support/support.h"

namespace kest_test {

inline ToolRun KesttoolWith(const TempDir& dir, const char* features, const std::string& args,
                            const char* simd = nullptr)
{
    setenv("KEST_CPU_FEATURES", features, 1);
    if (simd) setenv("KEST_SIMD", simd, 1);
    ToolRun run = Kesttool(dir, args);
    unsetenv("KEST_CPU_FEATURES");
    unsetenv("KEST_SIMD");
    return run;
}

}  // namespace kest_test
