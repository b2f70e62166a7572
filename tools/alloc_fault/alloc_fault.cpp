// Allocation faults on demand, for the tests of the out-of-memory ends: linked into kesttool and
// the game only in builds configured with KEST_ALLOC_FAULTS (on in the sanitized build), so that
// no other build pays for it. Idle unless KEST_ALLOC_FAIL says which allocation fails:
//
//   KEST_ALLOC_FAIL=<n>          the n-th allocation through operator new fails, that one only
//                                (a large request refused while small ones still succeed; every
//                                later allocation, those of the unwinding and of the end, works)
//   KEST_ALLOC_FAIL=bytes:<n>    every allocation (operator new, and malloc and its kin from any
//                                library) that would take the bytes held past n fails, as under a
//                                limit of the address space; unlike `ulimit -v` it also works
//                                under the address sanitizer, which reserves terabytes of it
//   KEST_ALLOC_FAIL_REPORT=<file>  is told "failed <n>" when the fault struck (written at once:
//                                the program may end without unwinding), and "allocations
//                                <count> peak <bytes>" when the program exits normally (how
//                                far a test can take <n>)
//
// The C allocation functions are replaced in the program itself (the C library allows it); the
// replacements forward to the next definition (the C library's, or the sanitizer's) found by
// dlsym once the program's own initializers start. What is allocated before (the libraries'
// initializers, the sanitizer's while it starts, dlsym's own) comes from a static block, never
// given back. operator new and delete are replaced too, over the replaced malloc and free: the
// sanitizer's own would not pass through them.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using MallocFn = void* (*)(size_t);
using FreeFn = void (*)(void*);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using MemalignFn = void* (*)(size_t, size_t);
using UsableFn = size_t (*)(void*);

struct Real {
    MallocFn malloc = nullptr;
    FreeFn free = nullptr;
    CallocFn calloc = nullptr;
    ReallocFn realloc = nullptr;
    MemalignFn memalign = nullptr;
    UsableFn usable = nullptr;
};
Real g_real;

// What is allocated before the real functions are known. Untouched pages of it cost nothing.
alignas(4096) char g_early[size_t{4} << 20];
size_t g_earlyUsed = 0;
bool g_ready = false;

bool Early(const void* block) {
    return block >= static_cast<const void*>(g_early) && block < static_cast<const void*>(g_early + sizeof g_early);
}

void* EarlyAlloc(size_t size, size_t alignment = alignof(std::max_align_t)) {
    const size_t start = (g_earlyUsed + alignment - 1) & ~(alignment - 1);
    if (start > sizeof g_early || size > sizeof g_early - start) return nullptr;
    g_earlyUsed = start + ((size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1));
    return g_early + start;
}

// Looks the real functions up, once the sanitizer's runtime (if any) has started: called by
// the program's first initializer.
void Resolve() {
    Real real;
    real.malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    real.calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    real.realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    real.memalign = reinterpret_cast<MemalignFn>(dlsym(RTLD_NEXT, "memalign"));
    real.usable = reinterpret_cast<UsableFn>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    real.free = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    if (real.malloc == nullptr || real.free == nullptr || real.calloc == nullptr || real.realloc == nullptr ||
        real.memalign == nullptr || real.usable == nullptr) {
        static const char kWhy[] = "alloc-fault: the C library's allocation functions cannot be found\n";
        (void)!write(2, kWhy, sizeof kWhy - 1);
        _exit(127);
    }
    g_real = real;
    g_ready = true;
}

struct ResolveFirst {
    ResolveFirst() { Resolve(); }
} g_resolveFirst __attribute__((init_priority(101)));

enum class Mode { kUnread, kOff, kNth, kBytes };
std::atomic<Mode> g_mode{Mode::kUnread};
uint64_t g_limit = 0;
std::atomic<uint64_t> g_newCount{0};
std::atomic<int64_t> g_held{0};
std::atomic<int64_t> g_peak{0};
std::atomic<bool> g_struck{false};
char g_report[4096];

// The variables are read at the first allocation after the real functions are known (getenv
// itself never allocates).
Mode ReadMode() {
    Mode mode = g_mode.load(std::memory_order_relaxed);
    if (mode != Mode::kUnread) return mode;
    mode = Mode::kOff;
    if (const char* fail = std::getenv("KEST_ALLOC_FAIL"); fail != nullptr && *fail != '\0') {
        const bool bytes = std::strncmp(fail, "bytes:", 6) == 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(bytes ? fail + 6 : fail, &end, 10);
        if (end != nullptr && *end == '\0' && value > 0) {
            g_limit = value;
            mode = bytes ? Mode::kBytes : Mode::kNth;
        }
    }
    if (const char* report = std::getenv("KEST_ALLOC_FAIL_REPORT"); report != nullptr && std::strlen(report) < sizeof g_report) {
        std::strcpy(g_report, report);
    }
    g_mode.store(mode, std::memory_order_relaxed);
    return mode;
}

