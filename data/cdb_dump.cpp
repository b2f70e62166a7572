// The indented text dump of a configuration subtree:
//   +/<node name>
//         - <value name>=<value text>
// with 6 spaces per level; values and children in byte order of their names.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/cdb_node.h"
#include "data/cdb_values.h"

namespace {

void AppendInt(std::string& out, int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", v);
    out += buf;
}

// The text of a value; false for a type that gets no line.
bool ValueText(IKCDBData* value, std::string& out) {
    switch (value->GetType()) {
    case KEST_CDB_NONE:
        out += "NULL";
        return true;
    case KEST_CDB_LONG:
        AppendInt(out, static_cast<IKCDBDataLong*>(value)->Get());
        return true;
    case KEST_CDB_STRING:
        out += '"';
        out += static_cast<IKCDBDataString*>(value)->Get();
        out += '"';
        return true;
    case KEST_CDB_BINARY: {
        auto* binary = static_cast<IKCDBDataBinary*>(value);
        const uint8_t* p = binary->GetPointer();
        const uint32_t n = binary->GetSize();
        for (uint32_t i = 0; i < n; ++i) {
            char buf[4];
            std::snprintf(buf, sizeof(buf), "%02x ", p[i]);
            out += buf;
        }
        return true;
    }
    case KEST_CDB_LONGARRAY: {
        auto* array = static_cast<IKCDBDataLongArray*>(value);
        for (int32_t i = 0, n = array->GetCount(); i < n; ++i) {
            if (i) out += ',';
            AppendInt(out, array->GetAt(i));
        }
        return true;
    }
    case KEST_CDB_STRINGARRAY: {
        auto* array = static_cast<IKCDBDataStringArray*>(value);
        for (int32_t i = 0, n = array->GetCount(); i < n; ++i) {
            if (i) out += ',';
            out += '"';
            out += array->GetAt(i);
            out += '"';
        }
        return true;
    }
    default:
        return false;
    }
}

template <class T>
bool ByName(T* a, T* b) {
    return std::string_view(a->GetName()) < std::string_view(b->GetName());
}

}  // namespace

// One Write per node, in the order of a recursive walk, but with a stack of the nodes still to
// write: the dump's own depth does not follow the tree's.
HRESULT KestCDBNode::Dump(IKStream* stream, int32_t depth) {
    if (!stream) return E_FAIL;
    std::vector<std::pair<KestCDBNode*, int32_t>> stack{{this, depth <= 0 ? 1 : depth}};
    std::vector<IKCDBData*> values;
    std::vector<KestCDBNode*> children;
    std::string text;
    while (!stack.empty()) {
        const auto [node, level] = stack.back();
        stack.pop_back();
        text.assign(static_cast<size_t>(level - 1) * 6, ' ');
        text += "+/";
        text += node->name_;
        text += '\n';

        values.clear();
        node->values_.ForEach([&](const ValueTable::Entry& e) { values.push_back(e.value.get()); });
        std::stable_sort(values.begin(), values.end(), ByName<IKCDBData>);
        for (IKCDBData* value : values) {
            std::string line(static_cast<size_t>(level) * 6, ' ');
            line += "- ";
            line += value->GetName();
            line += '=';
            if (!ValueText(value, line)) continue;
            text += line;
            text += '\n';
        }
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));

        children.clear();
        node->children_.ForEach([&](const ChildTable::Entry& e) { children.push_back(e.value.get()); });
        std::stable_sort(children.begin(), children.end(), ByName<KestCDBNode>);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, level + 1});
    }
    return S_OK;
}
