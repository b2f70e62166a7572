// The co-routine of the job tree: a job that holds a micro-thread runs one step of its body per
// frame, leaves its parent once the body ends, and stops the body where it stands when it is
// detached (the body unwinds, the fiber's stack is freed).
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/micro_thread.h"
#include "core/root_job.h"
#include "fake_sprites.h"

namespace micro_thread_test {
namespace {

using Strings = std::vector<std::string>;

// Logs its end, so a test sees that the body's frames were unwound.
struct Guard {
    Strings* log;
    ~Guard() { log->push_back("unwound"); }
};

// A body of `steps` steps (endless when negative), one per Resume.
class Stepper : public KestMicroThread {
public:
    Stepper(int32_t steps, Strings* log) : steps_(steps), log_(log) {}

protected:
    void Run() override {
        Guard guard{log_};
        for (int32_t i = 0; steps_ < 0 || i < steps_; ++i) {
            log_->push_back("step " + std::to_string(i));
            Yield();
        }
    }

private:
    int32_t steps_;
    Strings* log_;
};

class MicroThreadTest : public fake::RootTest {
protected:
    MicroThreadTest() : RootTest("main") {}

    // A job under the root holding a stepper; the root commits it at once.
    ref_ptr<KestJob> Attach(int32_t steps, ref_ptr<KestMicroThread>& thread) {
        ref_ptr<KestJob> job(new KestJob());
        thread = ref_ptr<KestMicroThread>(new Stepper(steps, &log));
        job->SetMicroThread(thread.get());
        root->AddChild(job.get(), 0);
        root->Step();
        return job;
    }

