/*
 * Implements a tree of named nodes, each with one table of children and one of typed values. Path
 * calls go through Resolve, which walks the segments and can create missing nodes; value calls
 * first split off the last name and resolve the rest. A parent's table holds counted references to
 * its children, while a child points back with a plain pointer, so code that takes a child out
 * must clear that pointer. Releases on one thread share a pending list, which keeps deep trees off
 * the call stack.
 */
#include "data/cdb_node.h"

#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "data/cdb_depth.h"
#include "data/cdb_values.h"
#include "data/mem_stream.h"
#include "platform/text.h"

// An enumeration position that callers hold only as a pointer: made by BeginNodeEnum, advanced by
// NextNode and deleted by EndEnum.
class KestCDBNodeEnum {
public:
    KestCDBNode::ChildTable::Cursor cursor;
};

class KestCDBDataEnum {
public:
    KestCDBNode::ValueTable::Cursor cursor;
};

namespace {

// Null text counts as an empty path, which has no segments, so Resolve answers it with the
// starting node itself.
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The children of the nodes being released, while a release is under way on this thread: a
// node released inside it hands its children here instead of releasing them itself, so a
// deep subtree goes in a loop rather than one destructor inside the other.
thread_local std::vector<ref_ptr<KestCDBNode>>* tReleasing = nullptr;

// A refused path's beginning, cut at a character: the whole text may be very long.
std::string Shown(std::string_view path) {
    constexpr size_t kShown = 64;
    if (path.size() <= kShown) return std::string(path);
    // The cut may pass the limit by one byte: a double-byte character starting at byte 63 moves it
    // to 65, which still fits because the path is longer than 64 here.
    size_t cut = 0;
    while (cut < kShown) cut += kp::SjisCharLen(path, cut);
    return std::string(path.substr(0, cut)) + "... (" + std::to_string(path.size()) + " bytes)";
}

void RefusePath(std::string_view path) {
    KestCDBNoteRefusal();
    KestSystemLog().Print("configuration database: " + KestCDBTooDeepText() + "; nothing was made for the path " +
                          Shown(path));
}

}  // namespace

ref_ptr<IKCDBNode> KestCreateCDBNode() {
    ref_ptr<IKCDBNode> node;
    KestCreateInstance(CLSID_KestCDBNode, node);
    return node.get() ? node : ref_ptr<IKCDBNode>();
}

KestCDBNode::~KestCDBNode() { Empty(); }

void KestCDBNode::Empty() {
    // Children that live on elsewhere must not point at this node any more.
    children_.ForEach([](const ChildTable::Entry& e) { e.value.get()->parent_ = nullptr; });
    std::vector<ref_ptr<KestCDBNode>> children = children_.TakeAll();
    std::vector<ref_ptr<IKCDBData>> values = values_.TakeAll();
    // The references go after both tables are consistent again: the values here, the children
    // through the release under way, or through one started here.
    values.clear();
    if (tReleasing != nullptr) {
        for (ref_ptr<KestCDBNode>& child : children) tReleasing->push_back(std::move(child));
        return;
    }
    std::vector<ref_ptr<KestCDBNode>> pending = std::move(children);
    tReleasing = &pending;
    while (!pending.empty()) {
        // The reference is moved out and popped before it is released, because that release may
        // push more children and reallocate `pending`.
        ref_ptr<KestCDBNode> next = std::move(pending.back());
        pending.pop_back();
        next.release();  // a last reference hands the node's own children to `pending`
    }
    // `pending` is a local, so the thread's pointer to it must be cleared before it goes out of
    // scope.
    tReleasing = nullptr;
}

IKCDBNode* KestCDBNode::GetRoot() {
    // A node taken out of its tree has a null parent and is therefore its own root.
    KestCDBNode* node = this;
    while (node->parent_) node = node->parent_;
    return node;
}

KestCDBNode* KestCDBNode::FindChildRaw(std::string_view name) {
    ref_ptr<KestCDBNode>* slot = children_.Find(name, KestStringHash(name));
    return slot ? slot->get() : nullptr;
}

KestCDBNode* KestCDBNode::CreateChildRaw(std::string_view name) {
    auto* child = new KestCDBNode();
    child->name_.assign(name.data(), name.size());
    child->parent_ = this;
    // The table's reference keeps the child alive; the returned pointer is borrowed. Put would
    // replace a child of the same name without clearing its parent_, which is why the name must be
    // absent.
    children_.Put(name, KestStringHash(name), ref_ptr<KestCDBNode>(child));
    return child;
}

