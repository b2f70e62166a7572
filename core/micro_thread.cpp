// KestMicroThread: resuming, yielding and stopping a job's co-routine (see micro_thread.h).
#include "core/micro_thread.h"

#include <exception>
#include <new>

#include "core/report.h"

namespace {

// An allocation failure that ended a body, handed to the Resume that switched to it (one engine
// thread: the body that just ended is the only one that can have set it).
std::exception_ptr g_escaped;

}  // namespace

KestMicroThread::KestMicroThread(uint32_t stackSize, IKCallbackProc_v0* callback)
    : callback_(callback), stackSize_(stackSize) {}

KestMicroThread::~KestMicroThread() {
    // The derived parts are destroyed by now, so a body still paused here must not run again:
    // it would unwind through members that are gone. Its stack is freed as it stands (the
    // objects on it are not destroyed); Release and a subclass's destructor quit it before.
    if (fiber_ != nullptr && !finished_) {
        KestTrace().Print("KestMicroThread: destroyed with its body paused; the body's stack is freed without unwinding");
    }
    // A body that destroys its own micro-thread is still running on the stack: it is never freed
    // under it.
    if (outside_) FreeFiber();
}

uint32_t KestMicroThread::Release() {
    // While the count is still held, every part of the object stands: the paused body unwinds
    // now (its destructors may reach this object and derived members).
    if (KestRefCount == 1 && fiber_ != nullptr && outside_ && !finished_) Quit();
    return KestUnknown<IUnknown>::Release();
}

void KestMicroThread::Run() {}

void KestMicroThread::FreeFiber() {
    if (fiber_ == nullptr) return;
    kp::DeleteFiber(fiber_);
    fiber_ = nullptr;
}

void KestMicroThread::FiberBody(void* self) {
    auto* thread = static_cast<KestMicroThread*>(self);
    thread->finished_ = false;
    try {
        if (IKCallbackProc_v0* callback = thread->callback_.get()) {
            callback->Invoke();
        } else {
            thread->Run();
        }
    } catch (const KestMicroThreadQuitException&) {
        // The quit ends the body here.
    } catch (const std::bad_alloc&) {
        // Memory that cannot be had is no quiet end of the body: it goes on in the resumer,
        // up to the program's out-of-memory end. It cannot unwind past the fiber's first frame.
        g_escaped = std::current_exception();
    } catch (...) {
        // Anything else the body let escape ends it: it must not unwind past the fiber's first
        // frame.
        KestTrace().Print("KestMicroThread: the body ended on an exception it let escape");
    }
    thread->finished_ = true;
    // Returning ends the fiber: the platform switches back to the caller of Resume for good.
}

bool KestMicroThread::Resume() {
    // Only from outside the body: a body resuming itself would switch to its own fiber.
    if (!outside_) return !finished_;
    if (fiber_ == nullptr) {
        kp::ConvertThreadToFiber();
        fiber_ = kp::CreateFiber(stackSize_, &KestMicroThread::FiberBody, this);
        if (fiber_ == nullptr) return false;  // no stack: the body cannot run
    }
    caller_ = kp::GetCurrentFiber();
    outside_ = false;
    kp::SwitchToFiber(fiber_);
    outside_ = true;
    if (finished_) FreeFiber();
    if (g_escaped) {
        std::exception_ptr escaped = std::move(g_escaped);
        g_escaped = nullptr;
        std::rethrow_exception(escaped);
    }
    return !finished_;
}

void KestMicroThread::Yield() {
    if (outside_ || caller_ == nullptr) return;
    kp::SwitchToFiber(caller_);
    if (quitRequested_) {
        quitRequested_ = false;
        throw KestMicroThreadQuitException();
    }
}

void KestMicroThread::Quit() {
    if (finished_) return;
    quitRequested_ = true;
    if (!outside_) {
        quitRequested_ = false;
        throw KestMicroThreadQuitException();
    }
    if (fiber_ == nullptr) {
        // Never started: there is nothing to unwind, and the body never runs.
        quitRequested_ = false;
        finished_ = true;
        return;
    }
    Resume();
    FreeFiber();
}
