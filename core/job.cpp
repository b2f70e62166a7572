// The job tree: queued child changes, their commit in Step, and the attach and detach walks.
#include "core/job.h"

#include "core/report.h"
#include "platform/text.h"

// An enumeration over the committed children. It remembers the key of the child it returned
// last, so children added or erased meanwhile never leave it pointing at a freed entry.
struct KestJobEnumRecord {
    int32_t direction;  // 0 forward, 1 reverse
    bool started = false;
    KestJob::ChildKey last{};
};

namespace {

void ReportEnumHandle() { KestWarning().Print(kp::Lit("KestJob::列挙ハンドルが異常です")); }

}  // namespace

KestJob::KestJob() = default;

KestJob::~KestJob() {
    // Children outlive this job only through other references: none of them may reach this
    // job through its parent link afterwards.
    ChildMap children;
    children.swap(children_);
    for (auto& entry : children) {
        KestJob* child = entry.second;
        if (child->GetParent() == this) child->SetParent(nullptr, 0);
        child->Release();
    }
    std::vector<Op> additions;
    additions.swap(additions_);
    for (Op& op : additions) {
        if (op.job.get() && op.job.get()->GetParent() == this) op.job.get()->SetParent(nullptr, 0);
    }
    additions.clear();
    std::vector<Op> removals;
    removals.swap(removals_);
    removalIndex_.clear();
}

uint32_t KestJob::Release() {
    // A body bound to this job's members unwinds while the whole job still stands; the
    // destructors that follow would leave it nothing to unwind through.
    if (KestRefCount == 1) {
        if (KestMicroThread* thread = microThread_.get()) {
            if (!thread->IsRunning()) thread->Quit();
        }
    }
    return KestUnknown<IUnknown>::Release();
}

KestRootJob* KestJob::GetRoot() { return root_; }
KestJob* KestJob::GetParent() { return parent_; }
int32_t KestJob::GetOrder() { return order_; }
bool KestJob::HasParent() { return GetParent() != nullptr; }
uint32_t KestJob::GetFlags() { return flags_; }

HRESULT KestJob::SetFlags(uint32_t flags) {
    flags_ = flags;
    return S_OK;
}

void KestJob::MarkPersistent() { persistent_ = true; }
bool KestJob::IsPersistent() { return persistent_; }

void KestJob::OnAttachedToRoot() {}
void KestJob::OnFrame() {
    KestMicroThread* thread = microThread_.get();
    if (thread != nullptr && !thread->Resume()) RemoveFromParent();
}

void KestJob::OnDetach() {
    if (KestMicroThread* thread = microThread_.get()) thread->Quit();
}
void KestJob::ReservedHook() {}

HRESULT KestJob::SetParent(KestJob* parent, int32_t order) {
    parent_ = parent;
    order_ = order;
    return S_OK;
}

void KestJob::SetRoot(KestRootJob* root) { root_ = root; }
void KestJob::ClearRoot() { root_ = nullptr; }

bool KestJob::IsAncestorOrSelf(KestJob* job) {
    for (KestJob* node = this; node; node = node->GetParent()) {
        if (node == job) return true;
    }
    return false;
}

