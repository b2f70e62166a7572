// The job tree under a root job: queued changes committed by the parent's Step, children added
// by hooks inside a Step, the attach (pre-order) and detach (post-order) walks, moves within,
// out of and into a rooted tree, and the focus, capture and scope handed back on leaving.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/root_job.h"
#include "fake_sprites.h"

using Strings = std::vector<std::string>;

namespace {

constexpr uint32_t kUI = 0x1001;

// A sprite that also records the job hooks. "attach:x" and "detach:x" are logged with a "!"
// when the job's root is not the test's root at that moment; "attach:x" also checks that the
// parent already has its root (parents are attached before their children).
class Rec : public fake::Sprite {
public:
    Rec(const char* name, uint32_t flags, KestRootJob* expectedRoot) : fake::Sprite(name, flags), root_(expectedRoot) {}
    ~Rec() override { fake::calls.push_back("dtor:" + Name()); }

    void OnFrame() override {
        fake::calls.push_back("frame:" + Name());
        if (frameHook) frameHook(this);
    }
    void OnAttachedToRoot() override {
        const bool ok = GetRoot() == root_ && GetParent() && GetParent()->GetRoot() == root_;
        fake::calls.push_back("attach:" + Name() + (ok ? "" : "!"));
        if (attachHook) attachHook(this);
    }
    void OnDetach() override {
        fake::calls.push_back("detach:" + Name() + (GetRoot() == root_ ? "" : "!"));
        if (detachHook) detachHook(this);
    }

