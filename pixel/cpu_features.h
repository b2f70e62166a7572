// The processor feature word (KestCpuFeatures) of the kernel set-up.
#pragma once
#include <cstdint>

// What the identification instruction reported, as the detection reads it.
struct KestCpuidSnapshot {
    bool hasFpu = true;              // the x87 unit answered its initialisation
    bool hasCpuid = true;            // the ID flag of EFLAGS could be toggled
    bool divisionKeepsFlags = false; // no CPUID: the 5 / 2 byte division left the flags at 2
    uint32_t leaf0Ecx = 0;           // characters 9-12 of the vendor string
    uint32_t leaf1Eax = 0;
    uint32_t leaf1Edx = 0;
    uint32_t maxExtendedLeaf = 0;    // leaf 0x80000000 EAX
    uint32_t ext1Edx = 0;            // leaf 0x80000001 EDX
};

// Builds the feature word bit by bit from a snapshot.
uint32_t KestFeatureWordFrom(const KestCpuidSnapshot& cpu);
// The operating-system SSE test: when it failed, SSE and SSE2 go (everything else stays).
uint32_t KestApplySseOsTest(uint32_t word, bool sseWorks);
// Reads this processor (x86-64: the identification instruction; other processors: FPU only,
// no SIMD bits). Returns false when the processor cannot be read.
bool KestReadCpu(KestCpuidSnapshot& out);
// The detected word, or false when detection failed (the caller then uses the fall-back word).
bool KestDetectCpuFeaturesSafe(uint32_t& word);
// Parses a KEST_CPU_FEATURES value ("30000", "0x30000"); false when it is not a hex number.
bool KestParseCpuFeatureOverride(const char* text, uint32_t& word);
