// Streams and byte buffers: memory streams growable and fixed, file streams through the
// game-folder mapping, and KestBuffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/file_stream.h"
#include "data/mem_stream.h"
#include "platform/path.h"
#include "support/support.h"

namespace {

// Reads from the current position and cuts the string to the count read, so asking for 30000 bytes
// where 20001 remain gives 20001.
std::string ReadAll(IKStream& s, uint32_t n) {
    std::string out(n, '\0');
    out.resize(s.Read(out.data(), n));
    return out;
}

TEST(MemStream, WriteAfterSeekPastEndReadsGapAsZeros) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    EXPECT_EQ(s->Write("hello", 5), 5u);
    // A memory stream's Seek answers 0 on success, not the new position as a file stream does.
    // Moving past the end does not change the size; the write that follows does.
    EXPECT_EQ(s->Seek(20000), 0u);
    EXPECT_EQ(s->Write("!", 1), 1u);
    EXPECT_EQ(s->GetSize(), 20001u);
    EXPECT_EQ(s->Tell(), 20001u);
    s->Seek(0);
    std::string all = ReadAll(*s, 30000);
    ASSERT_EQ(all.size(), 20001u);
    EXPECT_EQ(all.substr(0, 5), "hello");
    // The search starts behind "hello" and must first stop at 20000, which proves that bytes
    // 5..19999 are all zero.
    EXPECT_EQ(all.find_first_not_of('\0', 5), 20000u);
    EXPECT_EQ(all[20000], '!');
}

TEST(MemStream, LargeWritesCrossBlocksAndReadBack) {
    // Writes of odd sizes over several 10240-byte blocks, then reads of other sizes.
    ref_ptr<KestMemStream> s(new KestMemStream());
    // 30797 bytes: three full blocks and 77 bytes of a fourth.
    std::vector<uint8_t> data(3 * 10240 + 77);
    // The i / 251 term keeps the blocks different. i * 7 alone repeats every 256 bytes, and 10240
    // is a multiple of 256, so a mixed-up block would go unnoticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    uint32_t at = 0;
    // The first two writes end exactly at the block boundary 10240, the third at 20480 and the
    // fourth inside a block, at 25480. The last is cut to the 5317 bytes that remain.
    for (uint32_t piece : {1u, 10239u, 10240u, 5000u, 30000u}) {
        uint32_t n = std::min<uint32_t>(piece, static_cast<uint32_t>(data.size()) - at);
        EXPECT_EQ(s->Write(data.data() + at, n), n);
        at += n;
    }
    ASSERT_EQ(s->GetSize(), data.size());
    s->Seek(0);
    std::vector<uint8_t> back(data.size());
    uint32_t got = 0;
    // The first three reads take 30244 bytes. The last asks for far more than `back` has room for
    // and relies on the stream to stop after the remaining 553.
    for (uint32_t piece : {10241u, 3u, 20000u, 99999u}) got += s->Read(back.data() + got, piece);
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(back, data);
}

TEST(MemStream, ShortReadIsTheOnlyEndSignal) {
    std::vector<uint8_t> mem(100, 0xAB);
    ref_ptr<KestMemStream> s(new KestMemStream(mem.data(), 100));
    s->Seek(95);
    uint8_t buf[50];
    // Only bytes 95..99 are left. The position advances by the count read, not by the count asked
    // for.
    EXPECT_EQ(s->Read(buf, 50), 5u);
    EXPECT_EQ(s->Tell(), 100u);
    EXPECT_EQ(s->Read(buf, 50), 0u);
    EXPECT_EQ(s->Tell(), 100u);
    EXPECT_EQ(s->GetSize(), 100u);
    // Past the end: nothing read, nothing changed.
    s->Seek(500);
    EXPECT_EQ(s->Read(buf, 1), 0u);
    EXPECT_EQ(s->Tell(), 500u);
    EXPECT_EQ(s->GetSize(), 100u);
}

TEST(MemStream, FixedViewRefusesGrowthAndWritesThroughToCallerMemory) {
    std::vector<uint8_t> mem(100, 0);
    ref_ptr<KestMemStream> s(new KestMemStream(mem.data(), 100));
    EXPECT_TRUE(s->IsFixed());
    std::vector<uint8_t> src(20, 0x5A);
    s->Seek(90);
    // Bytes 90..99 take half of the source. The write is cut short, not refused as a whole, and
    // byte 89 checks that nothing landed in front of the position.
    EXPECT_EQ(s->Write(src.data(), 20), 10u);
    EXPECT_EQ(s->GetSize(), 100u);
    EXPECT_EQ(mem[89], 0);
    EXPECT_EQ(mem[90], 0x5A);
    EXPECT_EQ(mem[99], 0x5A);
    s->Seek(100);
    EXPECT_EQ(s->Write(src.data(), 1), 0u);
    // A position far beyond the end must be compared with the size before subtracting: in unsigned
    // 32-bit arithmetic 100 - 4000000000 wraps to 294967396, which would look like free room.
    s->Seek(4000000000u);
    EXPECT_EQ(s->Write(src.data(), 1), 0u);
    EXPECT_EQ(s->GetSize(), 100u);
}

