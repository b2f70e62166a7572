// The job tree's walks (pre-order and post-order) and the per-node steps that run in them
// when a subtree joins or leaves a rooted tree.
#include "core/job.h"

#include "core/root_job.h"
#include "sprite/sprite_base.h"

HRESULT KestJob::TraversePreOrder(KestJob* node, KestJobCallback* callback) {
    if (!node || !callback) return S_OK;
    callback->Invoke(node);
    // By key: a hook may insert or erase entries of this node while its children are walked.
    auto it = node->children_.begin();
    while (it != node->children_.end()) {
        const ChildKey key = it->first;
        ref_ptr<KestJob> child(it->second);
        TraversePreOrder(child.get(), callback);
        it = node->children_.upper_bound(key);
    }
    return S_OK;
}

HRESULT KestJob::TraversePostOrder(KestJob* node, KestJobCallback* callback) {
    if (!node || !callback) return S_OK;
    auto it = node->children_.end();
    while (it != node->children_.begin()) {
        --it;
        const ChildKey key = it->first;
        ref_ptr<KestJob> child(it->second);
        TraversePostOrder(child.get(), callback);
        it = node->children_.lower_bound(key);
    }
    callback->Invoke(node);
    return S_OK;
}

void KestJob::RunWalk(KestJob* node, void (KestJob::*step)(KestJob*), bool preOrder) {
    ref_ptr<KestJobCallback> callback = KestCreateCallback_mv1<KestJob, KestJob*>(this, step);
    if (preOrder) {
        TraversePreOrder(node, callback.get());
    } else {
        TraversePostOrder(node, callback.get());
    }
}

void KestJob::AttachStep(KestJob* node) {
    node->SetRoot(GetRoot());
    node->OnAttachedToRoot();
}

void KestJob::ArriveStep(KestJob* node) { node->SetRoot(GetRoot()); }

namespace {

// Hands back whatever the root still points at in a job that leaves its tree: the capture
// first, so that a job holding both the capture and the focus leaves neither behind.
void ReleaseRootPointers(KestJob* node) {
    KestRootJob* root = node->GetRoot();
    if (!root) return;
    if (root->GetCaptureSprite() == node) root->SetCaptureSprite(nullptr);
    if (root->GetFocusSprite() == node) root->SetFocusSprite(nullptr);
    if (root->GetFocusScope() == node) root->SetFocusScope(nullptr);
}

// A job whose flags have both 1 (drawable) and 2 (keeps a draw state) is a sprite: its area
// becomes dirty when it leaves.
void ReleaseDrawState(KestJob* node, bool reset) {
    if ((node->GetFlags() & 3u) == 3u) static_cast<KestSprite*>(node)->ReleaseDrawState(reset);
}

}  // namespace

void KestJob::DetachStep(KestJob* node) {
    node->OnDetach();
    ReleaseDrawState(node, true);
    ReleaseRootPointers(node);
    node->ClearRoot();
}

void KestJob::MoveAwayStep(KestJob* node) {
    ReleaseDrawState(node, false);
    // A job that moves out of the rooted tree must not stay the root's focus, scope or
    // capture either: the root would keep pointing at a job it no longer owns.
    ReleaseRootPointers(node);
    node->ClearRoot();
}