    std::function<void(Rec*)> frameHook, attachHook, detachHook;

private:
    KestRootJob* root_;
};

using RecRef = ref_ptr<Rec>;

std::string Name(KestJob* job) { return job ? static_cast<fake::Sprite*>(job)->Name() : "-"; }

std::string Children(KestJob* parent) {
    std::string out;
    KestJobEnumHandle h = parent->BeginEnum();
    while (KestJob* child = parent->NextEnum(h)) out += Name(child);
    parent->EndEnum(h);
    return out;
}

uint32_t Count(KestJob* job) {
    job->AddRef();
    return job->Release();
}

// The log entries that start with one of the prefixes, in order.
Strings Log(std::initializer_list<const char*> prefixes) {
    Strings out;
    for (const std::string& c : fake::calls) {
        for (const char* p : prefixes) {
            if (c.rfind(p, 0) == 0) {
                out.push_back(c);
                break;
            }
        }
    }
    return out;
}

Strings Concat(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Strings HookLog() { return Log({"attach:", "detach:", "release:", "dtor:", "frame:"}); }

class JobRootedTest : public fake::RootTest {
protected:
    JobRootedTest() : RootTest("main") {}

    RecRef Make(const char* name, uint32_t flags = 0) { return RecRef(new Rec(name, flags, root.get())); }

    // A job committed under parent (by the parent's Step when the parent is rooted).
    RecRef Child(KestJob* parent, const char* name, int32_t order = 0, uint32_t flags = 0) {
        RecRef job = Make(name, flags);
        parent->AddChild(job.get(), order);
        if (parent->GetRoot()) parent->Step();
        return job;
    }
};

// Every queued change of a rooted parent's children waits for the parent's Step.
TEST_F(JobRootedTest, ChangesWaitForTheParentsStepAndCommitThere) {
    struct Case {
        const char* name;
        bool committedFirst;  // k is a committed child of P before the action
        std::function<void(KestJob* p, RecRef& k)> act;
        const char* before;  // P's children after the action, before P's Step
        const char* after;   // and after it
        Strings log;         // hooks run by P's Step
        bool parentAfter;    // k's parent is P after the Step
    };
    const Case cases[] = {
        {"add", false, [](KestJob* p, RecRef& k) { p->AddChild(k.get(), 0); }, "", "k", {"attach:k"}, true},
        {"add then remove", false,
         [](KestJob* p, RecRef& k) {
             p->AddChild(k.get(), 0);
             k->RemoveFromParent();
             EXPECT_EQ(k->GetParent(), nullptr);  // it never joined
         },
         "", "", {}, false},
        {"remove", true, [](KestJob*, RecRef& k) { k->RemoveFromParent(); }, "k", "", {"detach:k"}, false},
        {"remove then add again", true,
         [](KestJob* p, RecRef& k) {
             k->RemoveFromParent();
             p->AddChild(k.get(), 0);
         },
         "k", "k", {}, true},
        {"only reference", true, [](KestJob*, RecRef& k) { k.release(); }, "k", "", {"detach:k", "dtor:k"}, false},
        {"persistent only reference", true,
         [](KestJob*, RecRef& k) {
             k->MarkPersistent();
             k.release();
         },
         "k", "k", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecRef p = Child(root.get(), "P");
        RecRef k = Make("k");
        if (c.committedFirst) {
            p->AddChild(k.get(), 0);
            p->Step();
            ASSERT_EQ(k->GetRoot(), root.get());
        }
        c.act(p.get(), k);
        EXPECT_EQ(Children(p.get()), c.before);
        if (k.get()) {
            EXPECT_EQ(k->GetRoot(), c.committedFirst ? root.get() : nullptr);
        }
        fake::calls.clear();
        p->Step();
        EXPECT_EQ(Children(p.get()), c.after);
        EXPECT_EQ(HookLog(), Concat({"frame:P"}, c.log));
        if (k.get()) {
            EXPECT_EQ(k->GetParent(), c.parentAfter ? p.get() : nullptr);
            EXPECT_EQ(k->GetRoot(), c.parentAfter ? root.get() : nullptr);
            EXPECT_EQ(Count(k.get()), c.parentAfter ? 2u : 1u);
        }
        p->RemoveFromParent();
        root->Step();
    }
}

// Hooks that run inside a Step (the parent's frame hook, the attach hook of a child being
// committed, the detach hook of a child being dropped) may add a child: it is committed, with
// its attach walk, before that Step returns.
TEST_F(JobRootedTest, ChildAddedByAHookIsCommittedInTheSameStep) {
    enum Hook { kFrame, kAttach, kDetach };
    struct Case {
        const char* name;
        Hook hook;
        Strings log;
        const char* children;  // P's children after the Step
    };
    const Case cases[] = {
        {"frame hook", kFrame, {"frame:P", "attach:c"}, "c"},
        {"attach hook", kAttach, {"frame:P", "attach:b", "attach:c"}, "bc"},
        {"detach hook", kDetach, {"frame:P", "detach:b", "attach:c"}, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecRef p = Child(root.get(), "P");
        RecRef b = Make("b");
        RecRef added = Make("c");
        auto addC = [&](Rec*) {
            if (!added->HasParent()) p->AddChild(added.get(), 1);
        };
        switch (c.hook) {
        case kFrame:
            p->frameHook = addC;
            break;
        case kAttach:
            b->attachHook = addC;
            p->AddChild(b.get(), 0);
            break;
        case kDetach:
            p->AddChild(b.get(), 0);
            p->Step();
            b->detachHook = addC;
            b->RemoveFromParent();
            break;
        }
        fake::calls.clear();
        p->Step();
        EXPECT_EQ(HookLog(), c.log);  // the frame hook runs once, however often the commit repeats
        EXPECT_EQ(Children(p.get()), c.children);
        EXPECT_EQ(added->GetRoot(), root.get());
        EXPECT_EQ(added->GetParent(), p.get());
        p->RemoveFromParent();
        root->Step();
    }
}

// Joining runs the attach walk parents first, children in ascending order; leaving runs the
// detach walk children first, last child first, with the root still set in each hook.
TEST_F(JobRootedTest, AttachWalkIsPreOrderAndDetachWalkPostOrder) {
    RecRef p = Child(root.get(), "P");
    fake::calls.clear();
    // a { c(0), b(1) { d(0), e(0) } }, built outside the tree: no hook runs.
    RecRef a = Make("a");
    RecRef b = Child(a.get(), "b", 1, 3);
    RecRef c = Child(a.get(), "c", 0);
    RecRef d = Child(b.get(), "d", 0, 3);
    RecRef e = Child(b.get(), "e", 0);
    a->Step();
    EXPECT_TRUE(HookLog().empty());  // no root: no frame hook either

    fake::calls.clear();
    p->AddChild(a.get(), 0);
    p->Step();
    EXPECT_EQ(Log({"attach:"}), (Strings{"attach:a", "attach:c", "attach:b", "attach:d", "attach:e"}));
    for (Rec* job : {a.get(), b.get(), c.get(), d.get(), e.get()}) EXPECT_EQ(job->GetRoot(), root.get()) << job->Name();
    fake::calls.clear();
    a->Step();
    EXPECT_EQ(HookLog(), Strings{"frame:a"});  // rooted now

    fake::calls.clear();
    a->RemoveFromParent();
    p->Step();
    // Sprites that keep a draw state (flags 3) give it up, with a reset, after their hook.
    EXPECT_EQ(Log({"detach:", "release:"}), (Strings{"detach:e", "detach:d", "release:d:reset", "detach:b",
                                                      "release:b:reset", "detach:c", "detach:a"}));
    for (Rec* job : {a.get(), b.get(), c.get(), d.get(), e.get()}) EXPECT_EQ(job->GetRoot(), nullptr) << job->Name();
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a.get());  // the subtree stays whole
    EXPECT_EQ(Children(a.get()), "cb");
    EXPECT_EQ(Children(b.get()), "de");
}

// Moves of a rooted job k (flags 3, with a child kk of flags 3) under P, by the new parent:
// within the tree both lists change at once and no walk runs; out of the tree (code 4) the old
// parent's Step runs the move-away walk (draw states kept, no detach hook); a plain removal
// (code 2) runs the detach walk; a job that comes into the tree from a parent without root
// gets the attach walk.
TEST_F(JobRootedTest, MovesWithinOutOfAndIntoARootedTree) {
    enum Kind { kWithin, kOut, kRemoved, kInto };
    struct Case {
        const char* name;
        Kind kind;
        const char* oldBefore;  // the old parent's children right after the move
        const char* newBefore;  // the new parent's children right after the move
        Strings log;            // hooks run by the Steps of both parents
    };
    const Case cases[] = {
        {"within the tree", kWithin, "", "k", {}},
        {"out of the tree", kOut, "k", "k", {"release:kk:keep", "release:k:keep"}},
        {"removed", kRemoved, "k", "", {"detach:kk", "release:kk:reset", "detach:k", "release:k:reset"}},
        {"into the tree", kInto, "", "", {"attach:k", "attach:kk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecRef p = Child(root.get(), "P");
        RecRef q = Child(root.get(), "Q");
        RecRef u = Make("U");  // no root
        KestJob* oldParent = c.kind == kInto ? u.get() : p.get();
        KestJob* newParent = c.kind == kWithin ? q.get() : (c.kind == kOut ? u.get() : p.get());
        RecRef k = Child(oldParent, "k", 0, 3);
        RecRef kk = Child(k.get(), "kk", 0, 3);
        KestRootJob* rootBefore = k->GetRoot();

        fake::calls.clear();
        if (c.kind == kRemoved) {
            k->RemoveFromParent();
        } else {
            newParent->AddChild(k.get(), 0);
        }
        EXPECT_EQ(Children(oldParent), c.oldBefore);
        EXPECT_EQ(Children(c.kind == kRemoved ? q.get() : newParent), c.newBefore);
        EXPECT_EQ(k->GetRoot(), rootBefore);
        EXPECT_TRUE(Log({"attach:", "detach:", "release:"}).empty());

        p->Step();
        q->Step();
        EXPECT_EQ(Log({"attach:", "detach:", "release:"}), c.log);
        EXPECT_EQ(Children(oldParent), "");
        const bool rooted = c.kind == kWithin || c.kind == kInto;
        for (Rec* job : {k.get(), kk.get()}) EXPECT_EQ(job->GetRoot(), rooted ? root.get() : nullptr) << job->Name();
        EXPECT_EQ(k->GetParent(), c.kind == kRemoved ? nullptr : newParent);
        if (c.kind != kRemoved) {
            EXPECT_EQ(Children(newParent), "k");
        }
        // Held by the test and by the new parent's entry, nothing else.
        EXPECT_EQ(Count(k.get()), c.kind == kRemoved ? 1u : 2u);
        p->RemoveFromParent();
        q->RemoveFromParent();
        root->Step();
    }
}

// A job that comes from the tree of another root (the sound device keeps a second one) leaves
// that tree at once, with its detach walk there, and joins this one at the new parent's Step.
TEST_F(JobRootedTest, JobFromAnotherRootedTreeIsDetachedThereAndAttachedHere) {
    ref_ptr<KestRootJob> other(new KestRootJob());
    RecRef p = Child(root.get(), "P");
    RecRef k = Child(other.get(), "k");
    ASSERT_EQ(k->GetRoot(), other.get());

    fake::calls.clear();
    p->AddChild(k.get(), 0);
    EXPECT_EQ(Children(other.get()), "");
    EXPECT_EQ(Children(p.get()), "");
    EXPECT_EQ(Log({"attach:", "detach:"}), Strings{"detach:k!"});  // "!": under the other root
    EXPECT_EQ(k->GetRoot(), nullptr);
    EXPECT_EQ(k->GetParent(), p.get());

    p->Step();
    EXPECT_EQ(Children(p.get()), "k");
    EXPECT_EQ(Log({"attach:", "detach:"}), (Strings{"detach:k!", "attach:k"}));
    EXPECT_EQ(k->GetRoot(), root.get());
    EXPECT_EQ(Count(k.get()), 2u);
}

// The focus, the capture and the focus scope point at jobs the root does not hold: when such a
// job (or an ancestor) leaves the tree, the root lets go of it; a move within the tree keeps it.
TEST_F(JobRootedTest, LeavingTheTreeHandsBackFocusCaptureAndScope) {
    enum Action { kRemoveS, kRemoveW, kRemoveX, kMoveSOut, kMoveSWithin };
    struct Case {
        const char* name;
        bool capture;  // S holds the capture (and so the focus)
        bool scope;    // W is the focus scope
        Action action;
        const char* focus;  // afterwards
        const char* captured;
        const char* scoped;
    };
    const Case cases[] = {
        {"focused job removed", false, false, kRemoveS, "-", "-", "-"},
        {"captured job removed", true, false, kRemoveS, "-", "-", "-"},
        {"ancestor of the focus and scope removed", false, true, kRemoveW, "-", "-", "-"},
        {"captured job under the scope removed", true, true, kRemoveS, "-", "-", "W"},
        {"captured job moved out of the tree", true, false, kMoveSOut, "-", "-", "-"},
        {"captured job moved within the tree", true, false, kMoveSWithin, "S", "S", "-"},
        {"another job removed", true, true, kRemoveX, "S", "S", "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // root { W { S }, X }, all interface sprites.
        RecRef w = Child(root.get(), "W", 0, kUI);
        RecRef s = Child(w.get(), "S", 0, kUI);
        RecRef x = Child(root.get(), "X", 1, kUI);
        RecRef u = Make("U");
        for (Rec* job : {w.get(), s.get(), x.get()}) job->Place(0, 0, 10, 10);
        root->FramePass();  // world states: visible
        if (c.scope) root->SetFocusScope(w.get());
        ASSERT_EQ(c.capture ? root->SetCaptureSprite(s.get()) : root->SetFocusSprite(s.get()), S_OK);

        fake::calls.clear();
        switch (c.action) {
        case kRemoveS: s->RemoveFromParent(); break;
        case kRemoveW: w->RemoveFromParent(); break;
        case kRemoveX: x->RemoveFromParent(); break;
        case kMoveSOut: u->AddChild(s.get(), 0); break;
        case kMoveSWithin: x->AddChild(s.get(), 0); break;
        }
        root->FramePass();
        EXPECT_EQ(Name(root->GetFocusSprite()), c.focus);
        EXPECT_EQ(Name(root->GetCaptureSprite()), c.captured);
        EXPECT_EQ(Name(root->GetFocusScope()), c.scoped);
        const bool lost = std::string(c.focus) == "-";
        EXPECT_EQ(Log({"lost:"}), lost ? Strings{"lost:S"} : Strings{});
        root->RemoveAllChildren();
        EXPECT_EQ(root->GetFocusSprite(), nullptr);
        EXPECT_EQ(root->GetCaptureSprite(), nullptr);
        EXPECT_EQ(root->GetFocusScope(), nullptr);
    }
}

}  // namespace

// Many queued removals in one Step: the children that stay keep their order (ascending order,
// equal orders in commit order), the dropped ones are detached in the order of the child list
// whatever the order of the queue, a removal superseded by a new addition keeps its child, and
// a job removed twice is dropped once.
TEST_F(JobRootedTest, ManyQueuedRemovalsKeepTheOrderOfTheChildrenThatStay) {
    constexpr int kCount = 3000;
    RecRef p = Child(root.get(), "P");
    std::vector<RecRef> kids;
    for (int i = 0; i < kCount; ++i) {
        kids.push_back(Make(("c" + std::to_string(i)).c_str()));
        p->AddChild(kids.back().get(), i % 7);
    }
    p->Step();
    // Child list order: by order value, then by index (the commit order).
    std::vector<int> listed;
    for (int order = 0; order < 7; ++order) {
        for (int i = order; i < kCount; i += 7) listed.push_back(i);
    }
    const auto removed = [](int i) { return i % 2 == 1 && i % 6 != 1; };
    for (int i = kCount - 1; i >= 0; --i) {
        if (i % 2 == 1) kids[i]->RemoveFromParent();
    }
    for (int i = 1; i < kCount; i += 6) p->AddChild(kids[i].get(), i % 7);  // supersedes the removal
    for (int i = 3; i < kCount; i += 6) kids[i]->RemoveFromParent();         // a second time
    fake::calls.clear();
    p->Step();

    Strings expectedChildren, expectedLog{"frame:P"};
    for (int i : listed) {
        (removed(i) ? expectedLog : expectedChildren).push_back((removed(i) ? "detach:c" : "c") + std::to_string(i));
    }
    Strings children;
    KestJobEnumHandle h = p->BeginEnum();
    while (KestJob* child = p->NextEnum(h)) children.push_back(Name(child));
    p->EndEnum(h);
    EXPECT_EQ(children, expectedChildren);
    EXPECT_EQ(HookLog(), expectedLog);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(kids[i]->GetParent(), removed(i) ? nullptr : p.get()) << i;
        ASSERT_EQ(Count(kids[i].get()), removed(i) ? 1u : 2u) << i;
    }
    p->RemoveFromParent();
    root->Step();
}
