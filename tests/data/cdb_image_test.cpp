/*
 * Checks the binary image that a node tree is saved to and loaded from, and the text dump beside
 * it. SaveImage and LoadImage carry bytes between a node and a memory stream, while BuildImage
 * composes an image without calling Save, so loading is tested against bytes laid out by hand.
 * Field and Patch then find and overwrite single words of such an image to damage it. An image is
 * a 16-byte header, a table of 24-byte entries, the zero-terminated names and last the value
 * records. Several refusal tests put a value in the receiver first, so an empty node afterwards
 * shows that old content went too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "tests/data/cdb_fixture.h"

namespace {

class CdbImage : public ::testing::Test {
protected:
    // Declared before root, so it is built first and destroyed last: the tree lives wholly inside
    // the manager's lifetime.
    KestInterfaceMng mng;
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
};

// Lowest byte first, whatever the host's byte order: Le32(258) gives the bytes 02 01 00 00.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Starts at the highest byte and shifts it up. The cast to uint8_t matters where char is signed:
// without it a byte of 0x80 or more would be sign-extended and overwrite the bits above it. There
// is no range check, so at + 3 must lie inside s.
uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

std::string SaveImage(IKCDBNode* node) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    const uint32_t n = node->Save(s.get());
    std::string bytes(n, '\0');
    s->Seek(0);
    s->Read(bytes.data(), n);
    // Save's return value has to be the whole length of the stream, or the returned string would
    // be a cut image.
    EXPECT_EQ(s->GetSize(), n);
    return bytes;
}

// The bytes are taken by value because the stream wants a writable pointer; the copy outlives the
// stream, which is a local of this function. Returns what Load returns: the bytes consumed, or 0
// for a refused image.
uint32_t LoadImage(IKCDBNode* node, std::string bytes) {
    ref_ptr<KestMemStream> s(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return node->Load(s.get());
}

using kest_cdb_test::DumpText;
using kest_cdb_test::IsEmpty;

// A hand-made image: entries with their names and records, offsets computed here.
struct RawEntry {
    std::string name;
    // Index of the entry that holds this one, which must come earlier in the list; -1 marks the
    // top entry, which stands for the receiving node.
    int32_t parent;
    // -1 for a node, otherwise the number of the value type: 1 Long, 2 Long array, 16 string, 32
    // string array, 256 binary.
    int32_t type;
    // Empty for a node. A Long is four bare bytes; strings and binaries start with their byte
    // count, arrays with their element count, and each string in an array has its own length in
    // front.
    std::string record;
};

// Does no checking, so a test can describe entries that Load must skip or stop at.
std::string BuildImage(const std::vector<RawEntry>& entries) {
    std::string table, names, data;
    for (const RawEntry& e : entries) {
        // The sizes are read before this entry's name and record are appended, so they are the
        // offsets at which these will start. After a first entry "top", the second name's offset
        // is 4.
        table += Le32(static_cast<uint32_t>(names.size())) + Le32(0) + Le32(static_cast<uint32_t>(e.parent)) +
                 Le32(static_cast<uint32_t>(e.type));
        table += Le32(e.type == -1 ? 0 : static_cast<uint32_t>(data.size())) +
                 Le32(static_cast<uint32_t>(e.record.size()));
        names += e.name;
        names += '\0';
        data += e.record;
    }
    // The second size covers the table and the names together, so the data block starts at 16 plus
    // that size.
    return "CDBD" + Le32(static_cast<uint32_t>(entries.size())) +
           Le32(static_cast<uint32_t>(table.size() + names.size())) + Le32(static_cast<uint32_t>(data.size())) +
           table + names + data;
}

// Field f (0..5) of entry i of an image.
size_t Field(size_t i, size_t f) { return 16 + 24 * i + 4 * f; }

// Replaces four bytes by four, so every other offset in the image stays valid.
void Patch(std::string& image, size_t at, uint32_t v) { image.replace(at, 4, Le32(v)); }

// Fills a subtree with every value type, names with double-byte characters among them.
void FillTree(IKCDBNode* root) {
    for (int i = 0; i < 60; ++i) {
        const std::string base = "n" + std::to_string(i);
        // The digit follows the trail byte 0x5C directly: a path parser that took that byte for a
        // separator would make two nodes here instead of one.
        IKCDBNode* node = root->CreateNode((base + "/" + "\x95\x5C" + std::to_string(i % 3)).c_str());
        node->GetLong("long")->Set(i * 1000 - 7);
        node->GetString("str")->Set(("text \x95\x5C " + std::to_string(i)).c_str());
        IKCDBDataLongArray* la = node->GetLongArray("la");
        // The counts vary with i, so empty arrays occur too: i = 5 leaves this one empty, and i =
        // 4 leaves the string array empty.
        for (int k = 0; k < i % 5; ++k) la->SetAt(-k * i, k);
        IKCDBDataStringArray* sa = node->GetStringArray("sa");
        for (int k = 0; k < i % 4; ++k) sa->SetAt(std::string(static_cast<size_t>(k), 'z').c_str(), k);
        IKCDBDataBinary* bin = node->GetBinary("bin");
        // Every third node keeps a binary value without a buffer, which must survive the round
        // trip as well.
        if (i % 3) {
            std::string bytes(static_cast<size_t>(i), '\0');
            for (int k = 0; k < i; ++k) bytes[k] = static_cast<char>(k * 37);
            bin->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        root->CreateNode((base + "/sub/deeper/" + std::to_string(i)).c_str())->GetLong("x")->Set(i);
    }
}

TEST_F(CdbImage, ALoneNodeIs42Bytes) {
    IKCDBNode* a = root->CreateNode("a");
    const std::string image = SaveImage(a);
    // 16 header bytes, one 24-byte entry and the two bytes of "a" with its zero. The size word at
    // offset 8 leaves the header out: 24 + 2 = 26.
    ASSERT_EQ(image.size(), 42u);
    EXPECT_EQ(image.substr(0, 4), "CDBD");
    EXPECT_EQ(Get32(image, 4), 1u);
    EXPECT_EQ(Get32(image, 8), 26u);
    EXPECT_EQ(Get32(image, 12), 0u);
    const uint32_t entry[6] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    for (size_t f = 0; f < 6; ++f) EXPECT_EQ(Get32(image, Field(0, f)), entry[f]) << f;
    EXPECT_EQ(image.substr(40), std::string("a\0", 2));
}

TEST_F(CdbImage, SaveLoadSaveIsByteIdentical) {
    IKCDBNode* top = root->CreateNode("top");
    FillTree(top);
    const std::string first = SaveImage(top);
    ref_ptr<IKCDBNode> other = KestCreateCDBNode();
    IKCDBNode* target = other->CreateNode("elsewhere");
    ASSERT_EQ(LoadImage(target, first), first.size());
    EXPECT_STREQ(target->GetName(), "elsewhere");  // the receiver keeps its own name
    EXPECT_EQ(target->GetParent(), other.get());
    // The top entry's name is not applied; everything below compares equal.
    IKCDBNode* copy = other->CreateNode("top");
    // The top name is part of the image, so target, named "elsewhere", would save different bytes.
    // Copying into a node named "top" makes the images comparable.
    ASSERT_EQ(copy->CopyFrom(target), S_OK);
    EXPECT_EQ(SaveImage(copy), first);
    EXPECT_EQ(DumpText(copy), DumpText(top));
    // Spot checks against FillTree's formulas, since two equal images could share the same
    // mistake: 7 * 1000 - 7 = 6993, -3 * 9 = -27, and element 2 is two z's.
    EXPECT_EQ(target->GetLong("n7/\x95\x5C" "1/long")->Get(), 6993);
    EXPECT_EQ(target->GetLongArray("n9/\x95\x5C" "0/la")->GetAt(3), -27);
    EXPECT_STREQ(target->GetStringArray("n3/\x95\x5C" "0/sa")->GetAt(2), "zz");
}

TEST_F(CdbImage, LoadStopsAtTheEndOfTheImage) {
    root->GetLong("v")->Set(1);
    const std::string image = SaveImage(root.get()) + "tail";
    ref_ptr<KestMemStream> s(new KestMemStream(const_cast<char*>(image.data()), static_cast<uint32_t>(image.size())));
    ref_ptr<IKCDBNode> other = KestCreateCDBNode();
    // Both the result and the stream position must stop short of the four extra bytes, so that a
    // caller can keep other data behind an image.
    EXPECT_EQ(other->Load(s.get()), image.size() - 4);
    EXPECT_EQ(s->Tell(), image.size() - 4);
    char tail[4];
    EXPECT_EQ(s->Read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail, 4), "tail");
}

TEST_F(CdbImage, AWrongMagicLeavesTheNodeEmpty) {
    root->GetLong("a/v");
    EXPECT_EQ(LoadImage(root.get(), "CDBX" + std::string(12, '\0')), 0u);
    EXPECT_TRUE(IsEmpty(root.get()));
    // Three bytes are too short even for the magic; this must end in the same refusal.
    EXPECT_EQ(LoadImage(root.get(), "CDB"), 0u);
}

TEST_F(CdbImage, EmptyBinaryAndEmptyNamedChild) {
    root->GetBinary("b");  // no buffer: written as the count 0
    IKCDBNode* unnamed = root->CreateChild("");
    ASSERT_NE(unnamed, nullptr);
    unnamed->GetLong("inner")->Set(3);
    ref_ptr<IKCDBNode> other = KestCreateCDBNode();
    ASSERT_EQ(other->CopyFrom(root.get()), S_OK);
    IKBuffer* buffer = nullptr;
    ASSERT_EQ(other->GetBinary("b")->GetBuffer(&buffer), S_OK);
    // The source has no buffer, yet the copy has one of size 0: the count 0 in the image is read
    // back as an empty buffer.
    EXPECT_EQ(buffer->GetSize(), 0u);
    buffer->Release();
    // The child with the empty name merges into its parent.
    EXPECT_EQ(other->FindChild(""), nullptr);
    EXPECT_EQ(other->GetLong("inner")->Get(), 3);
}

TEST_F(CdbImage, NamesAreResolvedAsPathsInsideTheLoadedNode) {
    // Parents are list positions: "v" and "deep/z" name entry 1 and so land under x/y, while "w"
    // names entry 3, which is skipped.
    const std::string image = BuildImage({
        {"top", -1, -1, ""},
        {"x/y", 0, -1, ""},
        {"v", 1, 1, Le32(9)},
        {"/escape", 0, -1, ""},    // would reach the root of the tree: skipped
        {"w", 3, 1, Le32(1)},      // its node was skipped
        {"a//b", 0, 1, Le32(2)},   // a value path through the root: skipped
        {"deep/z", 1, 1, Le32(5)}, // a value path inside: fine
    });
    IKCDBNode* target = root->CreateNode("t");
    // Skipped entries do not fail the load; the full size is still returned.
    ASSERT_EQ(LoadImage(target, image), image.size());
    EXPECT_EQ(target->GetLong("x/y/v")->Get(), 9);
    EXPECT_EQ(target->GetLong("x/y/deep/z")->Get(), 5);
    EXPECT_EQ(root->FindChild("escape"), nullptr);
    EXPECT_EQ(root->FindChild("b"), nullptr);
    EXPECT_EQ(root->FindChild("a"), nullptr);
    EXPECT_EQ(target->FindChild("w"), nullptr);
}

TEST_F(CdbImage, ARecordOfTheWrongSizeStopsTheValuesButNotTheLoad) {
    std::string image = BuildImage({
        {"", -1, -1, ""},
        {"a", 0, 1, Le32(1)},
        {"b", 0, 1, Le32(2) + Le32(0)},  // 8 bytes for a Long: reads 4
        {"c", 0, 1, Le32(3)},
    });
    // Entry b yields its value from the first four bytes, but the four left over end the reading
    // of values, so c is not created. The load still counts as done.
    ASSERT_EQ(LoadImage(root.get(), image), image.size());
    EXPECT_EQ(root->GetLong("a")->Get(), 1);
    EXPECT_EQ(root->GetLong("b")->Get(), 2);
    EXPECT_EQ(root->GetData("c"), nullptr);
}

TEST_F(CdbImage, DamagedImagesAreRefusedWithoutACrash) {
    const std::vector<RawEntry> good = {
        {"", -1, -1, ""},
        {"c", 0, -1, ""},
        {"n", 1, 1, Le32(7)},
        {"la", 1, 2, Le32(2) + Le32(1) + Le32(2)},
        {"sa", 1, 32, Le32(1) + Le32(2) + "ab"},
        {"s", 1, 16, Le32(2) + "xy"},
        {"bin", 1, 256, Le32(3) + "pqr"},
    };
    const std::string base = BuildImage(good);
    ASSERT_EQ(LoadImage(root.get(), base), base.size());
    const size_t namesEnd = 16 + Get32(base, 8);
    const size_t dataStart = namesEnd;
    // The data offset in an entry is relative to the data block. Entry 3 follows the four bytes of
    // "n", so its record begins at dataStart + 4.
    auto recordAt = [&](size_t i) { return dataStart + Get32(base, Field(i, 4)); };

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each case changes one word of an image that has just loaded, so a refusal can come from that
    // word alone. The array count 3, for example, needs 16 bytes where the record has 12.
    const Case cases[] = {
        {"unknown type", Field(2, 3), 7},
        {"name offset outside its block", Field(1, 0), 1000},
        {"data offset outside its block", Field(2, 4), 1000},
        {"data size past its block", Field(6, 5), 1000},
        {"parent equal to its index", Field(1, 2), 1},
        {"parent after its index", Field(2, 2), 5},
        {"long array count past its record", recordAt(3), 3},
        {"string array count past its record", recordAt(4), 1000000},
        {"string array element past its record", recordAt(4) + 4, 100},
        {"string length past its record", recordAt(5), 0x7FFFFFFF},
        {"binary count past its record", recordAt(6), 0xFFFFFFFF},
        {"entry count past the table", 4, 1000},
        {"table size past the stream", 8, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::string image = base;
        Patch(image, c.at, c.value);
        // Gives the node fresh content before each attempt, so the emptiness check is not met by
        // an earlier refusal.
        root->GetLong("old")->Set(1);
        EXPECT_EQ(LoadImage(root.get(), image), 0u) << c.what;
        EXPECT_TRUE(IsEmpty(root.get())) << c.what;
    }
    // A name that does not end inside its block.
    std::string unterminated = base;
    // Overwrites the zero that ends "bin", the last name, so that the name runs up to the data
    // block.
    unterminated[namesEnd - 1] = 'x';
    EXPECT_EQ(LoadImage(root.get(), unterminated), 0u);
    EXPECT_TRUE(IsEmpty(root.get()));
    // Every cut of the image: no crash, and a cut before the data block is refused.
    for (size_t n = 0; n < base.size(); ++n) {
        const uint32_t r = LoadImage(root.get(), base.substr(0, n));
        // Cuts inside the data block are run just to see that they return; their result is not
        // checked.
        if (n < dataStart) {
            EXPECT_EQ(r, 0u) << n;
        }
    }
}

TEST_F(CdbImage, DumpWritesTheIndentedTextInNameOrder) {
    IKCDBNode* r = root->CreateNode("r");
    r->CreateNode("c")->GetLongArray("v")->SetAt(1, 0);
    r->GetLongArray("c/v")->SetAt(2, 1);
    r->GetString("s")->Set("ab");
    r->GetLong("n")->Set(5);
    // Values come before child nodes, and n before s although s was made first. Each level indents
    // by six more spaces.
    EXPECT_EQ(DumpText(r),
              "+/r\n"
              "      - n=5\n"
              "      - s=\"ab\"\n"
              "      +/c\n"
              "            - v=1,2\n");
    // Depth 0 counts as 1; the other value texts.
    IKCDBNode* t = root->CreateNode("t");
    t->GetBinary("b")->SetData("\x01\xAB", 2);
    t->GetBinary("e");
    t->GetStringArray("sa")->SetAt("x", 1);
    t->GetLong("neg")->Set(-4);
    // Each byte of a binary prints as two hex digits and a space, so b ends in a space and the
    // empty e ends at its equals sign. Setting element 1 made element 0 an empty string.
    EXPECT_EQ(DumpText(t, 0),
              "+/t\n"
              "      - b=01 ab \n"
              "      - e=\n"
              "      - neg=-4\n"
              "      - sa=\"\",\"x\"\n");
}

TEST_F(CdbImage, BufferForms) {
    FillTree(root.get());
    IKBuffer* buffer = nullptr;
    const uint32_t n = root->SaveToBuffer(&buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), n);
    ref_ptr<IKCDBNode> other = KestCreateCDBNode();
    EXPECT_EQ(other->LoadFromBuffer(buffer), n);
    buffer->Release();
    // Both roots have the empty name, so their images can be compared without the copy that a
    // named node needs.
    EXPECT_EQ(SaveImage(other.get()), SaveImage(root.get()));
}

}  // namespace