TEST(MemStream, FixedViewOverSeveralBlocksReadsCallerBytes) {
    std::vector<uint8_t> mem(25000);
    // 253 does not divide the block size, so the pattern is shifted in each block: byte 10240 is
    // 120, not 0. Reading from a wrong block would show.
    for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<uint8_t>(i % 253);
    ref_ptr<KestMemStream> s(new KestMemStream(mem.data(), static_cast<uint32_t>(mem.size())));
    // The range 10000..24999 starts in the first block, covers the second and ends in the third.
    s->Seek(10000);
    std::vector<uint8_t> back(15000);
    EXPECT_EQ(s->Read(back.data(), 15000), 15000u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), mem.begin() + 10000));
}

TEST(MemStream, ClearTurnsAFixedViewIntoAnEmptyGrowableStream) {
    std::vector<uint8_t> mem(100, 7);
    ref_ptr<KestMemStream> s(new KestMemStream(mem.data(), 100));
    s->Seek(50);
    EXPECT_EQ(s->Clear(), s.get());
    EXPECT_FALSE(s->IsFixed());
    EXPECT_EQ(s->GetSize(), 0u);
    EXPECT_EQ(s->Tell(), 0u);
    std::vector<uint8_t> big(300, 1);
    // 300 bytes would not have fitted the former view of 100, so a full count shows that the
    // stream now grows.
    EXPECT_EQ(s->Write(big.data(), 300), 300u);
    EXPECT_EQ(s->GetSize(), 300u);
    EXPECT_EQ(mem, std::vector<uint8_t>(100, 7));  // the caller's memory is untouched
}

TEST(MemStream, PositionsAreUnsigned32Bit) {
    // A growable stream cannot wrap its position: a write at the last position stores
    // what fits below 2^32 and no more.
    ref_ptr<KestMemStream> s(new KestMemStream());
    s->Seek(0xFFFFFFFEu);
    EXPECT_EQ(s->Write("abcd", 4), 1u);
    EXPECT_EQ(s->Tell(), 0xFFFFFFFFu);
    EXPECT_EQ(s->GetSize(), 0xFFFFFFFFu);
    // At position 0xFFFFFFFF there is no room left, since one more byte would wrap the position to
    // 0.
    EXPECT_EQ(s->Write("x", 1), 0u);
    s->Seek(0xFFFFFFFEu);
    char c = 0;
    // `c` holds a single byte although 4 are asked for; this works because just one byte lies
    // between the position and the end.
    EXPECT_EQ(s->Read(&c, 4), 1u);
    EXPECT_EQ(c, 'a');
}

TEST(MemStream, CountsAndQueryInterface) {
    auto* raw = new KestMemStream();
    // A new object starts with a count of 0, so the first AddRef answers 1 and the Release below
    // brings it back to 0. `raw` must not be used after that.
    EXPECT_EQ(raw->AddRef(), 1u);
    // `out` points at itself, a value no query would produce, so the check below shows that a
    // failed QueryInterface leaves the caller's pointer alone.
    void* out = &out;
    EXPECT_EQ(raw->QueryInterface(GUID{}, &out), E_FAIL);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(raw->Release(), 0u);
}

// gtest builds a new fixture for each test, so each one gets its own folder. `dir` exists before
// SetUp runs, which then makes it the game folder.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(dir.str()); }
    kest_test::TempDir dir;
};

TEST_F(FileStreamTest, WriteSeekTellSizeAndReadBack) {
    ref_ptr<KestFileStream> s(new KestFileStream());
    ASSERT_TRUE(s->Open("out.bin", "wb"));
    EXPECT_TRUE(s->IsOpen());
    EXPECT_STREQ(s->GetPath(), "out.bin");
    EXPECT_EQ(s->Write("0123456789", 10), 10u);
    EXPECT_EQ(s->Seek(4), 4u);  // a file stream answers the new position
    EXPECT_EQ(s->Tell(), 4u);
    EXPECT_EQ(s->GetSize(), 10u);
    EXPECT_EQ(s->Tell(), 4u);  // GetSize keeps the position
    EXPECT_EQ(s->Flush(), 0);
    // Closed before the file is read by other means, so that no written bytes are still held in a
    // buffer.
    s->Close();
    EXPECT_FALSE(s->IsOpen());
    EXPECT_STREQ(s->GetPath(), "");
    EXPECT_EQ(kest_test::ReadFile(dir / "out.bin"), "0123456789");

    ASSERT_TRUE(s->Open("out.bin", "rb"));
    s->Seek(7);
    char buf[10] = {};
    EXPECT_EQ(s->Read(buf, 10), 3u);  // short read at the end
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(s->Read(buf, 10), 0u);
}