KestCDBNode* KestCDBNode::Resolve(std::string_view path, bool create) {
    KestCDBNode* node = this;
    KestCDBPathWalker walker(path);
    std::string_view segment;
    bool checked = false;
    while (walker.Next(segment)) {
        if (segment.empty()) {
            // An empty segment restarts the walk at the top: from any node, "a//b" ends at the
            // root's child "b", though "a" must still be found or created on the way.
            node = static_cast<KestCDBNode*>(node->GetRoot());
            continue;
        }
        KestCDBNode* child = node->FindChildRaw(segment);
        if (!child) {
            if (!create) return nullptr;
            // The whole path is measured before its first node is made, so that a refused path
            // makes none; a path whose nodes all exist lies within the bound already.
            if (!checked && KestCDBPathReach(path, KestCDBNodeDepth(this)) > kKestCDBMaxDepth) {
                RefusePath(path);
                return nullptr;
            }
            checked = true;
            child = node->CreateChildRaw(segment);
        }
        node = child;
    }
    return node;
}

IKCDBNode* KestCDBNode::FindNode(const char* path) { return Resolve(View(path), false); }

IKCDBNode* KestCDBNode::CreateNode(const char* path) {
    if (KestCDBNode* node = Resolve(View(path), true)) return node;
    refusedNodes_.push_back(ref_ptr<KestCDBNode>(new KestCDBNode()));
    return refusedNodes_.back().get();
}

IKCDBNode* KestCDBNode::FindChild(const char* name) {
    keyName key;
    // This takes one name, not a path: "a/b" brings up the warning from keyName::Set and gives
    // null.
    if (FAILED(key.Set(View(name)))) return nullptr;
    return FindChildRaw(key.text());
}

IKCDBNode* KestCDBNode::CreateChild(const char* name) {
    keyName key;
    if (FAILED(key.Set(View(name)))) return nullptr;
    // An existing child gives null here, whereas CreateNode returns the node already there.
    if (FindChildRaw(key.text())) return nullptr;
    if (KestCDBNodeDepth(this) >= kKestCDBMaxDepth) {
        RefusePath(key.text());
        return nullptr;
    }
    return CreateChildRaw(key.text());
}

HRESULT KestCDBNode::RemoveChild(const char* name) {
    keyName key;
    // A refused name and an absent child both count as success, unlike in DeleteNode, which fails
    // when a segment is missing.
    if (FAILED(key.Set(View(name)))) return S_OK;
    ref_ptr<KestCDBNode> removed;
    if (children_.Erase(key.text(), key.hash(), &removed)) removed.get()->parent_ = nullptr;
    return S_OK;  // the subtree goes with `removed` unless someone else holds it
}

HRESULT KestCDBNode::DeleteNode(const char* path) {
    // The segments are gathered first so that the loop knows which one is last and has to be
    // erased. "a/" deletes "a", since the final separator adds no segment; an empty path or "/"
    // deletes nothing and still succeeds.
    std::vector<std::string_view> segments;
    KestCDBPathWalker walker(View(path));
    std::string_view segment;
    while (walker.Next(segment)) segments.push_back(segment);
    KestCDBNode* node = this;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].empty()) {
            node = static_cast<KestCDBNode*>(node->GetRoot());
            continue;
        }
        KestCDBNode* child = node->FindChildRaw(segments[i]);
        if (!child) return E_FAIL;
        if (i + 1 == segments.size()) {
            // `removed` holds the child while its parent_ is cleared, and drops that reference on
            // return.
            ref_ptr<KestCDBNode> removed;
            node->children_.Erase(segments[i], KestStringHash(segments[i]), &removed);
            child->parent_ = nullptr;
            return S_OK;
        }
        node = child;
    }
    return S_OK;
}

IKCDBData* KestCDBNode::GetData(const char* path) {
    std::string_view nodePath;
    std::string_view name;
    // For "a/b/c" the node path is "a/b/", which resolves to node "b", and the value name is "c".
    // For "/c" the node path "/" resolves to the root.
    KestCDBSplitPath(View(path), nodePath, name);
    KestCDBNode* node = Resolve(nodePath, false);
    if (!node) return nullptr;
    ref_ptr<IKCDBData>* slot = node->values_.Find(name, KestStringHash(name));
    return slot ? slot->get() : nullptr;
}

