// What the benchmark programs share: the process's interface manager, made at the first call
// with the engine's classes registered, and a copy of the build's demo game folder.
#pragma once
#include <filesystem>

#include "core/interface_mng.h"

KestInterfaceMng& KestBenchEngine();

// A copy of build/game (beside build/bin, where the benchmark program lives) in a temporary
// folder named after the tag, removed again by the destructor.
struct KestBenchDemoCopy {
    explicit KestBenchDemoCopy(const char* tag);
    ~KestBenchDemoCopy();
    std::filesystem::path path;
};