HRESULT KestJob::AddChild(KestJob* job, int32_t order) {
    if (!job) return E_INVALIDARG;
    // A job under itself would make every walk endless.
    if (IsAncestorOrSelf(job)) return E_INVALIDARG;
    // Cancelling a queued addition below can release the last other reference to the job.
    ref_ptr<KestJob> keep(job);

    KestJob* old = job->GetParent();
    if (!old) {
        if (!GetRoot() && additions_.empty() && removals_.empty()) {
            // Outside a rooted tree the addition is committed at once, as a Step would commit
            // it, but without its look at every committed child: a parent that gets many
            // children one by one (a long menu) would pay their square.
            job->AddRef();
            job->SetParent(this, order);
            InsertChild(order, job);
            return S_OK;
        }
        QueueOp(kOpAdd, job, order);
        job->SetParent(this, order);
        if (!GetRoot()) Step();
        return S_OK;
    }
    if (old == this) {
        // Adding a child again supersedes a removal queued since the last Step.
        DropRemovalRecord(job);
        if (job->GetOrder() == order && (HasCommittedChild(job) || HasPendingAddition(job))) return S_OK;
    }
    if (GetRoot()) {
        const bool committed = old->HasCommittedChild(job);
        if (committed && old->GetRoot() == GetRoot()) {
            // Move within one rooted tree: both child lists change at once, the child's
            // reference moves with it, and no walk runs.
            old->QueueOp(kOpEraseNow, job, 0);
            QueueOp(kOpInsertNow, job, order);
            job->SetParent(this, order);
            return S_OK;
        }
        if (committed) {
            // The job comes from a tree without root (or from another rooted tree): it leaves
            // its old parent now, with the detach walk when that parent is rooted, and joins
            // this tree as a new child, so that the attach walk gives its subtree this root.
            old->EraseFirstChild(job);
            if (old->GetRoot()) old->RunWalk(job, &KestJob::DetachStep, false);
            job->SetParent(nullptr, 0);
            job->Release();  // the old parent's entry; `keep` still holds the job
        } else {
            // The job was only queued under its old parent: cancel that and add it anew.
            old->QueueOp(kOpRemove, job, 0);
        }
        QueueOp(kOpAdd, job, order);
        job->SetParent(this, order);
        return S_OK;
    }
    old->QueueOp(kOpLeave, job, 0);
    QueueOp(kOpArrive, job, order);
    job->SetParent(this, order);
    Step();
    return S_OK;
}

HRESULT KestJob::RemoveFromParent() {
    KestJob* parent = GetParent();
    if (!parent) return S_OK;
    // This job may be gone after the call (a cancelled addition can drop its last reference).
    parent->QueueOp(kOpRemove, this, 0);
    // Outside a rooted tree the removal is committed at once, as AddChild commits additions.
    if (!parent->GetRoot()) parent->Step();
    return S_OK;
}

HRESULT KestJob::QueueOp(int32_t code, KestJob* job, int32_t order) {
    if (code < kOpAdd || code > kOpEraseNow) {
        KestWarning().Print(kp::Lit("不正なタスクです"));
        return S_OK;
    }
    if (!job) return S_OK;
    switch (code) {
    case kOpAdd:
    case kOpArrive:
        additions_.push_back(Op{code, order, ref_ptr<KestJob>(job)});
        break;
    case kOpRemove:
    case kOpLeave: {
        if (HasPendingAddition(job)) {
            // It never joined: clear its parent before the queued reference goes.
            job->SetParent(nullptr, 0);
            std::vector<Op> kept;
            for (Op& op : additions_) {
                if (op.job.get_const() != job) kept.push_back(std::move(op));
            }
            additions_.swap(kept);
            break;
        }
        DropRemovalRecord(job);
        removalIndex_[job] = removals_.size();
        removals_.push_back(Op{code, 0, ref_ptr<KestJob>(job)});
        break;
    }
    case kOpInsertNow:
        InsertChild(order, job);
        break;
    case kOpEraseNow:
        EraseFirstChild(job);
        break;
    }
    return S_OK;
}

HRESULT KestJob::Step() {
    if (GetRoot()) OnFrame();
    do {
        CommitPass();
    } while (!additions_.empty() || !removalIndex_.empty());
    return S_OK;
}

