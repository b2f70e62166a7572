// A node's child nodes and values as lists (see cdb_enum.h).
#include "data/cdb_enum.h"

#include "data/cdb.h"

// The pointers are borrowed: removing a child can leave its entry dangling. The enumeration is
// already closed on return, so its limit on changing the table no longer applies while the caller
// walks the list.
std::vector<IKCDBNode*> KestCdbChildren(IKCDBNode* node) {
    std::vector<IKCDBNode*> out;
    if (node == nullptr) return out;
    KestCDBNodeEnum* e = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(e)) out.push_back(child);
    node->EndEnum(e);
    return out;
}

std::vector<IKCDBData*> KestCdbValues(IKCDBNode* node) {
    std::vector<IKCDBData*> out;
    if (node == nullptr) return out;
    KestCDBDataEnum* e = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(e)) out.push_back(value);
    node->EndEnum(e);
    return out;
}