// Written with system calls only: the line must not need the memory that just ran out.
void Report(const char* line) {
    if (g_report[0] == '\0') return;
    const int fd = open(g_report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!write(fd, line, std::strlen(line));
    close(fd);
}

void Strike(uint64_t which) {
    if (g_struck.exchange(true)) return;
    char line[64];
    std::snprintf(line, sizeof line, "failed %llu\n", static_cast<unsigned long long>(which));
    Report(line);
}

// Whether an allocation of `size` more bytes may go ahead under the byte budget.
bool BudgetAllows(size_t size) {
    if (ReadMode() != Mode::kBytes) return true;
    if (static_cast<uint64_t>(g_held.load(std::memory_order_relaxed)) + size <= g_limit) return true;
    Strike(g_limit);
    return false;
}

void Took(void* block) {
    if (block == nullptr || Early(block)) return;
    const int64_t held = g_held.fetch_add(static_cast<int64_t>(g_real.usable(block)), std::memory_order_relaxed) +
                         static_cast<int64_t>(g_real.usable(block));
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

void Gave(void* block) {
    if (block != nullptr && !Early(block)) g_held.fetch_sub(static_cast<int64_t>(g_real.usable(block)), std::memory_order_relaxed);
}

void* Aligned(size_t alignment, size_t size) {
    if (!g_ready) return EarlyAlloc(size, alignment);
    if (!BudgetAllows(size)) return nullptr;
    void* block = g_real.memalign(alignment, size);
    Took(block);
    return block;
}

// operator new's own count, which the n-th mode fails once.
void* NewBlock(size_t size, size_t alignment) {
    const uint64_t which = g_newCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (ReadMode() == Mode::kNth && which == g_limit) {
        Strike(which);
        return nullptr;
    }
    if (size == 0) size = 1;
    return alignment <= alignof(std::max_align_t) ? malloc(size) : Aligned(alignment, size);
}

// The totals at a normal exit.
struct ExitReport {
    ~ExitReport() {
        char line[96];
        std::snprintf(line, sizeof line, "allocations %llu peak %lld\n",
                      static_cast<unsigned long long>(g_newCount.load()), static_cast<long long>(g_peak.load()));
        Report(line);
    }
} g_exitReport;

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    if (!g_ready) return EarlyAlloc(size);
    if (!BudgetAllows(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = g_real.malloc(size);
    Took(block);
    return block;
}

void free(void* block) noexcept {
    if (block == nullptr || Early(block)) return;
    Gave(block);
    g_real.free(block);
}

void* calloc(size_t count, size_t size) noexcept {
    if (!g_ready) {
        if (size != 0 && count > SIZE_MAX / size) return nullptr;
        return EarlyAlloc(count * size);  // the static block starts zeroed and is never reused
    }
    if (size != 0 && count <= SIZE_MAX / size && !BudgetAllows(count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = g_real.calloc(count, size);
    Took(block);
    return block;
}

void* realloc(void* block, size_t size) noexcept {
    if (block == nullptr) return malloc(size);
    if (Early(block)) {
        void* moved = malloc(size);
        if (moved != nullptr) std::memcpy(moved, block, std::min<size_t>(size, g_early + sizeof g_early - static_cast<char*>(block)));
        return moved;
    }
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const size_t old = g_real.usable(block);
    if (size > old && !BudgetAllows(size - old)) {
        errno = ENOMEM;
        return nullptr;
    }
    Gave(block);
    void* moved = g_real.realloc(block, size);
    Took(moved != nullptr ? moved : block);
    return moved;
}

void* memalign(size_t alignment, size_t size) noexcept { return Aligned(alignment, size); }

void* aligned_alloc(size_t alignment, size_t size) noexcept { return Aligned(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = Aligned(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) noexcept { return Aligned(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(size_t size) noexcept {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return Aligned(page, (size + page - 1) / page * page);
}

size_t malloc_usable_size(void* block) noexcept {
    if (block == nullptr) return 0;
    if (Early(block)) return static_cast<size_t>(g_early + sizeof g_early - static_cast<char*>(block));
    return g_real.usable(block);
}

}  // extern "C"

void* operator new(size_t size) {
    if (void* block = NewBlock(size, 0)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* block = NewBlock(size, 0)) return block;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* block = NewBlock(size, static_cast<size_t>(alignment))) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) {
    if (void* block = NewBlock(size, static_cast<size_t>(alignment))) return block;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewBlock(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewBlock(size, static_cast<size_t>(alignment));
}
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { free(block); }
