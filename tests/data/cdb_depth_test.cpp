// The configuration database's nesting bound: images, paths and the walks over a tree.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/mem_stream.h"
#include "tests/data/cdb_fixture.h"
#include "tools/common/deep_image.h"

namespace cdb_depth_test {

class CdbDepth : public ::testing::Test {
protected:
    KestInterfaceMng mng;
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
};

uint32_t Load(IKCDBNode* node, std::vector<uint8_t> image) {
    ref_ptr<KestMemStream> in(new KestMemStream(image.data(), static_cast<uint32_t>(image.size())));
    return node->Load(in.get());
}

// "a/a/.../a" with `levels` segments, and a final separator when asked.
std::string Path(int32_t levels, bool slash = false) {
    std::string path;
    for (int32_t i = 0; i < levels; ++i) path += i == 0 ? "a" : "/a";
    return slash && levels > 0 ? path + "/" : path;
}

using kest_cdb_test::DumpText;
using kest_cdb_test::IsEmpty;

// An image whose key reaches the bound loads whole; one level more is refused like a damaged
// image (nothing built, the cause noted), whether the levels come from a chain of entries, one
// node name or one value name, and however deep the key is. The bound counts from the top of
// the tree: an image at the bound does not fit below a child.
TEST_F(CdbDepth, ImagesPastTheBoundAreRefusedWhole) {
    struct Case {
        KestDeepShape shape;
        int32_t levels;
        bool belowAChild;
        bool loads;
    };
    const int32_t bound = kKestCDBMaxDepth;
    const Case cases[] = {
        {KestDeepShape::kChain, bound, false, true},
        {KestDeepShape::kChain, bound + 1, false, false},
        {KestDeepShape::kOneName, bound, false, true},
        {KestDeepShape::kOneName, bound + 1, false, false},
        {KestDeepShape::kOneName, 50000, false, false},
        {KestDeepShape::kValueName, bound, false, true},
        {KestDeepShape::kValueName, bound + 1, false, false},
        {KestDeepShape::kValueName, 100000, false, false},
        {KestDeepShape::kOneName, bound - 1, true, true},
        {KestDeepShape::kOneName, bound, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.shape)) + " levels " + std::to_string(c.levels) +
                     (c.belowAChild ? " below a child" : ""));
        ref_ptr<IKCDBNode> top = KestCreateCDBNode();
        IKCDBNode* into = c.belowAChild ? top->CreateNode("child") : top.get();
        const std::vector<uint8_t> image = KestDeepCDBImage(c.levels, c.shape);
        const uint32_t read = Load(into, image);
        if (c.loads) {
            EXPECT_EQ(read, image.size());
            EXPECT_EQ(KestCDBRefusal(), "");
            IKCDBDataLong* v = into->FindLong((Path(c.levels, true) + "v").c_str());
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->Get(), 7);
        } else {
            EXPECT_EQ(read, 0u);
            EXPECT_TRUE(IsEmpty(into));
            EXPECT_EQ(KestCDBRefusal(), "a key is too deeply nested: more than 256 levels");
        }
    }
    // The next Load starts without the last one's refusal.
    EXPECT_EQ(Load(root.get(), KestDeepCDBImage(1, KestDeepShape::kChain)), KestDeepCDBImage(1, KestDeepShape::kChain).size());
    EXPECT_EQ(KestCDBRefusal(), "");
}

// A path that would make a node past the bound makes nothing: the getters and CreateNode hand
// out an object of no tree (a write into it is lost, a read sees a fresh value), CreateChild
// answers null; a path that only passes the bound on its way back to the top is refused too.
TEST_F(CdbDepth, PathsPastTheBoundMakeNothing) {
    struct Case {
        const char* what;
        int32_t from;  // the level of the node the path starts from
        std::string path;
        bool made;
    };
    const int32_t bound = kKestCDBMaxDepth;
    const Case cases[] = {
        {"value at the bound", 0, Path(bound, true) + "v", true},
        {"value past the bound", 0, Path(bound + 1, true) + "v", false},
        {"very deep value", 0, Path(100000, true) + "v", false},
        {"from a deep node, to the bound", 200, Path(bound - 200, true) + "v", true},
        {"from a deep node, past it", 200, Path(bound - 199, true) + "v", false},
        {"past it, then back to the top", 0, Path(bound + 1, true) + "/v", false},
        {"from a deep node, back to the top", 200, "/" + Path(bound, true) + "v", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ref_ptr<IKCDBNode> top = KestCreateCDBNode();
        IKCDBNode* from = c.from > 0 ? top->CreateNode(Path(c.from).c_str()) : top.get();
        ASSERT_NE(from, nullptr);
        KestCDBClearRefusal();
        EXPECT_EQ(KestCDBPathTooDeep(from, c.path), !c.made);
        IKCDBDataLong* value = from->GetLong(c.path.c_str());
        ASSERT_NE(value, nullptr) << "a getter never answers null";
        value->Set(5);
        IKCDBDataLong* found = from->FindLong(c.path.c_str());
        if (c.made) {
            EXPECT_EQ(found, value);
            EXPECT_EQ(KestCDBRefusal(), "");
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(from->GetLong(c.path.c_str())->Get(), 0) << "the lost write is not read back";
            EXPECT_EQ(KestCDBRefusal(), "a key is too deeply nested: more than 256 levels");
            // Nothing was made on the way: the levels below the start are as before.
            EXPECT_EQ(from->FindChild("a"), nullptr);
        }
    }

    IKCDBNode* deepest = root->CreateNode(Path(bound).c_str());
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(KestCDBNodeDepth(deepest), bound);
    EXPECT_EQ(deepest->CreateChild("b"), nullptr);
    IKCDBNode* stray = deepest->CreateNode("b");
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->GetParent(), nullptr) << "CreateNode past the bound hands out a node of no tree";
    EXPECT_EQ(deepest->FindChild("b"), nullptr);
    EXPECT_EQ(root->CreateNode(Path(bound + 1).c_str())->GetParent(), nullptr);
}

