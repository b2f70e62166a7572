// The job tree: every object that lives on screen or needs work once per frame is a KestJob.
//
// A job owns its children, kept in ascending order of a signed order value (equal orders in
// the order in which they were committed). Changes of a job's children made while the job is
// part of a rooted tree are queued and committed by the job's next Step, so a frame pass never
// sees a child list change under it; a move between two parents of a rooted tree is applied
// at once. In a tree without a root, AddChild commits before it returns.
#pragma once
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/micro_thread.h"
#include "core/object.h"

class KestRootJob;
class KestJob;

// Opaque enumeration handle of KestJob::BeginEnum / BeginEnumReverse.
struct KestJobEnumRecord;
using KestJobEnumHandle = KestJobEnumRecord*;

// Callback of the pre-order and post-order walks.
using KestJobCallback = IKCallbackProc_v1<KestJob*>;

class KestJob : public KestUnknown<IUnknown> {
public:
    // Operation codes of QueueOp.
    enum : int32_t {
        kOpAdd = 1,        // add a new child (queued)
        kOpRemove = 2,     // remove a child (queued, or cancels a queued addition)
        kOpArrive = 3,     // add a child that arrives from another parent (tree without root)
        kOpLeave = 4,      // remove a child that leaves for another parent (tree without root)
        kOpInsertNow = 5,  // insert into the children at once (move under a root)
        kOpEraseNow = 6,   // erase from the children at once (move under a root)
    };

    // IUnknown (KestUnknown): plain count, deleted at 0; QueryInterface always fails.
    KestJob();
    // At the last reference, a paused micro-thread is quit first (see SetMicroThread).
    uint32_t Release() override;

    // The virtual operations, in slot order.
    ~KestJob() override;
    virtual KestRootJob* GetRoot();
    virtual KestJob* GetParent();
    virtual int32_t GetOrder();
    virtual HRESULT AddChild(KestJob* job, int32_t order);
    virtual HRESULT RemoveFromParent();
    virtual bool HasParent();
    virtual uint32_t GetFlags();
    virtual HRESULT SetFlags(uint32_t flags);
    virtual void MarkPersistent();
    virtual bool IsPersistent();
    virtual KestJobEnumHandle BeginEnum();
    virtual KestJob* NextEnum(KestJobEnumHandle handle);
    virtual HRESULT EndEnum(KestJobEnumHandle handle);
    virtual KestJobEnumHandle BeginEnumReverse();
    virtual KestJob* NextEnumReverse(KestJobEnumHandle handle);
    virtual HRESULT EndEnumReverse(KestJobEnumHandle handle);
    // Called after the attach walk has set the job's root (parents before children).
    virtual void OnAttachedToRoot();
    // Called by Step once per frame while the job is in a rooted tree. The base resumes the
    // micro-thread, if any, and removes the job from its parent once its body has finished.
    virtual void OnFrame();
    // Called by the detach walk when the job leaves a rooted tree (children first). The base
    // stops the micro-thread, if any.
    virtual void OnDetach();
    virtual void ReservedHook();
    virtual HRESULT QueueOp(int32_t code, KestJob* job, int32_t order);
    // Per-frame step: OnFrame (when rooted), then commit the queued child changes and drop
    // children that nobody else references; repeated until the hooks queue nothing new.
    virtual HRESULT Step();
    virtual HRESULT SetParent(KestJob* parent, int32_t order);
    virtual void SetRoot(KestRootJob* root);
    virtual void ClearRoot();
    virtual HRESULT TraversePreOrder(KestJob* node, KestJobCallback* callback);
    virtual HRESULT TraversePostOrder(KestJob* node, KestJobCallback* callback);

    // The co-routine the base hooks resume and stop (null: none). Not one of the virtual
    // operations: nothing in the engine attaches one, a job class that wants one sets it.
    // The micro-thread runs only through the base OnFrame, and is stopped by the base OnDetach
    // and by the job's last Release (before any derived part of the job is destroyed, so a body
    // bound to the job's members unwinds while they stand). A job class that overrides OnFrame
    // or OnDetach and sets a micro-thread calls KestJob::OnFrame / KestJob::OnDetach from its
    // override; otherwise its body never runs, or is not stopped when the job leaves the tree.
    void SetMicroThread(KestMicroThread* thread) { microThread_ = ref_ptr<KestMicroThread>(thread); }
    KestMicroThread* GetMicroThread() { return microThread_.get(); }

    KestJob(const KestJob&) = delete;
    KestJob& operator=(const KestJob&) = delete;

protected:
    uint32_t flags_ = 0;

private:
    // Children are keyed by (order, commit sequence): ascending order, equal orders in commit
    // order. Enumerations remember a key, not an iterator, so they survive changes.
    using ChildKey = std::pair<int32_t, uint64_t>;
    using ChildMap = std::map<ChildKey, KestJob*>;  // each entry holds one reference

    struct Op {
        int32_t code;
        int32_t order;
        ref_ptr<KestJob> job;
    };

    friend struct KestJobEnumRecord;

    bool IsAncestorOrSelf(KestJob* job);
    void InsertChild(int32_t order, KestJob* job);
    bool EraseFirstChild(KestJob* job);
    bool HasCommittedChild(KestJob* job) const;
    bool HasPendingAddition(KestJob* job) const;
    void DropRemovalRecord(KestJob* job);
    void CommitPass();
    void DropChild(const ChildKey& key, KestJob* child, int32_t how);

    // Steps of the walks, bound as member callbacks.
    void AttachStep(KestJob* node);
    void ArriveStep(KestJob* node);
    void DetachStep(KestJob* node);
    void MoveAwayStep(KestJob* node);
    void RunWalk(KestJob* node, void (KestJob::*step)(KestJob*), bool preOrder);

    ChildMap children_;
    uint64_t nextSeq_ = 0;
    std::vector<Op> additions_;  // first in, first out
    // Removal records in queue order; a superseded record stays as an empty slot so that the
    // index of every other record holds. removalIndex_ finds a job's live record in one step.
    std::vector<Op> removals_;
    std::unordered_map<const KestJob*, size_t> removalIndex_;  // at most one record per job
    KestJob* parent_ = nullptr;  // not counted
    KestRootJob* root_ = nullptr;  // not counted
    int32_t order_ = 0;
    bool persistent_ = false;
    ref_ptr<KestMicroThread> microThread_;
};
