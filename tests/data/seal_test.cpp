// The sealed stream: image layout, what a damaged image does, files and the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_keys.h"
#include "data/mem_stream.h"
#include "data/seal_stream.h"
#include "platform/files.h"
#include "platform/path.h"
#include "support/support.h"

namespace {

// Seals `s` into a growable memory stream and copies the result out. Writing leaves the position
// at the end, so without the Seek(0) the read would bring nothing. The count WriteTo answers must
// equal the bytes stored; when there is nothing to seal, both are 0.
std::vector<uint8_t> Image(KestSealStream* s) {
    ref_ptr<KestMemStream> out(new KestMemStream());
    const uint32_t written = s->WriteTo(out.get());
    std::vector<uint8_t> bytes(out->GetSize());
    out->Seek(0);
    out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

// `into` gets a new stream on every call, even when the read is then refused, so a test can look
// at what a failed read left behind. The memory stream is a view of `image`, not a copy, so
// `image` has to outlive the read.
bool Load(std::vector<uint8_t>& image, ref_ptr<KestSealStream>& into) {
    into.reset(new KestSealStream());
    ref_ptr<KestMemStream> in(new KestMemStream(image.data(), static_cast<uint32_t>(image.size())));
    return into->ReadFrom(in.get());
}

// Rewinds first because a Write leaves the position behind the data; afterwards the stream stands
// at its end.
std::vector<uint8_t> Contents(KestSealStream* s) {
    std::vector<uint8_t> bytes(s->GetSize());
    s->Seek(0);
    s->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Where plain header byte `plain` (4..15) is written.
size_t WrittenAt(uint8_t plain) {
    const KestDataKeys& keys = KestGetDataKeys();
    // sealOrder[k] names the plain header byte stored at offset 4 + k, so this search inverts the
    // table. If sealOrder[2] is 12, plain byte 12 is found at offset 6.
    for (int k = 0; k < 12; ++k) {
        if (keys.sealOrder[k] == plain) return 4 + k;
    }
    // No match. Real answers start at 4, so 0 cannot be mistaken for one.
    return 0;
}

// A repeatable pattern, so a failure shows the same bytes on each run. Element 1 is 7919 mod 256 =
// 239; element 8 is 120 ^ 1 = 121.
std::vector<uint8_t> Mixed(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7919) ^ (i >> 3));
    return v;
}

}  // namespace

TEST(Seal, NewStreamHoldsOneHundredZeroBytes) {
    ref_ptr<KestSealStream> s(new KestSealStream());
    EXPECT_EQ(s->GetSize(), 100u);
    EXPECT_EQ(s->Tell(), 0u);
    EXPECT_EQ(Contents(s.get()), std::vector<uint8_t>(100, 0));
}

TEST(Seal, PlainSizeIsAtLeastTheInitialHundredBytes) {
    // One size below the initial 100 bytes and one above: 10 bytes overwrite the start of the
    // zeros, 300 make the stream grow.
    for (size_t n : {10u, 300u}) {
        ref_ptr<KestSealStream> s(new KestSealStream());
        const std::vector<uint8_t> data = Mixed(n);
        s->Write(data.data(), static_cast<uint32_t>(n));
        std::vector<uint8_t> image = Image(s.get());
        // The length 4 is given because the tag ends in a NUL; built from the literal alone, the
        // string would stop after three characters.
        EXPECT_EQ(std::string(image.begin(), image.begin() + 4), std::string("KSS\0", 4));
        ref_ptr<KestSealStream> back;
        ASSERT_TRUE(Load(image, back));
        std::vector<uint8_t> expected = data;
        // For n = 10 the expected contents are the data and 90 zeros; for n = 300 nothing is
        // added.
        expected.resize(std::max<size_t>(n, 100), 0);
        EXPECT_EQ(Contents(back.get()), expected) << n;
    }
    ref_ptr<KestSealStream> empty(new KestSealStream());
    // Clear drops the initial 100 bytes too. With nothing to seal, WriteTo puts out no header
    // either, and 0 is its answer.
    empty->Clear();
    ref_ptr<KestMemStream> out(new KestMemStream());
    EXPECT_EQ(empty->WriteTo(out.get()), 0u);
    EXPECT_EQ(out->GetSize(), 0u);
}

