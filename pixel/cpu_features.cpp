/*
 * Boils the processor's CPUID report down to one 32-bit word: the family in the low four bits, a
 * vendor code from bit 4 up, and flags for the capabilities. KestReadCpu only gathers raw
 * registers and KestFeatureWordFrom only interprets them, so a snapshot filled by hand decodes the
 * same on any machine. KestDetectCpuFeaturesSafe runs both in that order, while
 * KestParseCpuFeatureOverride gets a word from hex text instead. These last two leave the caller's
 * word untouched when they return false.
 */
#include "pixel/cpu_features.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define KEST_HAVE_CPUID 1
#endif

#include "pixel/kernel_table.h"

namespace {

// The register holds its characters lowest byte first, so 0x6C65746E unpacks to "ntel" and gives
// 1. An unlisted vendor gives 0.
uint32_t VendorCode(uint32_t ecx)
{
    struct Vendor {
        char text[5];
        uint32_t code;
    };
    static const Vendor kVendors[] = {{"ntel", 1}, {"cAMD", 2}, {"TTER", 2}, {"auls", 3}, {"tead", 4},
                                      {"iven", 5}, {"Rise", 6}, {"UMC ", 7}, {"Mx86", 8}};
    unsigned char bytes[4] = {uint8_t(ecx), uint8_t(ecx >> 8), uint8_t(ecx >> 16), uint8_t(ecx >> 24)};
    for (const Vendor& v : kVendors)
        if (std::memcmp(bytes, v.text, 4) == 0) return v.code;
    return 0;
}

}  // namespace

uint32_t KestFeatureWordFrom(const KestCpuidSnapshot& cpu)
{
    if (!cpu.hasFpu) return 0;
    uint32_t w = KEST_CPU_FPU;
    // Without CPUID the family is taken as 4, and the division test picks vendor code 4 or 1.
    if (!cpu.hasCpuid) return w | (cpu.divisionKeepsFlags ? 4u << 4 : 1u << 4) | 4u;
    w |= VendorCode(cpu.leaf0Ecx) << 4;
    // Only the base family field is read, so the value stays within four bits: 0x000306A9 gives 6.
    const uint32_t family = (cpu.leaf1Eax >> 8) & 0xF;
    // Family 4 leaves here with no flag beyond the FPU, whatever the other registers report.
    if (family == 4) return w + 4;
    w += family;
    if (cpu.maxExtendedLeaf >= 0x80000001u) {
        if (cpu.ext1Edx & (1u << 31)) w |= KEST_CPU_3DNOW;
        if (cpu.ext1Edx & (1u << 15)) w |= KEST_CPU_CMOV;
        if (cpu.ext1Edx & (1u << 30)) w |= KEST_CPU_3DNOW_EXT;
        if (cpu.ext1Edx & (1u << 22)) w |= KEST_CPU_MMX_EXT;
    }
    if (cpu.leaf1Edx & (1u << 23)) w |= KEST_CPU_MMX;
    if (cpu.leaf1Edx & (1u << 15)) w |= KEST_CPU_CMOV;
    if (cpu.leaf1Edx & (1u << 25)) w |= KEST_CPU_SSE | KEST_CPU_MMX_EXT;
    if (cpu.leaf1Edx & (1u << 26)) w |= KEST_CPU_SSE2;
    if (cpu.leaf1Edx & (1u << 4)) w |= KEST_CPU_TSC;
    return w;
}

uint32_t KestApplySseOsTest(uint32_t word, bool sseWorks)
{
    if ((word & KEST_CPU_SSE) && !sseWorks) return word & 0xFF77FFFFu;
    return word;
}

bool KestReadCpu(KestCpuidSnapshot& out)
{
    out = KestCpuidSnapshot{};
#ifdef KEST_HAVE_CPUID
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
    out.leaf0Ecx = c;
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
        out.leaf1Eax = a;
        out.leaf1Edx = d;
    }
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d)) {
        out.maxExtendedLeaf = a;
        if (a >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) out.ext1Edx = d;
    }
    return true;
#else
    // Another processor: an FPU and no SIMD bits of this table.
    out.hasCpuid = false;
    out.divisionKeepsFlags = false;
    return true;
#endif
}

bool KestDetectCpuFeaturesSafe(uint32_t& word)
{
    KestCpuidSnapshot cpu;
    if (!KestReadCpu(cpu)) return false;
#ifdef KEST_HAVE_CPUID
    word = KestFeatureWordFrom(cpu);
    // On x86-64 the operating system always keeps SSE state, so the SSE test passes.
    word = KestApplySseOsTest(word, true);
#else
    word = KEST_CPU_FPU;
#endif
    return true;
}

bool KestParseCpuFeatureOverride(const char* text, uint32_t& word)
{
    if (!text) return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (!*text) return false;
    uint64_t value = 0;
    for (; *text; ++text) {
        const char ch = *text;
        uint32_t digit;
        if (ch >= '0' && ch <= '9') digit = uint32_t(ch - '0');
        else if (ch >= 'a' && ch <= 'f') digit = uint32_t(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F') digit = uint32_t(ch - 'A' + 10);
        else return false;
        value = value * 16 + digit;
        // Tested after every digit, so value is at most 0xFFFFFFFF before the next multiply and
        // the 64-bit sum cannot wrap.
        if (value > 0xFFFFFFFFu) return false;
    }
    word = static_cast<uint32_t>(value);
    return true;
}