// A file past what 32 bits count is never taken for a short one: its size saturates, so a
// reader's bound refuses it. The file is sparse (no data written).
TEST_F(FileStreamTest, AFilePastFourGibibytesAnswersTheLargestSize) {
    const std::filesystem::path big = dir / "big.sav";
    kest_test::WriteFile(big, "");
    std::error_code error;
    // The extra 100 bytes matter: cut to 32 bits, this size would read as 100 and pass for a tiny
    // file. A file system that cannot hold it skips the test instead of failing it.
    std::filesystem::resize_file(big, (uint64_t{1} << 32) + 100, error);
    if (error) GTEST_SKIP() << "the file system takes no file of 4 GiB: " << error.message();
    ref_ptr<KestFileStream> s(new KestFileStream());
    ASSERT_TRUE(s->Open("big.sav", "rb"));
    EXPECT_EQ(s->GetSize(), UINT32_MAX);
}

TEST_F(FileStreamTest, OpenGoesThroughTheGameFolderMapping) {
    std::filesystem::create_directories(dir / "Save");
    kest_test::WriteFile(dir / "Save" / "Data01.SAV", "xyz");
    ref_ptr<KestFileStream> s(new KestFileStream());
    ASSERT_TRUE(s->Open("save\\data01.sav", "rb"));  // either separator, any ASCII case
    char buf[3];
    EXPECT_EQ(s->Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    // A step to the parent folder, an absolute path, a "." step and a name with a colon are each
    // refused. The third would otherwise lead to the file that was just read, so the form of the
    // name alone decides.
    for (const char* refused : {"../escape.bin", "/etc/passwd", "save/./data01.sav", "c:x"}) {
        EXPECT_FALSE(s->Open(refused, "rb")) << refused;
        // The file opened above is closed by the first refused Open, not kept as a fallback.
        EXPECT_FALSE(s->IsOpen());
    }
}

TEST_F(FileStreamTest, FailedOrEmptyOpenLeavesTheStreamClosed) {
    ref_ptr<KestFileStream> s(new KestFileStream());
    ASSERT_TRUE(s->Open("a.bin", "wb"));
    EXPECT_FALSE(s->Open("", "rb"));  // closes the first file
    EXPECT_FALSE(s->IsOpen());
    EXPECT_STREQ(s->GetPath(), "");
    EXPECT_FALSE(s->Open(nullptr, "rb"));
    EXPECT_FALSE(s->Open("missing.bin", "rb"));
    EXPECT_STREQ(s->GetPath(), "");
    // Without a file every operation answers 0.
    char c;
    // Read answers 0 at the end of a file as well, so a caller needs IsOpen to tell the two cases
    // apart.
    EXPECT_EQ(s->Read(&c, 1), 0u);
    EXPECT_EQ(s->Write("x", 1), 0u);
    EXPECT_EQ(s->Seek(5), 0u);
    EXPECT_EQ(s->GetSize(), 0u);
    EXPECT_EQ(s->Tell(), 0u);
}

TEST_F(FileStreamTest, SecondOpenClosesTheFirstFile) {
    ref_ptr<KestFileStream> s(new KestFileStream());
    ASSERT_TRUE(s->Open("first.bin", "wb"));
    s->Write("one", 3);
    // The same object is opened again without Close; the three bytes written before must still
    // reach the first file.
    ASSERT_TRUE(s->Open("second.bin", "wb"));
    EXPECT_STREQ(s->GetPath(), "second.bin");
    // The first file was closed (and so flushed) by the second Open.
    EXPECT_EQ(kest_test::ReadFile(dir / "first.bin"), "one");
}

TEST(Buffer, AllocResizeFree) {
    ref_ptr<KestBuffer> b(new KestBuffer());
    EXPECT_EQ(b->GetData(), nullptr);
    EXPECT_EQ(b->GetSize(), 0u);
    // Allocating 0 bytes is a success, not an error, and the size stays 0.
    EXPECT_EQ(b->Alloc(0), S_OK);
    EXPECT_EQ(b->GetSize(), 0u);
    ASSERT_EQ(b->Alloc(8), S_OK);
    std::memcpy(b->GetData(), "abcdefgh", 8);
    EXPECT_EQ(b->Resize(3), S_OK);
    EXPECT_EQ(b->GetSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->GetData()), 3), "abc");
    // Growing again keeps the 3 bytes that survived the shrink. What bytes 3..5 hold is not
    // checked, so callers should not count on a value there.
    EXPECT_EQ(b->Resize(6), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->GetData()), 3), "abc");
    EXPECT_EQ(b->Free(), S_OK);
    EXPECT_EQ(b->GetData(), nullptr);
    EXPECT_EQ(b->GetSize(), 0u);
}

}  // namespace

#include "core/interface_mng.h"

namespace {

TEST(Buffer, CreatedThroughTheInterfaceManager) {
    EXPECT_EQ(KestCreateBuffer().get(), nullptr);  // no manager: an empty reference
    ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
    {
        // The inner scope releases the buffer before the manager that created it is released.
        ref_ptr<IKBuffer> b = KestCreateBuffer();
        ASSERT_NE(b.get(), nullptr);
        EXPECT_EQ(b->GetSize(), 0u);
        EXPECT_EQ(b->Alloc(16), S_OK);
        EXPECT_EQ(b->GetSize(), 16u);
    }
    KestReleaseInterfaceMng();
}

}  // namespace
