// A configuration-database node's child nodes and values as lists, in the database's
// enumeration order, for the walks that read a tree (a standing picture's description, the
// _stand table's entries):
//
//   for (IKCDBNode* layer : KestCdbChildren(info->FindNode("LayerInfo"))) ...
#pragma once
#include <vector>

class IKCDBNode;
class IKCDBData;

// The child nodes and the values of `node` (null: none).
std::vector<IKCDBNode*> KestCdbChildren(IKCDBNode* node);
std::vector<IKCDBData*> KestCdbValues(IKCDBNode* node);