TEST(Seal, TagAndRandomWordAreNotCheckedBodyAndChecksumAre) {
    ref_ptr<KestSealStream> s(new KestSealStream());
    const std::vector<uint8_t> data = Mixed(300);
    s->Write(data.data(), 300);
    const std::vector<uint8_t> image = Image(s.get());
    ref_ptr<KestSealStream> back;

    // The tag lies in front of the reordered part of the header, so its offsets are used directly.
    // The random word is plain bytes 8..11 and has to be looked up with WrittenAt.
    std::vector<size_t> harmless = {0, 1, 2, 3};
    for (uint8_t p = 8; p < 12; ++p) harmless.push_back(WrittenAt(p));
    for (size_t at : harmless) {
        std::vector<uint8_t> copy = image;
        copy[at] ^= 0x5A;
        EXPECT_TRUE(Load(copy, back)) << at;
        // The data is longer than the initial 100 bytes, so no zero padding has to be expected
        // here.
        EXPECT_EQ(Contents(back.get()), data);
    }
    std::vector<size_t> fatal;
    // Plain bytes 4..7 hold the checksum, and the body starts at offset 16. The size in plain
    // bytes 12..15 is left to the next test.
    for (uint8_t p = 4; p < 8; ++p) fatal.push_back(WrittenAt(p));
    for (size_t at = 16; at < image.size(); ++at) fatal.push_back(at);
    for (size_t at : fatal) {
        std::vector<uint8_t> copy = image;
        // A single flipped bit, the smallest damage there is, must be enough at each of these
        // offsets.
        copy[at] ^= 0x01;
        EXPECT_FALSE(Load(copy, back)) << at;
        // A refused image leaves the new stream in its initial state, so no partly decoded data
        // reaches the caller.
        EXPECT_EQ(Contents(back.get()), std::vector<uint8_t>(100, 0)) << at;
    }
}

TEST(Seal, ShortOrOversizedImagesAreRefusedAndTheSourceIsLeftAfterTheImage) {
    ref_ptr<KestSealStream> s(new KestSealStream());
    const std::vector<uint8_t> data = Mixed(150);
    s->Write(data.data(), 150);
    std::vector<uint8_t> image = Image(s.get());
    const size_t imageSize = image.size();

    ref_ptr<KestSealStream> back;
    // One byte less than the 16-byte header.
    std::vector<uint8_t> header(image.begin(), image.begin() + 15);
    EXPECT_FALSE(Load(header, back));
    std::vector<uint8_t> cut(image.begin(), image.end() - 1);
    EXPECT_FALSE(Load(cut, back));
    std::vector<uint8_t> huge = image;  // a plain size no body can expand to
    // All four size bytes get the same value, so the result is 0x7F7F7F7F (2139062143) in whatever
    // order they are stored.
    for (uint8_t p = 12; p < 16; ++p) huge[WrittenAt(p)] = 0x7F;
    EXPECT_FALSE(Load(huge, back));

    // Two foreign bytes follow the image. The reader has to stop in front of them, so that a
    // caller can go on reading from the same source.
    image.push_back(0xEE);
    image.push_back(0xFF);
    ref_ptr<KestMemStream> in(new KestMemStream(image.data(), static_cast<uint32_t>(image.size())));
    back.reset(new KestSealStream());
    ASSERT_TRUE(back->ReadFrom(in.get()));
    EXPECT_EQ(in->Tell(), imageSize);
}

TEST(Seal, FilesSaveThroughATemporaryFileAndOpenReadOnly) {
    kest_test::TempDir dir;
    // File names below are relative to the game folder, so it is pointed at the temporary folder
    // before the first save.
    kp::SetGameDir(dir.str());
    const std::vector<uint8_t> data = Mixed(120);
    ref_ptr<KestSealStream> s(new KestSealStream());
    s->Write(data.data(), 120);
    const uint32_t first = s->SaveFile("global.dat");
    ASSERT_GT(first, 0u);
    const std::string once = kest_test::ReadFile(dir / "global.dat");
    ASSERT_GT(s->SaveFile("global.dat"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "global.dat.tmp"));
    EXPECT_NE(kest_test::ReadFile(dir / "global.dat"), once);  // a new random word

    ref_ptr<KestSealStream> r(new KestSealStream());
    ASSERT_TRUE(r->Open("global.dat", true));
    EXPECT_EQ(Contents(r.get()), data);
    EXPECT_TRUE(r->BoundPath().empty());

    ref_ptr<KestSealStream> missing(new KestSealStream());
    // The second argument decides about a missing file: opened read-only it is a failure,
    // otherwise Open succeeds and the stream keeps its initial 100 bytes.
    EXPECT_FALSE(missing->Open("none.dat", true));
    EXPECT_TRUE(missing->Open("none.dat", false));
    EXPECT_EQ(missing->GetSize(), 100u);
    // A save into a folder that does not exist fails and leaves nothing behind.
    EXPECT_EQ(s->SaveFile("nofolder/global.dat"), 0u);

    // Bound to an existing file: written back when destroyed.
    {
        // The inner scope holds the last reference. Its end destroys the stream and so writes the
        // file, which must happen before `r` reads it again.
        ref_ptr<KestSealStream> bound(new KestSealStream());
        ASSERT_TRUE(bound->Open("global.dat", false));
        EXPECT_EQ(bound->BoundPath(), "global.dat");
        const uint8_t changed[3] = {9, 9, 9};
        bound->Seek(0);
        bound->Write(changed, 3);
    }
    ASSERT_TRUE(r->Open("global.dat", true));
    std::vector<uint8_t> expected = data;
    expected[0] = expected[1] = expected[2] = 9;
    EXPECT_EQ(Contents(r.get()), expected);

    // A file that does not read as a sealed image is not bound (and so never overwritten).
    kest_test::WriteFile(dir / "junk.dat", "not sealed at all");
    {
        // Scoped as well, so that the destructor has run by the time the file is compared.
        ref_ptr<KestSealStream> junk(new KestSealStream());
        EXPECT_FALSE(junk->Open("junk.dat", false));
        EXPECT_TRUE(junk->BoundPath().empty());
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "junk.dat"), "not sealed at all");
}