    Strings log;
};

TEST_F(MicroThreadTest, AStepPerFrameAndTheJobLeavesWhenTheBodyEnds) {
    ref_ptr<KestMicroThread> thread;
    ref_ptr<KestJob> job = Attach(3, thread);
    EXPECT_TRUE(log.empty()) << "the body starts with the job's first frame";
    const Strings frames[] = {
        {"step 0"},
        {"step 0", "step 1"},
        {"step 0", "step 1", "step 2"},
        {"step 0", "step 1", "step 2", "unwound"},  // the body ends: the job removes itself
    };
    for (const Strings& expected : frames) {
        root->FramePass();
        EXPECT_EQ(log, expected);
    }
    EXPECT_TRUE(thread->IsFinished());
    EXPECT_FALSE(thread->HasFiber()) << "the finished body's stack is freed";
    EXPECT_EQ(job->GetParent(), root.get()) << "the removal waits for the parent's next step";
    root->FramePass();
    EXPECT_EQ(job->GetParent(), nullptr);
    EXPECT_EQ(job->GetRoot(), nullptr);
    EXPECT_EQ(log.size(), 4u) << "a finished body is not run again";
}

TEST_F(MicroThreadTest, DetachingTheJobStopsTheBodyAndFreesItsStack) {
    const struct {
        const char* name;
        bool dropLastReference;  // else RemoveFromParent
    } cases[] = {{"removed", false}, {"only reference left", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ref_ptr<KestMicroThread> thread;
        ref_ptr<KestJob> job = Attach(-1, thread);
        root->FramePass();
        root->FramePass();
        EXPECT_EQ(log, (Strings{"step 0", "step 1"}));
        EXPECT_TRUE(thread->HasFiber());
        if (c.dropLastReference) {
            job.release();
        } else {
            job->RemoveFromParent();
        }
        root->FramePass();  // the root's commit runs the detach walk before any further step
        EXPECT_EQ(log, (Strings{"step 0", "step 1", "unwound"}));
        EXPECT_TRUE(thread->IsFinished());
        EXPECT_FALSE(thread->HasFiber());
        root->FramePass();
        EXPECT_EQ(log.size(), 3u);
    }
}

// Quit asked from inside the body ends it there, like a quit at its next Yield; a body that
// never ran is never started by a quit.
TEST_F(MicroThreadTest, QuitInsideTheBodyAndBeforeItsStart) {
    struct SelfQuit : KestMicroThread {
        Strings* log = nullptr;
        void Run() override {
            Guard guard{log};
            log->push_back("before");
            Quit();
            log->push_back("after");
        }
    };
    ref_ptr<SelfQuit> self(new SelfQuit());
    self->log = &log;
    EXPECT_FALSE(self->Resume());
    EXPECT_EQ(log, (Strings{"before", "unwound"}));
    EXPECT_FALSE(self->HasFiber());

    log.clear();
    ref_ptr<KestMicroThread> never(new Stepper(5, &log));
    never->Quit();
    EXPECT_TRUE(never->IsFinished());
    EXPECT_TRUE(log.empty());
}

// Memory that cannot be had inside a body is no quiet end of it: the allocation failure reaches
// the code that resumed the body (through a body that resumed it, too), with the body unwound
// and its stack freed. Any other exception the body lets escape still ends only the body.
TEST_F(MicroThreadTest, AnAllocationFailureInTheBodyReachesItsResumer) {
    struct Failing : KestMicroThread {
        int32_t yields = 0;
        bool allocation = true;
        KestMicroThread* inner = nullptr;  // resumed instead of failing itself
        Strings* log = nullptr;
        void Run() override {
            Guard guard{log};
            for (int32_t i = 0; i < yields; ++i) Yield();
            if (inner != nullptr) inner->Resume();
            else if (allocation) throw std::bad_alloc();
            else throw std::runtime_error("other");
        }
    };
    const struct {
        const char* what;
        int32_t yields;
        bool nested;
        bool allocation;
        bool reaches;
        Strings log;
    } cases[] = {
        {"at the first resume", 0, false, true, true, {"unwound"}},
        {"after a yield", 1, false, true, true, {"unwound"}},
        {"in a body that another body resumed", 0, true, true, true, {"unwound", "unwound"}},
        {"another exception", 0, false, false, false, {"unwound"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        ref_ptr<Failing> inner(new Failing());
        inner->log = &log;
        inner->allocation = c.allocation;
        ref_ptr<Failing> outer(new Failing());
        outer->log = &log;
        outer->yields = c.yields;
        outer->allocation = c.allocation;
        if (c.nested) outer->inner = inner.get();
        bool reached = false;
        try {
            for (int32_t i = 0; i <= c.yields; ++i) outer->Resume();
        } catch (const std::bad_alloc&) {
            reached = true;
        }
        EXPECT_EQ(reached, c.reaches);
        EXPECT_TRUE(outer->IsFinished());
        EXPECT_FALSE(outer->HasFiber());
        if (c.nested) {
            EXPECT_FALSE(inner->HasFiber());
        }
        EXPECT_EQ(log, c.log);
    }
}

// The callback, when given, is the body.
TEST_F(MicroThreadTest, ACallbackIsTheBody) {
    struct Owner {
        KestMicroThread* thread = nullptr;
        int32_t steps = 0;
        void Body() {
            for (;;) {
                ++steps;
                thread->Yield();
            }
        }
    } owner;
    ref_ptr<IKCallbackProc_v0> callback = KestCreateCallback_mv0(&owner, &Owner::Body);
    ref_ptr<KestMicroThread> thread(new KestMicroThread(64 * 1024, callback.get()));
    owner.thread = thread.get();
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(thread->Resume());
    EXPECT_EQ(owner.steps, 5);
    thread->Quit();
    EXPECT_FALSE(thread->HasFiber());
    EXPECT_EQ(owner.steps, 5);
}

// What a paused body finds of the object it runs for when that object is destroyed: its
// unwinding reads a member of the derived class (a flag its destructor clears, and a vector
// whose storage the destructor frees, which the address sanitizer and valgrind watch).
struct Members {
    bool alive = true;
    std::vector<int32_t> steps;
    ~Members() { alive = false; }
};

// The body's end, as it finds the members: "unwound whole after N steps" or "... torn".
struct Witness {
    const Members* members;
    Strings* log;
    ~Witness() {
        const bool whole = members->alive;
        log->push_back(std::string("unwound ") + (whole ? "whole" : "torn") + " after " +
                       std::to_string(whole ? members->steps.size() : 0) + " steps");
    }
};

// A subclass whose body steps on its own member.
class Counter : public KestMicroThread {
public:
    explicit Counter(Strings* log) : log_(log) {}

protected:
    void Run() override {
        Witness witness{&members_, log_};
        for (;;) {
            members_.steps.push_back(static_cast<int32_t>(members_.steps.size()));
            Yield();
        }
    }

private:
    Members members_;
    Strings* log_;
};

// A job whose micro-thread's body is one of its own methods, stepping on the job's member.
class CountingJob : public KestJob {
public:
    explicit CountingJob(Strings* log) : log_(log) {
        ref_ptr<IKCallbackProc_v0> body = KestCreateCallback_mv0(this, &CountingJob::Body);
        SetMicroThread(ref_ptr<KestMicroThread>(new KestMicroThread(64 * 1024, body.get())).get());
    }

private:
    void Body() {
        Witness witness{&members_, log_};
        for (;;) {
            members_.steps.push_back(static_cast<int32_t>(members_.steps.size()));
            GetMicroThread()->Yield();
        }
    }

    Members members_;
    Strings* log_;
};

// Destroying the holder of a paused body unwinds the body while the members it uses stand,
// however the last reference goes; the fiber is freed with it.
TEST_F(MicroThreadTest, APausedBodyUnwindsBeforeTheMembersItUsesAreDestroyed) {
    enum How { kThreadReleased, kJobReleased, kJobOfASubclassReleased, kJobLeavesTheRootAndIsReleased };
    const struct {
        const char* name;
        How how;
    } cases[] = {
        {"the subclass's last reference goes", kThreadReleased},
        {"the job holding the subclass goes, never rooted", kJobReleased},
        {"the job whose method is the body goes, never rooted", kJobOfASubclassReleased},
        {"the job whose method is the body is released under the root", kJobLeavesTheRootAndIsReleased},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ref_ptr<KestJob> job;
        ref_ptr<KestMicroThread> thread;
        if (c.how == kThreadReleased) {
            thread = ref_ptr<KestMicroThread>(new Counter(&log));
        } else if (c.how == kJobReleased) {
            job = ref_ptr<KestJob>(new KestJob());
            job->SetMicroThread(ref_ptr<KestMicroThread>(new Counter(&log)).get());
        } else {
            job = ref_ptr<KestJob>(new CountingJob(&log));
        }
        if (c.how == kJobLeavesTheRootAndIsReleased) {
            root->AddChild(job.get(), 0);
            root->Step();
            root->FramePass();
            root->FramePass();
        } else {
            KestMicroThread* body = thread.get() != nullptr ? thread.get() : job->GetMicroThread();
            EXPECT_TRUE(body->Resume());
            EXPECT_TRUE(body->Resume());
            EXPECT_TRUE(body->HasFiber());
        }
        EXPECT_TRUE(log.empty()) << "the body is paused";
        thread.release();
        job.release();
        if (c.how == kJobLeavesTheRootAndIsReleased) root->FramePass();  // the root drops the job
        EXPECT_EQ(log, (Strings{"unwound whole after 2 steps"}));
    }
}

}  // namespace
}  // namespace micro_thread_test
