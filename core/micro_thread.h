// KestMicroThread: a co-routine that a job holds and resumes once per frame. Its body runs on
// a fiber of its own; each Yield hands control back to the job's frame, and the next frame's
// Resume continues after it. The job's base hooks resume it (OnFrame) and stop it (OnDetach,
// and the job's last Release); see KestJob::SetMicroThread.
//
//   class Walker : public KestMicroThread {
//       void Run() override { for (int i = 0; i < 3; ++i) { Step(i); Yield(); } }
//   };
//   job->SetMicroThread(ref_ptr<KestMicroThread>(new Walker()).get());  // a step per frame
//
// Quit stops the body where it stands: its pending Yield throws the quit exception, which
// unwinds the body (its destructors run) into the catch-all of the fiber, and the fiber and
// its stack are freed.
//
// A body paused at a Yield still uses the object it runs for. The last Release quits it
// before any part of the micro-thread is destroyed, so the unwinding body still finds the
// members of a derived class; the destructor never resumes it (by then those members are
// gone). A subclass that may be destroyed otherwise than by its last Release (a member or a
// local object) calls Quit in its own destructor.
#pragma once
#include <cstdint>

#include "core/exception.h"
#include "core/object.h"
#include "platform/fiber.h"

class KestMicroThread : public KestUnknown<IUnknown> {
public:
    // Thrown inside the body by Quit and by a Yield after a quit request.
    class KestMicroThreadQuitException : public KestException {
    public:
        KestMicroThreadQuitException() : KestException(0) {}
    };

    // stackSize: the fiber's stack in bytes (0: the platform's default). The callback, when
    // given, is the body; otherwise Run is.
    explicit KestMicroThread(uint32_t stackSize = 0, IKCallbackProc_v0* callback = nullptr);
    ~KestMicroThread() override;

    // At the last reference, a paused body is quit first (see above), then the object goes.
    uint32_t Release() override;

    // Runs the body until its next Yield or its end. True while the body has not finished.
    // The holder keeps the micro-thread alive across the call (the job does).
    bool Resume();
    // Stops the body. From inside the body it throws the quit exception; from outside it
    // resumes the body once so that its pending Yield throws, then frees the fiber.
    void Quit();
    // From inside the body: back to the caller of Resume until the next Resume. Throws the
    // quit exception when a quit was asked meanwhile.
    void Yield();

    bool IsFinished() const { return finished_; }
    // True while control is inside the body (between a Resume and the body's Yield or end).
    bool IsRunning() const { return !outside_; }
    bool HasFiber() const { return fiber_ != nullptr; }

    KestMicroThread(const KestMicroThread&) = delete;
    KestMicroThread& operator=(const KestMicroThread&) = delete;

protected:
    // The body when no callback is given; the base does nothing.
    virtual void Run();

private:
    static void FiberBody(void* self);
    void FreeFiber();

    ref_ptr<IKCallbackProc_v0> callback_;
    uint32_t stackSize_;
    bool outside_ = true;  // control is outside the fiber
    bool finished_ = false;
    bool quitRequested_ = false;
    kp::FIBER fiber_ = nullptr;
    kp::FIBER caller_ = nullptr;  // the fiber that resumed the body last
};
