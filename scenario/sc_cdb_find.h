// Lookups in a configuration-database node that create nothing: the value at a path when it
// exists with the wanted type, else null (also for a null node). The node's typed getters
// would create a missing value (and replace one of another type), which a read mark, a menu
// result or a database word must never do. Longs and strings are the node's own FindLong
// and FindString.
#pragma once
#include "data/cdb.h"

inline IKCDBDataLong* KestScFindLong(IKCDBNode* node, const char* path) {
    return node != nullptr ? node->FindLong(path) : nullptr;
}

inline IKCDBDataString* KestScFindString(IKCDBNode* node, const char* path) {
    return node != nullptr ? node->FindString(path) : nullptr;
}

inline IKCDBDataStringArray* KestScFindStringArray(IKCDBNode* node, const char* path) {
    IKCDBData* value = node != nullptr ? node->GetData(path) : nullptr;
    return value != nullptr && value->GetType() == KEST_CDB_STRINGARRAY ? static_cast<IKCDBDataStringArray*>(value)
                                                                         : nullptr;
}
