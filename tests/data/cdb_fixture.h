// Shared by the configuration-database tests: a node's text dump as a string, and whether a
// node holds nothing at all.
#pragma once
#include <cstdint>
#include <string>

#include "data/cdb.h"
#include "data/mem_stream.h"

namespace kest_cdb_test {

inline std::string DumpText(IKCDBNode* node, int32_t depth = 1) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    node->Dump(s.get(), depth);
    std::string text(s->GetSize(), '\0');
    s->Seek(0);
    s->Read(text.data(), s->GetSize());
    return text;
}

inline bool IsEmpty(IKCDBNode* node) {
    KestCDBNodeEnum* n = node->BeginNodeEnum();
    KestCDBDataEnum* d = node->BeginDataEnum();
    const bool empty = node->NextNode(n) == nullptr && node->NextData(d) == nullptr;
    node->EndEnum(n);
    node->EndEnum(d);
    return empty;
}

}  // namespace kest_cdb_test