HRESULT KestCDBNode::DeleteData(const char* path) {
    std::string_view nodePath;
    std::string_view name;
    KestCDBSplitPath(View(path), nodePath, name);
    KestCDBNode* node = Resolve(nodePath, false);
    if (!node) return S_OK;
    ref_ptr<IKCDBData> removed;
    node->values_.Erase(name, KestStringHash(name), &removed);
    return S_OK;
}

// Finds or makes the value at the path, so even a plain read of a missing value creates it along
// with its missing nodes. A value of another type under that name is replaced by a fresh one, and
// its content is lost to the tree. The result is not null, whatever the path.
template <class C>
C* KestCDBNode::GetTyped(const char* path) {
    std::string_view nodePath;
    std::string_view name;
    KestCDBSplitPath(View(path), nodePath, name);
    const uint32_t hash = KestStringHash(name);
    const int32_t type = C::kType;
    if (KestCDBNode* node = Resolve(nodePath, false)) {
        if (ref_ptr<IKCDBData>* slot = node->values_.Find(name, hash)) {
            IKCDBData* found = slot->get();
            if (found && found->GetType() == type) return static_cast<C*>(found);
        }
    }
    KestCDBNode* node = Resolve(nodePath, true);
    auto* value = new C();
    // The name is what follows the last separator, so it cannot hold one and needs no check.
    value->SetNameUnchecked(name);
    // A creating Resolve gives null only for a path refused as too deep.
    if (node == nullptr) {
        refusedValues_.push_back(ref_ptr<IKCDBData>(value));
        return value;
    }
    ref_ptr<IKCDBData> old;
    node->values_.Put(name, hash, ref_ptr<IKCDBData>(value), &old);
    return value;  // a replaced value of another type goes with `old`
}

IKCDBDataLong* KestCDBNode::GetLong(const char* path) { return GetTyped<KestCDBDataLong>(path); }
IKCDBDataString* KestCDBNode::GetString(const char* path) { return GetTyped<KestCDBDataString>(path); }
IKCDBDataBinary* KestCDBNode::GetBinary(const char* path) { return GetTyped<KestCDBDataBinary>(path); }
IKCDBDataLongArray* KestCDBNode::GetLongArray(const char* path) { return GetTyped<KestCDBDataLongArray>(path); }
IKCDBDataStringArray* KestCDBNode::GetStringArray(const char* path) {
    return GetTyped<KestCDBDataStringArray>(path);
}

KestCDBNodeEnum* KestCDBNode::BeginNodeEnum() { return new KestCDBNodeEnum(); }

IKCDBNode* KestCDBNode::NextNode(KestCDBNodeEnum* position) {
    if (!position) return nullptr;
    // At the end the cursor stays where it was, so further calls also give null unless a later
    // name has been added meanwhile.
    ChildTable::Entry* e = children_.Next(position->cursor);
    return e ? e->value.get() : nullptr;
}

HRESULT KestCDBNode::EndEnum(KestCDBNodeEnum* position) {
    delete position;
    return S_OK;
}

KestCDBDataEnum* KestCDBNode::BeginDataEnum() { return new KestCDBDataEnum(); }

IKCDBData* KestCDBNode::NextData(KestCDBDataEnum* position) {
    if (!position) return nullptr;
    ValueTable::Entry* e = values_.Next(position->cursor);
    return e ? e->value.get() : nullptr;
}

HRESULT KestCDBNode::EndEnum(KestCDBDataEnum* position) {
    delete position;
    return S_OK;
}

// Copies by saving the other node to a memory stream and loading that image here. The image is
// finished before Load touches this node. Success needs both calls to return the same nonzero
// count; on a mismatch, whatever Load has done to this node stays.
HRESULT KestCDBNode::CopyFrom(IKCDBNode* other) {
    if (!other) return E_FAIL;
    ref_ptr<KestMemStream> image(new KestMemStream());
    const uint32_t written = other->Save(image.get());
    image->Seek(0);
    const uint32_t read = Load(image.get());
    return (written != 0 && written == read) ? S_OK : E_FAIL;
}
