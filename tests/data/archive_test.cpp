// Archives: writing and reading version 2.1, reading 2.0, the block ciphers and cache, and
// refusing damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cipher_fixture.h"
#include "data/cdb.h"
#include "data/data_keys.h"
#include "data/file_stream.h"
#include "support/support.h"

using namespace kest_cipher_test;

namespace {

// Member data is enciphered in blocks of this size, 131072 bytes, and the last block holds
// whatever is left over. A member of kBlock bytes therefore fills exactly one block, and kBlock +
// 1 is the smallest size that needs a second.
constexpr uint32_t kBlock = 0x20000;

// The archive comes back even when Open was expected to fail, so a test can go on to show that a
// refused archive serves no members.
ref_ptr<KestArchive2> OpenImage(std::vector<uint8_t>& image, HRESULT expect = S_OK) {
    ref_ptr<KestArchive2> archive(new KestArchive2());
    ref_ptr<KestMemStream> in(new KestMemStream(image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(archive->Open(in.get()), expect);
    return archive;
}

// A failed OpenFile is expected to leave `raw` null, and the result is then an empty pointer.
// Callers that only care about the HRESULT can drop the return value.
ref_ptr<IKStream> Member(IKArchive* archive, const char* name, HRESULT expect = S_OK) {
    IKStream* raw = nullptr;
    EXPECT_EQ(archive->OpenFile(name, &raw), expect) << name;
    ref_ptr<IKStream> out;
    // attach takes over the reference OpenFile handed out, so the stream is released once, when
    // the last ref_ptr lets go.
    if (raw != nullptr) out.attach(raw);
    return out;
}

// Rewinds first, so the result does not depend on earlier reads, and leaves the position at the
// end. For an empty member it asks for 0 bytes and expects 0 back.
std::vector<uint8_t> ReadAll(IKStream* s) {
    std::vector<uint8_t> bytes(s->GetSize());
    s->Seek(0);
    EXPECT_EQ(s->Read(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    return bytes;
}

// Little-endian: 5C 00 00 00 gives 92. Only the top byte is widened by hand, because p[3] would
// otherwise promote to int, where a value of 0x80 or more shifted by 24 runs into the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The clear header of an archive written with the stand-in cipher.
std::vector<uint8_t> ClearHeader(const std::vector<uint8_t>& image) {
    // Works on a copy, so the image itself stays enciphered. The image must hold at least 92
    // bytes. Within the header the tests use bytes 0-17 as the signature, 20-83 as four 16-byte
    // keys, 84 as the index offset and 88 as the index size.
    std::vector<uint8_t> h(image.begin(), image.begin() + 92);
    RecordingTransform(KestGetDataKeys().archiveHeaderKey, h.data(), h.size());
    return h;
}

// Rewrites the index of a stand-in archive after `edit` changed the tree.
void EditIndex(std::vector<uint8_t>& image, void (*edit)(IKCDBNode*)) {
    // `edit` is a plain function pointer, so a lambda passed here must not capture. The function
    // returns void because ASSERT_NE needs that; if the load fails, it returns before the image
    // has been touched.
    std::vector<uint8_t> h = ClearHeader(image);
    const uint32_t offset = Get32(&h[84]);
    std::vector<uint8_t> index(image.begin() + offset, image.begin() + offset + Get32(&h[88]));
    // The index is enciphered once with each of the four header keys, 0 to 3, so the layers come
    // off in the order 3 to 0. The same transform call serves both directions.
    for (int k = 3; k >= 0; --k) RecordingTransform(&h[20 + 16 * k], index.data(), index.size());
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    ref_ptr<KestMemStream> view(new KestMemStream(index.data(), static_cast<uint32_t>(index.size())));
    ASSERT_NE(tree->Load(view.get()), 0u);
    edit(tree.get());
    ref_ptr<KestMemStream> saved(new KestMemStream());
    tree->Save(saved.get());
    index.assign(saved->GetSize(), 0);
    saved->Seek(0);
    saved->Read(index.data(), static_cast<uint32_t>(index.size()));
    for (int k = 0; k < 4; ++k) RecordingTransform(&h[20 + 16 * k], index.data(), index.size());
    // The index is the last thing in the image, so cutting at its offset removes just the old one,
    // and the new one may have another length. The offset in the header stays valid; only the size
    // at byte 88 has to follow.
    image.resize(offset);
    image.insert(image.end(), index.begin(), index.end());
    Put32(&h[88], static_cast<uint32_t>(index.size()));
    // The size must be in place before this call, since it turns the clear header back into its
    // enciphered form for the copy below.
    RecordingTransform(KestGetDataKeys().archiveHeaderKey, h.data(), h.size());
    std::memcpy(image.data(), h.data(), 92);
}

// Counts what was recorded since the last Calls().clear(). Key and size together tell blocks
// apart: a full block and a one-byte last block may share a key but differ in size.
int DecodesWith(uint32_t key, uint32_t size) {
    int n = 0;
    for (const CipherCall& c : Calls()) n += (!c.encode && c.key == key && c.size == size) ? 1 : 0;
    return n;
}

}  // namespace

TEST(Archive, MembersRoundTripThroughAFileWithTheRealModule) {
    ManagerScope scope(false);
    kest_test::TempDir dir;
    // The sizes sit on the block edges: no data at all, exactly one block, one byte into a second
    // block, and a single partly filled block.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
        {"empty.bin", {}}, {"bg/one_block.pgx", Pattern(kBlock, 1)}, {"bg/two_blocks.pgx", Pattern(kBlock + 1, 2)},
        {"se/small.wav", Pattern(1000, 3)}};
    {
        // The inner scope drops the test's references to the writer and its stream before the same
        // path is opened for reading.
        ref_ptr<KestFileStream> file(new KestFileStream());
        ASSERT_TRUE(file->OpenHostPath((dir / "data.arc").string(), "wb"));
        ref_ptr<KestArchive2> writer(new KestArchive2());
        ASSERT_EQ(writer->Create(file.get()), S_OK);
        for (const auto& [name, bytes] : members) {
            ASSERT_EQ(writer->AddMemory(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
        }
        ASSERT_EQ(writer->EndCreate(), S_OK);
    }
    ref_ptr<KestFileStream> file(new KestFileStream());
    ASSERT_TRUE(file->OpenHostPath((dir / "data.arc").string(), "rb"));
    ref_ptr<KestArchive2> reader(new KestArchive2());
    ASSERT_EQ(reader->Open(file.get()), S_OK);
    for (const auto& [name, bytes] : members) {
        ref_ptr<IKStream> m = Member(reader.get(), name.c_str());
        ASSERT_TRUE(m.get() != nullptr);
        EXPECT_EQ(m->GetSize(), bytes.size()) << name;
        EXPECT_EQ(ReadAll(m.get()), bytes) << name;
    }
    // Members stay readable after the archive object is gone.
    ref_ptr<IKStream> kept = Member(reader.get(), "se/small.wav");
    // Only the archive goes here; the test still holds `file`, the stream the member's bytes come
    // from.
    reader.release();
    EXPECT_EQ(ReadAll(kept.get()), members[3].second);
}

TEST(Archive, LayoutIndexOffsetAndVersionValue) {
    ManagerScope scope(true);
    std::vector<uint8_t> image = MakeArchive({{"a", Pattern(10, 1)}, {"b/c", Pattern(kBlock + 5, 2)}});
    const std::vector<uint8_t> h = ClearHeader(image);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 18), "KestArchiveData2.1");
    // Data starts right behind the 92-byte header with no padding between members: 92 + 10 +
    // 131072 + 5 = 131179.
    EXPECT_EQ(Get32(&h[84]), 92u + 10 + kBlock + 5);
    EXPECT_EQ(Get32(&h[84]) + Get32(&h[88]), image.size());

    ref_ptr<KestArchive2> archive = OpenImage(image);
    IKCDBNode* index = nullptr;
    ASSERT_EQ(archive->GetIndex(&index), S_OK);
    ref_ptr<IKCDBNode> held;
    held.attach(index);
    IKCDBData* version = index->GetData(kKestArchiveVersionName);
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(version->GetType(), KEST_CDB_STRING);
    EXPECT_STREQ(static_cast<IKCDBDataString*>(version)->Get(), "2.1");
    // The literal is split after \x0B because a hex escape takes in every hex digit that follows,
    // and the "e" of "ersion" is one. The parts add up to 17 + 1 + 6 = 24 characters.
    EXPECT_EQ(std::string(kKestArchiveVersionName, 24), std::string("??archive_version") + '\x0B' + "ersion");
    // The value is no member.
    Member(archive.get(), kKestArchiveVersionName, E_FAIL);
}

TEST(Archive, BlocksUseCipherBlockModFourAndTheCacheHoldsThree) {
    ManagerScope scope(true);
    // Header key blocks are numbers 1-4; the first non-empty member gets 5-8.
    std::vector<uint8_t> image = MakeArchive({{"m", Pattern(4 * kBlock + 1, 7)}, {"n", Pattern(kBlock + 1, 8)}});
    ref_ptr<KestArchive2> archive = OpenImage(image);

    // Drops the calls recorded while the archive was written and opened, so the counts below cover
    // this member's reads alone.
    Calls().clear();
    ref_ptr<IKStream> n = Member(archive.get(), "n");
    EXPECT_EQ(ReadAll(n.get()), Pattern(kBlock + 1, 8));
    EXPECT_EQ(DecodesWith(9, kBlock), 1);  // member "n": block 0 with its cipher 0 (key 9)
    EXPECT_EQ(DecodesWith(10, 1), 1);      // block 1, one byte, with its cipher 1 (key 10)

    Calls().clear();
    ref_ptr<IKStream> m = Member(archive.get(), "m");
    uint8_t byte = 0;
    const uint32_t order[] = {0, 1, 2, 3, 0, 3, 4};
    const std::vector<uint8_t> expected = Pattern(4 * kBlock + 1, 7);
    // Each step reads a single byte, yet the whole block around it has to be deciphered, so the
    // recorded sizes are block sizes and not read sizes.
    for (uint32_t block : order) {
        m->Seek(block * kBlock);
        ASSERT_EQ(m->Read(&byte, 1), 1u);
        EXPECT_EQ(byte, expected[block * kBlock]);
    }
    // 0, 1, 2, 3 (block 0 leaves the cache), 0 deciphered again, 3 still cached, 4 (one byte,
    // cipher 0 again).
    EXPECT_EQ(DecodesWith(5, kBlock), 2);
    EXPECT_EQ(DecodesWith(6, kBlock), 1);
    EXPECT_EQ(DecodesWith(8, kBlock), 1);
    // Block 4 takes cipher 4 mod 4 = 0, hence key 5 again, and holds only the member's last byte.
    EXPECT_EQ(DecodesWith(5, 1), 1);

    // A read across a boundary returns both blocks' bytes in order.
    uint8_t across[10];
    // Starts five bytes before the boundary, so the ten bytes are the last five of block 0 and the
    // first five of block 1.
    m->Seek(kBlock - 5);
    ASSERT_EQ(m->Read(across, 10), 10u);
    EXPECT_EQ(std::vector<uint8_t>(across, across + 10),
              std::vector<uint8_t>(expected.begin() + kBlock - 5, expected.begin() + kBlock + 5));
}

TEST(Archive, MemberStreamEdges) {
    ManagerScope scope(true);
    std::vector<uint8_t> image = MakeArchive({{"zero", {}}, {"ten", Pattern(10, 4)}});
    ref_ptr<KestArchive2> archive = OpenImage(image);
    uint8_t buf[16];
    ref_ptr<IKStream> zero = Member(archive.get(), "zero");
    EXPECT_EQ(zero->GetSize(), 0u);
    EXPECT_EQ(zero->Read(buf, 16), 0u);
    ref_ptr<IKStream> ten = Member(archive.get(), "ten");
    // Seeking past the end still returns 0 but stops at the size, so Tell gives 10 rather than 50
    // and the next Read has nothing to deliver.
    EXPECT_EQ(ten->Seek(50), 0u);
    EXPECT_EQ(ten->Tell(), 10u);
    EXPECT_EQ(ten->Read(buf, 16), 0u);
    ten->Seek(4);
    // From position 4 of 10 only six bytes remain, so a request for 16 comes back short instead of
    // failing.
    EXPECT_EQ(ten->Read(buf, 16), 6u);
    EXPECT_EQ(ten->Write(buf, 4), 0u);
    Member(archive.get(), "missing", E_FAIL);
}

TEST(Archive, Version20KeepsExactNamesVersion21IgnoresCase) {
    ManagerScope scope(true);
    std::vector<uint8_t> old = MakeArchive({{"bg/Bg01.pgx", Pattern(3, 1)}}, true);
    ref_ptr<KestArchive2> a20 = OpenImage(old);
    Member(a20.get(), "bg/Bg01.pgx");
    Member(a20.get(), "BG/BG01.PGX", E_FAIL);
    IKCDBNode* index = nullptr;
    ASSERT_EQ(a20->GetIndex(&index), S_OK);
    ref_ptr<IKCDBNode> held;
    held.attach(index);
    EXPECT_STREQ(index->GetString(kKestArchiveVersionName)->Get(), "2.0");

    std::vector<uint8_t> cur = MakeArchive({{"bg/Bg01.pgx", Pattern(3, 1)}});
    ref_ptr<KestArchive2> a21 = OpenImage(cur);
    for (const char* name : {"bg/Bg01.pgx", "BG/BG01.PGX", "bg\\bg01.pgx"}) Member(a21.get(), name);
}

TEST(Archive, DamagedArchivesAreRefused) {
    ManagerScope scope(true);
    const std::vector<uint8_t> good = MakeArchive({{"a", Pattern(100, 1)}, {"b", Pattern(50, 2)}});

    std::vector<uint8_t> magic = good;
    // Byte 3 lies within the 18-byte signature.
    magic[3] ^= 0x20;
    OpenImage(magic, E_FAIL);

    // One byte less puts the index end, offset plus size, just beyond the image.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    OpenImage(truncated, E_FAIL);

    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 91);
    OpenImage(shortHeader, E_FAIL);

    std::vector<uint8_t> hugeIndex = good;  // an index size far beyond the file
    {
        std::vector<uint8_t> h = ClearHeader(hugeIndex);
        // The index starts at 92 + 100 + 50 = 242, so offset plus size is 0xFFFFFFF2: far past the
        // file, yet still without a 32-bit wrap.
        Put32(&h[88], 0xFFFFFF00);
        RecordingTransform(KestGetDataKeys().archiveHeaderKey, h.data(), h.size());
        std::memcpy(hugeIndex.data(), h.data(), 92);
    }
    OpenImage(hugeIndex, E_FAIL);

    std::vector<uint8_t> shortRecord = good;
    EditIndex(shortRecord, [](IKCDBNode* tree) {
        // One byte short of the 76 a member record takes. Open still succeeds, because a record is
        // judged when its member is opened, and "b" stays readable. The key is "A" since version
        // 2.1 stores names in upper case.
        uint8_t record[75] = {};
        tree->GetBinary("A")->SetData(record, sizeof record);
    });
    ref_ptr<KestArchive2> a = OpenImage(shortRecord);
    Member(a.get(), "a", E_FAIL);
    Member(a.get(), "b");

    std::vector<uint8_t> farOffset = good;
    EditIndex(farOffset, [](IKCDBNode* tree) {
        IKCDBDataBinary* b = tree->GetBinary("B");
        uint8_t record[76];
        // The record is changed in a local copy, so SetData is not fed from the buffer it
        // replaces.
        std::memcpy(record, b->GetPointer(), 76);
        Put32(record + 8, 0x7FFFFFF0);
        b->SetData(record, 76);
    });
    ref_ptr<KestArchive2> f = OpenImage(farOffset);
    Member(f.get(), "b", E_FAIL);
    Member(f.get(), "a");

    // A failed Open leaves nothing to open members from.
    ref_ptr<KestArchive2> reopened = OpenImage(magic, E_FAIL);
    Member(reopened.get(), "a", E_FAIL);
}

namespace {

// An input that announces more bytes than it delivers.
class ShortInput : public KestUnknown<IKStream> {
public:
    uint32_t Read(void* dst, uint32_t n) override {
        // Delivers ten bytes in total from the start: asked for 64 it gives 10, then 0. The test
        // on position_ keeps the unsigned subtraction from wrapping once the position is past 10.
        const uint32_t give = std::min<uint32_t>(n, position_ < 10 ? 10 - position_ : 0);
        std::memset(dst, 1, give);
        position_ += give;
        return give;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Seek(uint32_t p) override {
        position_ = p;
        return 0;
    }
    uint32_t GetSize() override { return 1000; }
    uint32_t Tell() override { return position_; }

private:
    uint32_t position_ = 0;
};

}  // namespace

TEST(Archive, WriterStopsOnShortInputAndRefusesCallsOutsideCreate) {
    ManagerScope scope(true);
    ref_ptr<KestArchive2> archive(new KestArchive2());
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(archive->AddMemory("x", data, 4), E_FAIL);
    EXPECT_EQ(archive->EndCreate(), E_FAIL);
    Member(archive.get(), "x", E_FAIL);

    ref_ptr<KestMemStream> out(new KestMemStream());
    ASSERT_EQ(archive->Create(out.get()), S_OK);
    // Refused even between Create and EndCreate, where the adding calls are allowed.
    EXPECT_EQ(archive->Reserved(nullptr), E_FAIL);
    ref_ptr<ShortInput> input(new ShortInput());
    EXPECT_EQ(archive->AddStream("short", input.get(), 0), E_FAIL);
    EXPECT_EQ(input->Tell(), 0u);  // put back where it was
    // The failed stream does not spoil the archive: writing goes on, EndCreate succeeds, and the
    // index read back below has "ok" but no "short".
    EXPECT_EQ(archive->AddMemory("ok", data, 4), S_OK);
    EXPECT_EQ(archive->EndCreate(), S_OK);

    std::vector<uint8_t> image(out->GetSize());
    out->Seek(0);
    out->Read(image.data(), static_cast<uint32_t>(image.size()));
    ref_ptr<KestArchive2> reader = OpenImage(image);
    Member(reader.get(), "short", E_FAIL);
    // The temporary ref_ptr from Member lives until the end of the full expression, so the raw
    // pointer stays valid throughout ReadAll.
    EXPECT_EQ(ReadAll(Member(reader.get(), "ok").get()), std::vector<uint8_t>(data, data + 4));
}

// A member whose stored name an earlier one has (names are upper-cased, "\\" separates as "/"
// does), or one nested deeper than the index holds, is refused before any of its bytes are
// written: the first member stays whole, where the second used to take its place in the index.
// Version 2.0 stores names as given, so names that differ in case are two members there.
TEST(Archive, WriterRefusesASecondMemberAtAStoredName) {
    ManagerScope scope(true);
    const uint8_t one[3] = {'o', 'n', 'e'};
    const uint8_t two[3] = {'t', 'w', 'o'};
    std::string deep;
    // 258 levels above the final name, past the 256 the configuration database allows.
    for (int i = 0; i < 258; ++i) deep += "d/";
    deep += "x";
    for (const bool version20 : {false, true}) {
        SCOPED_TRACE(version20 ? "2.0" : "2.1");
        ref_ptr<KestArchive2> archive(new KestArchive2());
        archive->SetCreateVersion20ForTests(version20);
        ref_ptr<KestMemStream> out(new KestMemStream());
        ASSERT_EQ(archive->Create(out.get()), S_OK);
        ASSERT_EQ(archive->AddMemory("bg/a.txt", one, 3), S_OK);
        // Taken after the first member, so any byte written by a refused call would show up as
        // growth.
        const uint32_t written = out->GetSize();
        EXPECT_EQ(archive->AddMemory("bg/a.txt", two, 3), E_FAIL);
        EXPECT_EQ(archive->AddMemory("bg\\a.txt", two, 3), E_FAIL);
        EXPECT_EQ(archive->AddMemory(deep.c_str(), two, 3), E_FAIL);
        EXPECT_EQ(archive->AddMemory("BG/A.TXT", two, 3), version20 ? S_OK : E_FAIL);
        // In 2.0 only the name in other case is accepted, adding its three bytes; in 2.1 all four
        // calls are refused and the size stays put.
        EXPECT_EQ(out->GetSize(), written + (version20 ? 3u : 0u));
        ASSERT_EQ(archive->EndCreate(), S_OK);

        std::vector<uint8_t> image(out->GetSize());
        out->Seek(0);
        out->Read(image.data(), static_cast<uint32_t>(image.size()));
        ref_ptr<KestArchive2> reader = OpenImage(image);
        EXPECT_EQ(ReadAll(Member(reader.get(), "bg/a.txt").get()), std::vector<uint8_t>(one, one + 3));
        if (version20) EXPECT_EQ(ReadAll(Member(reader.get(), "BG/A.TXT").get()), std::vector<uint8_t>(two, two + 3));
    }
}

TEST(Archive, NamesAreUpperCasedAsciiOnly) {
    EXPECT_EQ(KestArchiveUpperName("bg/a01.png"), "BG/A01.PNG");
    // A double-byte character keeps its trail byte, even one in the letter range.
    EXPECT_EQ(KestArchiveUpperName("\x82\x61x\x83\x7A"), "\x82\x61X\x83\x7A");
    // Here 0xE0 is the last byte with nothing after it, and it is kept as it is.
    EXPECT_EQ(KestArchiveUpperName("\xE0"), "\xE0");
}
