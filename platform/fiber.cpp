// Fibers on POSIX user contexts (see fiber.h): stacks from mmap with a guard page, and the
// address sanitizer told of every switch.
#include "platform/fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KP_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KP_FIBER_ASAN 1
#endif
#endif
#ifdef KP_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace kp {

struct FiberRecord {
    ucontext_t context{};
    void* mapping = nullptr;  // the stack with its guard page; null for the thread's own fiber
    size_t mappingSize = 0;
    void* stack = nullptr;  // the usable stack, above the guard page
    size_t stackSize = 0;
    FIBER_START_ROUTINE start = nullptr;
    void* parameter = nullptr;
    FiberRecord* returnTo = nullptr;  // the fiber that last switched to this one
    bool ended = false;               // the start routine returned
    // The stack's bounds as the address sanitizer knows them: a fiber's own stack, and for the
    // thread's fiber what the sanitizer reported when the thread first left it.
    const void* sanitizerBottom = nullptr;
    size_t sanitizerSize = 0;
};

namespace {

constexpr size_t kDefaultStack = size_t{1} << 20;
constexpr size_t kLeastStack = size_t{64} << 10;

thread_local FiberRecord tThreadFiber;
thread_local bool tConverted = false;
thread_local FiberRecord* tCurrent = nullptr;
thread_local FiberRecord* tPrevious = nullptr;  // the fiber that made the last switch

// Without the two calls around a switch, the sanitizer takes the fiber's frames for a stack
// overflow or reports false errors when an exception unwinds inside the fiber. A null
// fakeStack tells it the stack being left is left for good.
void BeginSwitch(void** fakeStack, FiberRecord* to) {
#ifdef KP_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, to->sanitizerBottom, to->sanitizerSize);
#else
    (void)fakeStack;
    (void)to;
#endif
}

void EndSwitch(void* fakeStack, FiberRecord* from) {
#ifdef KP_FIBER_ASAN
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
    if (from != nullptr && from->mapping == nullptr) {
        from->sanitizerBottom = bottom;
        from->sanitizerSize = size;
    }
#else
    (void)fakeStack;
    (void)from;
#endif
}

void Trampoline() {
    FiberRecord* self = tCurrent;
    EndSwitch(nullptr, tPrevious);
    self->start(self->parameter);
    // The routine is over: back for good to the fiber that switched here last.
    self->ended = true;
    FiberRecord* to = self->returnTo;
    tPrevious = self;
    tCurrent = to;
    BeginSwitch(nullptr, to);
    setcontext(&to->context);
    std::abort();  // setcontext returns only on failure
}

}  // namespace

FIBER ConvertThreadToFiber() {
    if (!tConverted) {
        tConverted = true;
        tCurrent = &tThreadFiber;
    }
    return &tThreadFiber;
}

FIBER GetCurrentFiber() { return tCurrent; }

FIBER CreateFiber(uint32_t stackSize, FIBER_START_ROUTINE start, void* parameter) {
    if (start == nullptr || !tConverted) return nullptr;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = stackSize != 0 ? stackSize : kDefaultStack;
    if (size < kLeastStack) size = kLeastStack;
    size = (size + page - 1) / page * page;
    void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    // The lowest page stays inaccessible: an overflow of the stack faults there instead of
    // writing over whatever lies below it.
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        munmap(mapping, size + page);
        return nullptr;
    }
    auto* fiber = new FiberRecord();
    fiber->mapping = mapping;
    fiber->mappingSize = size + page;
    fiber->stack = static_cast<char*>(mapping) + page;
    fiber->stackSize = size;
    fiber->sanitizerBottom = fiber->stack;
    fiber->sanitizerSize = size;
    fiber->start = start;
    fiber->parameter = parameter;
    if (getcontext(&fiber->context) != 0) {
        munmap(mapping, fiber->mappingSize);
        delete fiber;
        return nullptr;
    }
    fiber->context.uc_stack.ss_sp = fiber->stack;
    fiber->context.uc_stack.ss_size = size;
    fiber->context.uc_link = nullptr;
    makecontext(&fiber->context, Trampoline, 0);
    return fiber;
}

void SwitchToFiber(FIBER fiber) {
    FiberRecord* from = tCurrent;
    if (fiber == nullptr || from == nullptr || fiber == from || fiber->ended) return;
    fiber->returnTo = from;
    tPrevious = from;
    tCurrent = fiber;
    void* fakeStack = nullptr;
    // getcontext and setcontext rather than swapcontext: the address sanitizer's swapcontext
    // hook warns on every run that it may report falsely, while the two calls around the
    // switch already tell it everything it needs. getcontext returns a second time when
    // another fiber switches back here; `resumed` (kept in memory) tells the two apart.
    volatile bool resumed = false;
    getcontext(&from->context);
    if (!resumed) {
        resumed = true;
        BeginSwitch(&fakeStack, fiber);
        setcontext(&fiber->context);
        std::abort();  // setcontext returns only on failure
    }
    EndSwitch(fakeStack, tPrevious);
}

void DeleteFiber(FIBER fiber) {
    if (fiber == nullptr || fiber == tCurrent || fiber == &tThreadFiber || fiber->mapping == nullptr) return;
#ifdef KP_FIBER_ASAN
    // Frames left on a stopped fiber keep their poisoned shadow; the next mapping at this
    // address must not inherit it.
    __asan_unpoison_memory_region(fiber->stack, fiber->stackSize);
#endif
    munmap(fiber->mapping, fiber->mappingSize);
    delete fiber;
}

}  // namespace kp
