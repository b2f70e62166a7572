// The nesting bound of the configuration database (see cdb_depth.h).
#include "data/cdb_depth.h"

#include "data/cdb.h"
#include "data/cdb_key.h"

namespace {

// A refusal is remembered until the next Load or clear; the engine runs on one thread, tools
// and tests may use trees on others.
thread_local bool tRefused = false;
// A refusal of another kind (an image past its size bound), in its own words.
thread_local std::string tRefusedWords;

}  // namespace

std::string KestCDBTooDeepText() {
    return "a key is too deeply nested: more than " + std::to_string(kKestCDBMaxDepth) + " levels";
}

int32_t KestCDBNodeDepth(IKCDBNode* node) {
    int32_t depth = 0;
    for (IKCDBNode* up = node != nullptr ? node->GetParent() : nullptr; up != nullptr; up = up->GetParent()) ++depth;
    return depth;
}

int32_t KestCDBPathReach(std::string_view nodePath, int32_t from) {
    int32_t level = from;
    int32_t deepest = from;
    KestCDBPathWalker walker(nodePath);
    std::string_view segment;
    while (walker.Next(segment)) {
        level = segment.empty() ? 0 : level + 1;
        if (level > deepest) deepest = level;
    }
    return deepest;
}

bool KestCDBPathTooDeep(IKCDBNode* from, std::string_view valuePath) {
    std::string_view nodePath;
    std::string_view name;
    KestCDBSplitPath(valuePath, nodePath, name);
    return KestCDBPathReach(nodePath, KestCDBNodeDepth(from)) > kKestCDBMaxDepth;
}

std::string KestCDBRefusal() { return tRefused ? KestCDBTooDeepText() : tRefusedWords; }

void KestCDBClearRefusal() {
    tRefused = false;
    tRefusedWords.clear();
}

void KestCDBNoteRefusal() { tRefused = true; }

void KestCDBNoteRefusal(const std::string& cause) { tRefusedWords = cause; }
