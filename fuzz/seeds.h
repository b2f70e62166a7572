// Seeds for the fuzz targets' corpora: a target that can make valid inputs of its own writes
// them into the folder named by KEST_FUZZ_SEEDS (scripts/fuzz sets it to the target's corpus),
// so the fuzzer starts inside the format instead of having to find its magic by chance.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Writes one seed file `name` into the seed folder.
inline void KestFuzzWriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream f(std::string(folder) + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Calls `write(folder)` when KEST_FUZZ_SEEDS names a folder.
template <class Writer>
void KestFuzzSeedsFromEnvironment(Writer write) {
    if (const char* folder = std::getenv("KEST_FUZZ_SEEDS")) write(folder);
}
