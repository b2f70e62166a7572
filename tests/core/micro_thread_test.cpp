// The co-routine of the job tree: a job that holds a micro-thread runs one step of its body per
// frame, leaves its parent once the body ends, and stops the body where it stands when it is
// detached (the body unwinds, the fiber's stack is freed).
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace micro_thread_test
