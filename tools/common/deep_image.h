// Configuration-database images with one key nested a given number of levels below their top,
// for the tests of the database's nesting bound (data/cdb_depth.h). Written byte by byte: the
// engine's own writer never makes a tree past the bound.
//
//   const std::vector<uint8_t> image = KestDeepCDBImage(kKestCDBMaxDepth + 1, KestDeepShape::kOneName);
#pragma once
#include <cstdint>
#include <vector>

enum class KestDeepShape {
    kChain,      // one node entry per level, each the parent of the next ("a" each)
    kOneName,    // one node entry whose name is the whole path "a/a/.../a" (2 bytes a level)
    kValueName,  // one Long value entry whose name is the path "a/a/.../a/v"
};

// The image: its top node, the key `levels` levels below it (a node; for kValueName the value
// "v" held by the node at that level), and a Long "v" of 7 at the deepest node.
std::vector<uint8_t> KestDeepCDBImage(int32_t levels, KestDeepShape shape);