void KestJob::CommitPass() {
    std::vector<Op> removals;
    removals.swap(removals_);
    std::unordered_map<const KestJob*, size_t> index;
    index.swap(removalIndex_);

    // Committed children, ascending. After a drop the walk goes on by key because hooks that
    // run while a child is dropped may insert or erase entries at once (moves under a root).
    auto it = children_.begin();
    while (it != children_.end()) {
        const ChildKey key = it->first;
        KestJob* child = it->second;
        int32_t drop = 0;  // 0 keep, kOpRemove detach, kOpLeave move away
        if (!child->IsPersistent()) {
            child->AddRef();
            if (child->Release() == 1) drop = kOpRemove;
        }
        if (auto found = index.find(child); found != index.end()) {
            drop = removals[found->second].code;
            index.erase(found);
        }
        if (!drop) {
            ++it;  // nothing ran that could change the children
            continue;
        }
        DropChild(key, child, drop);
        it = children_.upper_bound(key);
    }
    removals.clear();  // records of jobs that are not children

    if (additions_.empty()) return;
    std::vector<Op> additions;
    additions.swap(additions_);
    for (Op& op : additions) {
        KestJob* job = op.job.get();
        if (!job) continue;
        job->AddRef();
        job->SetParent(this, op.order);
        InsertChild(op.order, job);
        if (GetRoot()) RunWalk(job, op.code == kOpAdd ? &KestJob::AttachStep : &KestJob::ArriveStep, true);
    }
}

void KestJob::DropChild(const ChildKey& key, KestJob* child, int32_t how) {
    if (GetRoot()) RunWalk(child, how == kOpLeave ? &KestJob::MoveAwayStep : &KestJob::DetachStep, false);
    if (how != kOpLeave && child->GetParent() == this) child->SetParent(nullptr, 0);
    // A hook may have moved the child elsewhere already; its reference went with it then.
    auto it = children_.find(key);
    if (it != children_.end() && it->second == child) {
        children_.erase(it);
        child->Release();
    }
}

void KestJob::InsertChild(int32_t order, KestJob* job) { children_.emplace(ChildKey{order, nextSeq_++}, job); }

bool KestJob::EraseFirstChild(KestJob* job) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->second == job) {
            children_.erase(it);
            return true;
        }
    }
    return false;
}

bool KestJob::HasCommittedChild(KestJob* job) const {
    for (const auto& entry : children_) {
        if (entry.second == job) return true;
    }
    return false;
}

bool KestJob::HasPendingAddition(KestJob* job) const {
    for (const Op& op : additions_) {
        if (op.job.get_const() == job) return true;
    }
    return false;
}

void KestJob::DropRemovalRecord(KestJob* job) {
    auto found = removalIndex_.find(job);
    if (found == removalIndex_.end()) return;
    Op& op = removals_[found->second];
    removalIndex_.erase(found);
    op.job.reset();  // may release the job's last reference: the index is already clean
}

// ---- enumeration ----

KestJobEnumHandle KestJob::BeginEnum() { return new KestJobEnumRecord{0}; }
KestJobEnumHandle KestJob::BeginEnumReverse() { return new KestJobEnumRecord{1}; }

KestJob* KestJob::NextEnum(KestJobEnumHandle handle) {
    if (!handle || handle->direction != 0) {
        ReportEnumHandle();
        return nullptr;
    }
    auto it = handle->started ? children_.upper_bound(handle->last) : children_.begin();
    if (it == children_.end()) return nullptr;
    handle->started = true;
    handle->last = it->first;
    return it->second;
}

KestJob* KestJob::NextEnumReverse(KestJobEnumHandle handle) {
    if (!handle || handle->direction != 1) {
        ReportEnumHandle();
        return nullptr;
    }
    auto it = handle->started ? children_.lower_bound(handle->last) : children_.end();
    if (it == children_.begin()) return nullptr;
    --it;
    handle->started = true;
    handle->last = it->first;
    return it->second;
}

HRESULT KestJob::EndEnum(KestJobEnumHandle handle) {
    if (!handle || handle->direction != 0) {
        ReportEnumHandle();
        return S_OK;
    }
    delete handle;
    return S_OK;
}

HRESULT KestJob::EndEnumReverse(KestJobEnumHandle handle) {
    if (!handle || handle->direction != 1) {
        ReportEnumHandle();
        return S_OK;
    }
    delete handle;
    return S_OK;
}
