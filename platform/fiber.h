// Fibers: co-routines that run on stacks of their own, switched by hand on the engine's one
// thread, in the shape of the Windows fiber calls the engine's micro-threads were built on.
//
//   kp::FIBER main = kp::ConvertThreadToFiber();
//   kp::FIBER f = kp::CreateFiber(0, Body, &state);   // Body(&state) runs at the first switch
//   kp::SwitchToFiber(f);                              // ...until Body switches back to main
//   kp::DeleteFiber(f);
//
// Each fiber has its own stack with a guard page below it. A start routine that returns ends
// its fiber: control goes back for good to the fiber that last switched to it, and the fiber
// may then only be deleted. Switches keep the address sanitizer informed of the stack in use,
// so exceptions thrown and caught inside a fiber unwind cleanly under it.
#pragma once
#include <cstdint>

namespace kp {

struct FiberRecord;
using FIBER = FiberRecord*;
using FIBER_START_ROUTINE = void (*)(void* parameter);

// The calling thread's own fiber, made on the first call (the same handle afterwards). It is
// the fiber that switches into the others; it is never deleted.
FIBER ConvertThreadToFiber();
// The fiber running now; null before ConvertThreadToFiber.
FIBER GetCurrentFiber();
// A new fiber with a stack of at least stackSize bytes (0: 1 MiB); its routine starts at the
// first switch to it. Null when the stack cannot be made. Needs ConvertThreadToFiber first.
FIBER CreateFiber(uint32_t stackSize, FIBER_START_ROUTINE start, void* parameter);
// Saves the running fiber and continues the given one where it stopped.
void SwitchToFiber(FIBER fiber);
// Frees a fiber and its stack. Never the running fiber nor the thread's own one; a fiber
// stopped in the middle of its routine is freed without unwinding it.
void DeleteFiber(FIBER fiber);

}  // namespace kp
