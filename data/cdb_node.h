// KestCDBNode: the node class of the configuration database (see data/cdb.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/cdb.h"
#include "data/cdb_table.h"

class KestCDBNode : public KestUnknown<IKCDBNode> {
public:
    KestCDBNode() = default;
    ~KestCDBNode() override;

    const char* GetName() override { return name_.c_str(); }
    IKCDBNode* GetParent() override { return parent_; }
    IKCDBNode* FindNode(const char* path) override;
    IKCDBNode* CreateNode(const char* path) override;
    IKCDBNode* GetRoot() override;
    HRESULT DeleteNode(const char* path) override;
    HRESULT CopyFrom(IKCDBNode* other) override;
    IKCDBData* GetData(const char* path) override;
    HRESULT DeleteData(const char* path) override;
    IKCDBDataLong* GetLong(const char* path) override;
    IKCDBDataString* GetString(const char* path) override;
    IKCDBDataBinary* GetBinary(const char* path) override;
    IKCDBDataLongArray* GetLongArray(const char* path) override;
    IKCDBDataStringArray* GetStringArray(const char* path) override;
    KestCDBNodeEnum* BeginNodeEnum() override;
    IKCDBNode* NextNode(KestCDBNodeEnum* position) override;
    HRESULT EndEnum(KestCDBNodeEnum* position) override;
    KestCDBDataEnum* BeginDataEnum() override;
    IKCDBData* NextData(KestCDBDataEnum* position) override;
    HRESULT EndEnum(KestCDBDataEnum* position) override;
    uint32_t SaveToBuffer(IKBuffer** out) override;
    uint32_t Save(IKStream* stream) override;
    uint32_t LoadFromBuffer(IKBuffer* buffer) override;
    uint32_t Load(IKStream* stream) override;
    HRESULT Dump(IKStream* stream, int32_t depth) override;
    IKCDBNode* FindChild(const char* name) override;
    IKCDBNode* CreateChild(const char* name) override;
    HRESULT RemoveChild(const char* name) override;

    using ValueTable = KestCDBTable<ref_ptr<IKCDBData>>;
    using ChildTable = KestCDBTable<ref_ptr<KestCDBNode>>;

    // Path resolution: the node at the path, creating missing nodes when `create` is set.
    // A path that would create a node more than kKestCDBMaxDepth levels below the top of the
    // tree (cdb_depth.h) creates nothing: null, the refusal noted and logged once.
    KestCDBNode* Resolve(std::string_view path, bool create);
    KestCDBNode* FindChildRaw(std::string_view name);
    KestCDBNode* CreateChildRaw(std::string_view name);  // the name must be absent
    // Releases every value and child; children kept alive elsewhere are detached first.
    // Both tables return to one bucket. A subtree is released level by level, never by
    // recursion, however deep it is.
    void Empty();

    const ValueTable& values() const { return values_; }
    const ChildTable& children() const { return children_; }

private:
    template <class C>
    C* GetTyped(const char* path);

    std::string name_;
    KestCDBNode* parent_ = nullptr;  // not counted; null at the top of a tree
    ValueTable values_;
    ChildTable children_;
    // What CreateNode and the typed getters hand out for paths refused as too deep: fresh nodes
    // and values of no tree, so that callers (who may rely on never getting null) write into
    // nothing. Every one is kept as long as this node lives: a caller may still hold an earlier
    // one when the next refusal comes. Each refusal also writes a line to the system log.
    std::vector<ref_ptr<KestCDBNode>> refusedNodes_;
    std::vector<ref_ptr<IKCDBData>> refusedValues_;
};