// What a node hands out for refused paths stays usable while the node lives: the first result
// of each kind, still held, keeps what was written into it after more refusals of the same
// kind (each refusal noted as before), and none of it lands in the tree.
TEST_F(CdbDepth, HeldResultsOfRefusedPathsOutliveLaterRefusals) {
    using Read = std::function<int32_t()>;
    const std::string deep = Path(kKestCDBMaxDepth + 1, true);
    const struct {
        const char* kind;
        // Asks `node` for a refused result, writes `mark` into it, and gives back its reader.
        std::function<Read(IKCDBNode* node, int32_t mark)> refuse;
    } cases[] = {
        {"node",
         [&](IKCDBNode* node, int32_t mark) -> Read {
             IKCDBNode* made = node->CreateNode((deep + "n").c_str());
             made->GetLong("v")->Set(mark);
             return [made] { return made->GetLong("v")->Get(); };
         }},
        {"long",
         [&](IKCDBNode* node, int32_t mark) -> Read {
             IKCDBDataLong* value = node->GetLong((deep + "v").c_str());
             value->Set(mark);
             return [value] { return value->Get(); };
         }},
        {"string",
         [&](IKCDBNode* node, int32_t mark) -> Read {
             IKCDBDataString* value = node->GetString((deep + "v").c_str());
             value->Set(std::to_string(mark).c_str());
             return [value] { return std::stoi(value->Get()); };
         }},
        {"binary",
         [&](IKCDBNode* node, int32_t mark) -> Read {
             IKCDBDataBinary* value = node->GetBinary((deep + "v").c_str());
             value->SetData(&mark, sizeof mark);
             return [value] {
                 int32_t read = -1;
                 if (value->GetSize() == sizeof read) std::memcpy(&read, value->GetPointer(), sizeof read);
                 return read;
             };
         }},
        {"long array",
         [&](IKCDBNode* node, int32_t mark) -> Read {
             IKCDBDataLongArray* value = node->GetLongArray((deep + "v").c_str());
             value->SetAt(mark, 3);
             return [value] { return value->GetAt(3); };
         }},
        {"string array",
         [&](IKCDBNode* node, int32_t mark) -> Read {
             IKCDBDataStringArray* value = node->GetStringArray((deep + "v").c_str());
             value->SetAt(std::to_string(mark).c_str(), 1);
             return [value] { return std::stoi(value->GetAt(1)); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ref_ptr<IKCDBNode> node = KestCreateCDBNode();
        KestCDBClearRefusal();
        const Read first = c.refuse(node.get(), 11);
        EXPECT_EQ(KestCDBRefusal(), "a key is too deeply nested: more than 256 levels");
        KestCDBClearRefusal();
        const Read second = c.refuse(node.get(), 22);
        EXPECT_EQ(KestCDBRefusal(), "a key is too deeply nested: more than 256 levels");
        for (int32_t more = 0; more < 8; ++more) c.refuse(node.get(), 100 + more);
        EXPECT_EQ(first(), 11);
        EXPECT_EQ(second(), 22);
        EXPECT_TRUE(IsEmpty(node.get())) << "a refused write lands nowhere";
    }
}

// A tree at the bound, built through the interface, is walked by every walk without trouble:
// the image writer and reader, the copy and the dump (one line a node and a value), and its
// release, where a subtree kept elsewhere is detached and lives on.
TEST_F(CdbDepth, WalksOverATreeAtTheBound) {
    const int32_t bound = kKestCDBMaxDepth;
    root->GetLong((Path(bound, true) + "v").c_str())->Set(9);
    root->GetLong((Path(bound / 2, true) + "w").c_str())->Set(3);

    ref_ptr<IKCDBNode> copy = KestCreateCDBNode();
    ASSERT_EQ(copy->CopyFrom(root.get()), S_OK);
    ASSERT_NE(copy->FindLong((Path(bound, true) + "v").c_str()), nullptr);
    EXPECT_EQ(copy->FindLong((Path(bound, true) + "v").c_str())->Get(), 9);

    const std::string text = DumpText(copy.get());
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, static_cast<size_t>(bound) + 1 + 2);
    const std::string last = std::string(static_cast<size_t>(bound + 1) * 6, ' ') + "- v=9\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);

    ref_ptr<IKCDBNode> kept(copy->FindNode(Path(bound - 1).c_str()));
    ASSERT_NE(kept.get(), nullptr);
    copy.release();
    EXPECT_EQ(kept->GetParent(), nullptr);
    ASSERT_NE(kept->FindLong("a/v"), nullptr);
    EXPECT_EQ(kept->FindLong("a/v")->Get(), 9);
}

}  // namespace cdb_depth_test