// A save that fails names its own cause: the step before the replace that failed, or the
// replace's cause; never the cause of an earlier, unrelated failed write, which the replace's
// record no longer keeps once a replace starts.
TEST(Seal, AFailedSaveNamesItsOwnCause) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    // A folder already bearing the target's name makes the replace in the loop fail in a known
    // way.
    std::filesystem::create_directories(dir / "a folder");
    const std::string earlier = "a folder has its name";
    const struct {
        const char* what;
        bool empty;        // the stream holds nothing to seal
        const char* path;  // where it is saved
        std::string cause;  // what SaveFailure begins with ("" for a save that succeeds)
        std::string replaceCause;  // what LastReplaceFailure begins with afterwards
    } cases[] = {
        {"the seal step fails before any replace", true, "global.dat", "there is nothing to seal (the data is empty)",
         earlier},
        {"the replace fails for a cause of its own", false, "nofolder/global.dat", "its folder cannot be reached (",
         "its folder cannot be reached ("},
        {"the save succeeds", false, "global.dat", "", ""},
    };
    // The unrelated failure is repeated for each case, so each starts with the same old record.
    // The first case must leave it alone, the second overwrite it, the third clear it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier, unrelated failure.
        ASSERT_FALSE(kp::ReplaceFileAtomic("a folder", "x", 1));
        ASSERT_EQ(kp::LastReplaceFailure(), earlier);
        ref_ptr<KestSealStream> s(new KestSealStream());
        if (c.empty) s->Clear();
        EXPECT_EQ(s->SaveFile(c.path) > 0, c.cause.empty());
        // rfind(x, 0) == 0 tests for a prefix. An empty prefix matches any text, so the emptiness
        // check after it is what catches a cause reported for a successful save.
        EXPECT_EQ(s->SaveFailure().rfind(c.cause, 0), 0u) << s->SaveFailure();
        EXPECT_EQ(s->SaveFailure().empty(), c.cause.empty()) << s->SaveFailure();
        EXPECT_EQ(kp::LastReplaceFailure().rfind(c.replaceCause, 0), 0u) << kp::LastReplaceFailure();
        EXPECT_EQ(kp::LastReplaceFailure().empty(), c.replaceCause.empty()) << kp::LastReplaceFailure();
    }
}

TEST(Seal, ConstantsComeFromTheSettings) {
    // A copy, not a reference: the load below changes the shared keys, and this value puts them
    // back.
    const KestDataKeys defaults = KestGetDataKeys();
    // The loader asks for each setting by name; an empty answer leaves that one at its default.
    EXPECT_TRUE(KestLoadDataKeys([](const char* key) -> std::string {
        std::string k(key);
        if (k == "seal/tag") return "ABC";
        if (k == "seal/mask") return "3c";
        if (k == "seal/modulus") return "7";
        if (k == "seal/order") return "4,5,6,7,8,9,10,11,12,13,14,15";
        return "";
    }));
    ref_ptr<KestSealStream> s(new KestSealStream());
    std::vector<uint8_t> image = Image(s.get());
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), std::string("ABC\0", 4));
    // The low byte of the size 100 is plain byte 12, which the identity order leaves at offset 12.
    EXPECT_EQ(image[12], 100);  // plain size in place with the identity order
    ref_ptr<KestSealStream> back;
    EXPECT_TRUE(Load(image, back));
    KestSetDataKeys(defaults);
    EXPECT_FALSE(Load(image, back));  // another installation's constants do not read it

    // Malformed values keep their defaults.
    EXPECT_FALSE(KestLoadDataKeys([](const char* key) -> std::string {
        std::string k(key);
        // 4 appears twice and 5 is absent, so this is no permutation and one header byte would be
        // lost.
        if (k == "seal/order") return "4,4,6,7,8,9,10,11,12,13,14,15";
        if (k == "seal/modulus") return "0";
        if (k == "archive/header_key") return "12";
        return "";
    }));
    // Comparing the whole struct shows that no rejected value was applied even in part.
    EXPECT_EQ(std::memcmp(&KestGetDataKeys(), &KestDefaultDataKeys(), sizeof(KestDataKeys)), 0);
}
