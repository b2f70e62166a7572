/*
 * Checks the node tree in memory: how paths lead to nodes and values, what getters create or
 * replace, and how nodes are deleted, detached and enumerated. Each test gets its own manager and
 * an empty root and works through the public interfaces; one also casts to the node class to read
 * its bucket count. ChildNames and ValueNames turn an enumeration into a list, so order and
 * content are compared in one step. Names are CP932 bytes, and a double-byte character ending in
 * 0x5C recurs because that byte alone would be a separator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/cdb_node.h"

namespace {

// 表 in CP932: its trail byte is 0x5C, a backslash.
const char kHyo[] = "\x95\x5C";

class Cdb : public ::testing::Test {
protected:
    // Must stay above root: members are destroyed in reverse order, so the tree goes before the
    // manager.
    KestInterfaceMng mng;
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
};

// Keeps the enumeration order, which the ordering tests rely on. The names are copied, so the list
// stays valid after nodes are removed. Each begun enumeration is closed with EndEnum.
std::vector<std::string> ChildNames(IKCDBNode* node) {
    std::vector<std::string> out;
    KestCDBNodeEnum* it = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(it)) out.push_back(child->GetName());
    node->EndEnum(it);
    return out;
}

std::vector<std::string> ValueNames(IKCDBNode* node) {
    std::vector<std::string> out;
    KestCDBDataEnum* it = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(it)) out.push_back(value->GetName());
    node->EndEnum(it);
    return out;
}

TEST_F(Cdb, GettersCreateWhatIsMissingAndReturnTheSameValue) {
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetName(), "");
    // The last segment names the value and those before it name nodes, so this one call makes node
    // a, node b inside it and the Long c with the value 0.
    IKCDBDataLong* c = root->GetLong("a/b/c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Get(), 0);
    EXPECT_STREQ(c->GetName(), "c");
    EXPECT_EQ(c->GetType(), 1);
    IKCDBNode* b = root->FindNode("a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_EQ(b->GetParent(), root->FindNode("a"));
    EXPECT_EQ(b->GetRoot(), root.get());
    // Comparing pointers shows that a second look-up finds the existing value instead of making a
    // new one.
    EXPECT_EQ(root->GetLong("a/b/c"), c);
    EXPECT_EQ(root->GetData("a/b/c"), c);
    // "\" separates like "/".
    EXPECT_EQ(root->GetLong("a\\b\\c"), c);
    EXPECT_EQ(b->GetLong("c"), c);
}

TEST_F(Cdb, AGetterOfAnotherTypeReplacesTheValue) {
    root->GetString("x")->Set("text");
    // The string is replaced by a new Long starting at 0; the text is not converted. A pointer to
    // the earlier string must not be used after this call.
    IKCDBDataLong* x = root->GetLong("x");
    EXPECT_EQ(x->Get(), 0);
    ASSERT_NE(root->GetData("x"), nullptr);
    EXPECT_EQ(root->GetData("x")->GetType(), 1);
    // One entry under this name: the replaced value does not linger beside the new one.
    EXPECT_EQ(ValueNames(root.get()), std::vector<std::string>{"x"});
    // Every type, created fresh.
    EXPECT_EQ(root->GetString("s")->GetType(), 16);
    EXPECT_STREQ(root->GetString("s")->Get(), "");
    EXPECT_EQ(root->GetLongArray("la")->GetType(), 2);
    EXPECT_EQ(root->GetStringArray("sa")->GetType(), 32);
    EXPECT_EQ(root->GetBinary("bin")->GetType(), 256);
    EXPECT_EQ(root->GetData("missing"), nullptr);
    EXPECT_EQ(root->GetData("nowhere/missing"), nullptr);
    EXPECT_EQ(root->FindNode("nowhere"), nullptr);  // GetData creates nothing
}

TEST_F(Cdb, PathResolution) {
    IKCDBNode* a = root->CreateNode("a");
    IKCDBNode* rootB = root->CreateNode("b");
    a->CreateNode("b");
    struct Case {
        IKCDBNode* from;
        const char* path;
        IKCDBNode* expected;
    };
    // An empty segment jumps to the root, but a trailing separator does not add one: "a/b/" is
    // still a/b, while in "a//b" the walk goes to a, back to the root and on to the root's own b.
    const Case cases[] = {
        {a, "", a},            // the empty path: the node itself
        {a, "/", root.get()},  // an empty segment: the root
        {root.get(), "a//b", rootB},  // back to the root in the middle, not a/b
        {root.get(), "a/b/", a->FindChild("b")},
        {a, "/a", a},
        {a, "zz", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.from->FindNode(c.path), c.expected) << c.path;
}

TEST_F(Cdb, DoubleByteCharactersAreNeverSplit) {
    // 表 ends in 0x5C: one segment, also at the very end of a node path.
    IKCDBNode* hyo = root->CreateNode(kHyo);
    ASSERT_NE(hyo, nullptr);
    EXPECT_STREQ(hyo->GetName(), kHyo);
    // A name split at its trail byte would show up here as a different child name.
    EXPECT_EQ(ChildNames(root.get()), std::vector<std::string>{kHyo});
    EXPECT_EQ(root->FindNode(kHyo), hyo);
    EXPECT_EQ(root->FindChild(kHyo), hyo);
    // The bytes are 95 5C 5C 76: the first 5C belongs to the character, the second separates, and
    // v is the value's name.
    IKCDBDataLong* v = root->GetLong((std::string(kHyo) + "\\v").c_str());
    EXPECT_EQ(hyo->GetData("v"), v);
    // A value named 表 in a node named 表.
    IKCDBDataLong* w = root->GetLong((std::string(kHyo) + "/" + kHyo).c_str());
    EXPECT_STREQ(w->GetName(), kHyo);
    EXPECT_EQ(hyo->GetData(kHyo), w);
    // A lone lead byte at the end belongs to the last segment.
    IKCDBNode* lone = root->CreateNode("x\x81");
    // 0x81 opens a double-byte character, but the string ends there. The parser must keep the byte
    // and not step over the terminating zero.
    EXPECT_STREQ(lone->GetName(), "x\x81");
}

TEST_F(Cdb, ChildCreationAndDeletion) {
    IKCDBNode* a = root->CreateChild("a");
    ASSERT_NE(a, nullptr);
    // CreateChild refuses a name already in use, whereas CreateNode hands back the existing node.
    EXPECT_EQ(root->CreateChild("a"), nullptr);
    EXPECT_EQ(root->CreateNode("a"), a);
    a->CreateNode("b/c");
    // A Long with the empty name.
    IKCDBDataLong* empty = root->GetLong("a/");
    // For a value path the part after the last separator is the name even when it is empty, unlike
    // a node path, where a trailing separator is dropped.
    EXPECT_STREQ(empty->GetName(), "");
    EXPECT_EQ(a->GetData(""), empty);

    // DeleteNode reports a missing node as a failure, while RemoveChild and DeleteData accept a
    // missing name with S_OK.
    EXPECT_EQ(root->DeleteNode("a/zz"), E_FAIL);
    EXPECT_EQ(root->DeleteNode("/"), S_OK);
    EXPECT_EQ(root->DeleteNode("a//"), S_OK);  // the last segment is empty: nothing goes
    EXPECT_NE(root->FindNode("a/b"), nullptr);
    EXPECT_EQ(root->DeleteNode("a/b"), S_OK);
    EXPECT_EQ(root->FindNode("a/b"), nullptr);
    EXPECT_EQ(root->RemoveChild("nothing"), S_OK);

    // A child kept alive elsewhere is detached when it leaves, and when its parent dies.
    ref_ptr<IKCDBNode> held(root->CreateNode("h"));
    root->RemoveChild("h");
    // The held reference keeps the node alive after removal, so its link to the parent has to be
    // cleared.
    EXPECT_EQ(held->GetParent(), nullptr);
    ref_ptr<IKCDBNode> kept(a->CreateNode("k"));
    root->RemoveChild("a");  // nobody else holds a: it goes
    EXPECT_EQ(root->FindNode("a"), nullptr);
    // Here the parent itself is destroyed. Were the link left in place, GetParent and GetRoot
    // would follow a pointer to a dead node; detached, the node is its own root.
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetRoot(), kept.get());

    // DeleteData ignores what is missing.
    root->GetLong("d/v");
    EXPECT_EQ(root->DeleteData("d/v"), S_OK);
    EXPECT_EQ(root->GetData("d/v"), nullptr);
    EXPECT_EQ(root->DeleteData("none/v"), S_OK);
    EXPECT_EQ(root->DeleteData("v"), S_OK);
}

TEST_F(Cdb, RefusedNamesShowTheWarningAndKeepTheText) {
    IKCDBDataLong* v = root->GetLong("v");
    ::testing::internal::CaptureStderr();
    // The call fails and yet the value takes the refused text, so a caller cannot count on the old
    // name after E_FAIL.
    EXPECT_EQ(v->SetName("a/b"), E_FAIL);
    // Child functions take one name, not a path, so either separator in it is refused.
    EXPECT_EQ(root->FindChild("a\\b"), nullptr);
    EXPECT_EQ(root->CreateChild("a/b"), nullptr);
    // Ends the capture begun above; the three refusals in between write to the same text.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(v->GetName(), "a/b");
    EXPECT_NE(err.find("a/b"), std::string::npos) << err;
    EXPECT_TRUE(ChildNames(root.get()).empty());
    // A trail byte 0x5C is no separator.
    EXPECT_EQ(v->SetName(kHyo), S_OK);
}

TEST_F(Cdb, ArraysGrowOnAccessAndIgnoreNegativeIndexes) {
    IKCDBDataLongArray* la = root->GetLongArray("la");
    EXPECT_EQ(la->GetCount(), 0);
    // Reading past the end also grows the array: index 5 makes six elements, the new ones 0. Code
    // that just looks must check GetCount first.
    EXPECT_EQ(la->GetAt(5), 0);
    EXPECT_EQ(la->GetCount(), 6);
    // The value comes first and the index second: 7 is stored at index 8, which makes nine
    // elements.
    la->SetAt(7, 8);
    EXPECT_EQ(la->GetCount(), 9);
    EXPECT_EQ(la->GetAt(8), 7);
    // A negative index changes nothing but is not reported as an error.
    EXPECT_EQ(la->SetAt(1, -1), S_OK);
    EXPECT_EQ(la->GetAt(-3), 0);
    EXPECT_EQ(la->GetCount(), 9);

    IKCDBDataStringArray* sa = root->GetStringArray("sa");
    sa->SetAt("two", 2);
    EXPECT_EQ(sa->GetCount(), 3);
    EXPECT_STREQ(sa->GetAt(0), "");
    EXPECT_STREQ(sa->GetAt(2), "two");
    sa->SetAt("x", -1);
    EXPECT_STREQ(sa->GetAt(-1), "");
    EXPECT_EQ(sa->GetCount(), 3);
    // An element copied to an index that grows the array (the growth moves the source).
    sa->SetAt(sa->GetAt(2), 40);
    EXPECT_STREQ(sa->GetAt(40), "two");
    // Copies an element onto itself; clearing the target before reading the source would lose the
    // text.
    sa->SetAt(sa->GetAt(40), 40);
    EXPECT_STREQ(sa->GetAt(40), "two");
}

TEST_F(Cdb, BinaryValues) {
    IKCDBDataBinary* bin = root->GetBinary("b");
    // Starts as a non-null pointer that is not to be used, so the null check below proves that
    // GetBuffer writes its output even when it fails. The size 9 further down serves the same end.
    IKBuffer* out = reinterpret_cast<IKBuffer*>(this);
    EXPECT_EQ(bin->GetBuffer(&out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(bin->GetSize(), 0u);
    EXPECT_EQ(bin->GetPointer(), nullptr);
    uint8_t* data = nullptr;
    uint32_t size = 9;
    EXPECT_EQ(bin->GetData(&data, &size), E_FAIL);
    EXPECT_EQ(size, 0u);

    const char bytes[] = "abc";
    bin->SetData(bytes, 3);
    EXPECT_EQ(bin->GetSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bin->GetPointer()), 3), "abc");
    // SetBuffer shares the bytes.
    ASSERT_EQ(bin->GetBuffer(&out), S_OK);
    IKCDBDataBinary* other = root->GetBinary("c");
    other->SetBuffer(out);
    // Equal pointers mean that no copy was made: a change to the bytes through one value would
    // show in the other.
    EXPECT_EQ(other->GetPointer(), bin->GetPointer());
    // GetBuffer handed out a reference that the caller must release; the two values hold the
    // buffer by their own.
    out->Release();
    other->SetBuffer(nullptr);
    EXPECT_EQ(other->GetSize(), 0u);
}

TEST_F(Cdb, EnumerationOrderFollowsTheBuckets) {
    for (const char* name : {"2", "0", "3", "1"}) root->CreateChild(name);
    // Up to four names fit in one bucket, which is kept in byte order, so the order of creation
    // does not show.
    EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"0", "1", "2", "3"}));
    root->CreateChild("4");
    const std::vector<std::string> grown = {"1", "3", "0", "2", "4"};
    // The fifth name brings a second bucket, and the names are spread anew: 1 and 3 in the first,
    // 0, 2 and 4 in the second.
    EXPECT_EQ(ChildNames(root.get()), grown);
    root->RemoveChild("0");
    // Four names are left, but the order is not 1, 2, 3, 4: the table does not shrink back to one
    // bucket.
    EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"1", "3", "2", "4"}));
    // Values follow the same rule.
    for (const char* name : {"4", "3", "2", "1", "0"}) root->GetLong(name);
    EXPECT_EQ(ValueNames(root.get()), grown);
}

TEST_F(Cdb, EnumerationOfAGrownTableIsBucketThenByteOrder) {
    std::vector<std::string> names;
    // 7919 shares no factor with 1000, so each number from 0 to 999 occurs once, in scrambled
    // order.
    for (int i = 0; i < 1000; ++i) names.push_back("n" + std::to_string(i * 7919 % 1000));
    for (const auto& n : names) root->CreateChild(n.c_str());
    const uint32_t m = static_cast<KestCDBNode*>(root.get())->children().bucket_count();
    // The last growth comes when 249 buckets hold 996 names and the 997th is added; 250 buckets
    // then take all 1000.
    EXPECT_EQ(m, 250u);  // one bucket more whenever the table held 4 per bucket
    std::vector<std::pair<uint32_t, std::string>> expected;
    // Pairs sort by bucket first and by name within a bucket, which is the enumeration order
    // expected.
    for (const auto& n : names) expected.emplace_back(KestCDBBucket(KestStringHash(n), m), n);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> want;
    for (const auto& e : expected) want.push_back(e.second);
    EXPECT_EQ(ChildNames(root.get()), want);
}

TEST_F(Cdb, RemovingTheNodeJustReturnedKeepsTheEnumerationGoing) {
    for (int i = 0; i < 40; ++i) root->CreateChild(("c" + std::to_string(i)).c_str());
    const std::vector<std::string> before = ChildNames(root.get());
    std::vector<std::string> seen;
    KestCDBNodeEnum* it = root->BeginNodeEnum();
    while (IKCDBNode* child = root->NextNode(it)) {
        // The name is copied before the removal, which may destroy the child and its text. The
        // enumerator must not depend on the node it returned last.
        seen.push_back(child->GetName());
        root->RemoveChild(seen.back().c_str());
    }
    // A finished enumerator keeps returning null until EndEnum closes it.
    EXPECT_EQ(root->NextNode(it), nullptr);
    root->EndEnum(it);
    // The same order as in the undisturbed run: the removals neither skip a node nor repeat one.
    EXPECT_EQ(seen, before);
    EXPECT_TRUE(ChildNames(root.get()).empty());
}

}  // namespace
