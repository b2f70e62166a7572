// The nesting bound of the configuration database: no node lies more than kKestCDBMaxDepth
// levels below the top of its tree (the top is level 0). Keys come from outside files (images
// whose entry names are paths, script and table names that become nodes), and every walk over
// a tree (teardown, copy, the image writer, the dump) would otherwise be as deep as the deepest
// key someone wrote. Real trees are a handful of levels deep.
//
//   if (KestCDBPathTooDeep(table, path)) { ...report the row with KestCDBTooDeepText()... }
//   if (node->Load(stream) == 0) why = KestCDBRefusal();   // "" or the depth cause
//
// A path that would create a node past the bound creates nothing in the tree (see cdb_node.h);
// an image with such a key is refused by Load as a whole, like a damaged one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class IKCDBNode;

constexpr int32_t kKestCDBMaxDepth = 256;

// The cause every refusal names: "a key is too deeply nested: more than 256 levels".
std::string KestCDBTooDeepText();

// Levels below the top of its tree.
int32_t KestCDBNodeDepth(IKCDBNode* node);

// The deepest level that resolving the node path from a node at level `from` reaches (an empty
// segment returns to the top, level 0).
int32_t KestCDBPathReach(std::string_view nodePath, int32_t from);

// True when a value path (its node part; the name after the last separator makes no node)
// resolved with creation from the node would make a node past the bound.
bool KestCDBPathTooDeep(IKCDBNode* from, std::string_view valuePath);

// The cause of a refusal on this thread for the shape of a key (an image given to Load, a path
// given to a creating operation) or for an image's size since the last Load began or the last
// clear; empty when there was none. Readers that name their file add it to their own line right after the failure.
std::string KestCDBRefusal();
void KestCDBClearRefusal();
// Records such a refusal (the data layer's own use); the second form a refusal of another kind
// in its own words (an image larger than its bound, data/size_bound.h).
void KestCDBNoteRefusal();
void KestCDBNoteRefusal(const std::string& cause);
