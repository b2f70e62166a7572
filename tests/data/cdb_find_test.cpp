// FindLong and FindString: the value of the asked type at a path, null otherwise, and the
// tree exactly as it was either way.
#include <gtest/gtest.h>

#include <string>

#include "core/interface_mng.h"
#include "data/cdb.h"

namespace {

TEST(CdbFind, TypedLookUpsCreateNothing) {
    KestInterfaceMng mng;
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    ASSERT_NE(root.get(), nullptr);
    root->GetLong("a/long")->Set(7);
    root->GetString("a/text")->Set("t");
    root->GetLongArray("a/longs")->SetAt(1, 0);
    IKCDBNode* a = root->FindNode("a");
    const struct {
        IKCDBNode* from;
        const char* path;
        bool isLong;
        bool isString;
    } cases[] = {
        {root.get(), "a/long", true, false},   {root.get(), "a/text", false, true},
        {root.get(), "a/longs", false, false}, {root.get(), "a/missing", false, false},
        {root.get(), "b/missing", false, false}, {a, "long", true, false},
        {a, "/a/text", false, true},  // from the root of the tree
        {root.get(), "a", false, false},       // a node is no value
    };
    for (const auto& c : cases) {
        IKCDBDataLong* l = c.from->FindLong(c.path);
        IKCDBDataString* s = c.from->FindString(c.path);
        EXPECT_EQ(l != nullptr, c.isLong) << c.path;
        EXPECT_EQ(s != nullptr, c.isString) << c.path;
        EXPECT_EQ(l != nullptr ? l->Get() : 7, 7);
        EXPECT_EQ(s != nullptr ? std::string(s->Get()) : "t", "t");
    }
    EXPECT_EQ(root->FindNode("b"), nullptr);
    EXPECT_EQ(root->GetData("a/missing"), nullptr);
    EXPECT_EQ(root->GetData("a/longs")->GetType(), KEST_CDB_LONGARRAY) << "a value of another type stays";
}

}  // namespace
