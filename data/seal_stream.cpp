#include "data/seal_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "data/data_keys.h"
#include "data/file_stream.h"
#include "data/le_bytes.h"
#include "data/lzss.h"
#include "data/size_bound.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/random.h"

namespace {

// Header bytes 4..15 in written order from plain order, and back.
void ScrambleHeader(uint8_t* header) {
    const KestDataKeys& keys = KestGetDataKeys();
    uint8_t plain[16];
    std::memcpy(plain, header, 16);
    for (int k = 0; k < 12; ++k) header[4 + k] = plain[keys.sealOrder[k]];
}

void ShuffleHeader(uint8_t* header) {
    const KestDataKeys& keys = KestGetDataKeys();
    uint8_t written[16];
    std::memcpy(written, header, 16);
    for (int k = 0; k < 12; ++k) header[keys.sealOrder[k]] = written[4 + k];
}

}  // namespace

KestSealStream::KestSealStream() {
    uint8_t zeros[kInitialSize] = {};
    Write(zeros, kInitialSize);
    Seek(0);
}

KestSealStream::~KestSealStream() {
    if (!bound_.empty()) {
        std::string path = bound_;
        SaveFile(path.c_str());
    }
}

uint32_t KestSealStream::ComputeChecksum(const uint8_t* data, uint32_t n) {
    const uint32_t modulus = KestGetDataKeys().sealModulus == 0 ? 1 : KestGetDataKeys().sealModulus;
    // sum of data[i] + (i mod modulus), with the remainder kept as a running counter
    uint32_t sum = 0;
    uint32_t r = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += data[i] + r;
        if (++r == modulus) r = 0;
    }
    return sum;
}

bool KestSealStream::VerifyChecksum(const uint8_t* data, uint32_t n, uint32_t sum) {
    return ComputeChecksum(data, n) == sum;
}

bool KestSealStream::Open(const char* path, bool readOnly) {
    if (!bound_.empty()) {
        std::string previous = bound_;
        SaveFile(previous.c_str());
        bound_.clear();
    }
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (path == nullptr || !file->Open(path, "rb")) return !readOnly;
    bool ok = ReadFrom(file.get());
    // A file that does not read as a sealed image is never bound: the stream's contents
    // must not replace a file they did not come from.
    if (ok && !readOnly) bound_ = path;
    return ok;
}

bool KestSealStream::ReadFrom(IKStream* source) {
    plainSize_ = 0;
    readRefusal_.clear();
    Clear();
    {
        uint8_t zeros[kInitialSize] = {};
        Write(zeros, kInitialSize);
        Seek(0);
    }
    if (source == nullptr) return false;
    uint8_t header[kHeaderSize];
    if (source->Read(header, kHeaderSize) != kHeaderSize) return false;
    ShuffleHeader(header);
    const uint32_t sum = KestGetLe32(header + 4);
    const uint32_t plainSize = KestGetLe32(header + 12);
    const uint32_t bodyStart = source->Tell();
    const uint32_t total = source->GetSize();
    const uint32_t available = total > bodyStart ? total - bodyStart : 0;
    // A plain size the bytes after the header cannot expand to is damage, whatever its value:
    // a size read from damaged bytes is no size of anything.
    if (plainSize == 0 || static_cast<uint64_t>(plainSize) > static_cast<uint64_t>(available) * KestLZSS::kMaxExpansion) {
        return false;
    }
    // The contents are held whole: a plain size past the bound is refused before the body is
    // read. Bytes after the image are never read, so the file's own size bounds nothing.
    readRefusal_ = KestSizeRefusal(plainSize, kKestMaxWholeFile, "any sealed image");
    if (!readRefusal_.empty()) return false;
    // Only what an image of this plain size can hold is read: a literal per plain byte and
    // a flag byte per eight items. Bytes after the image are never needed, however many.
    const uint64_t largestImage = static_cast<uint64_t>(plainSize) + (static_cast<uint64_t>(plainSize) + 7) / 8;
    std::vector<uint8_t> body(static_cast<size_t>(std::min<uint64_t>(available, largestImage)));
    const uint32_t got = body.empty() ? 0 : source->Read(body.data(), static_cast<uint32_t>(body.size()));

    auto codec = std::make_unique<KestLZSS>();
    uint8_t* plain = new uint8_t[plainSize];
    uint32_t consumed = 0;
    if (codec->Decode(body.data(), got, &plain, plainSize, &consumed, false) != 0) {
        delete[] plain;
        return false;
    }
    const uint8_t mask = KestGetDataKeys().sealMask;
    for (uint32_t i = 0; i < plainSize; ++i) plain[i] ^= mask;
    if (!VerifyChecksum(plain, plainSize, sum)) {
        delete[] plain;
        return false;
    }
    Seek(0);
    const uint32_t stored = Write(plain, plainSize);
    delete[] plain;
    if (stored != plainSize) {
        Seek(0);
        return false;
    }
    Seek(0);
    source->Seek(bodyStart + consumed);
    plainSize_ = plainSize;
    return true;
}

uint32_t KestSealStream::WriteImage(IKStream* target, bool& complete) {
    complete = false;
    const uint32_t size = GetSize();
    if (size == 0 || target == nullptr) return 0;

    const KestDataKeys& keys = KestGetDataKeys();
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, keys.sealTag, 4);
    KestPutLe32(header + 8, static_cast<uint32_t>(kp::ScriptRandom()) & 0x7FFF);
    // Once the contents were written out anywhere, a pending write-back is dropped.
    bound_.clear();

    std::vector<uint8_t> plain(size);
    Seek(0);
    const uint32_t got = Read(plain.data(), size);
    KestPutLe32(header + 12, got);
    KestPutLe32(header + 4, ComputeChecksum(plain.data(), got));
    for (uint32_t i = 0; i < got; ++i) plain[i] ^= keys.sealMask;

    auto codec = std::make_unique<KestLZSS>();
    uint8_t* body = nullptr;
    uint32_t bodyLen = 0;  // capacity 0 with allocation: twice the input
    if (codec->EncodeInto(plain.data(), got, &body, &bodyLen, true) != 0) {
        delete[] body;
        return 0;
    }
    ScrambleHeader(header);
    const uint32_t a = target->Write(header, kHeaderSize);
    const uint32_t b = target->Write(body, bodyLen);
    delete[] body;
    complete = a == kHeaderSize && b == bodyLen;
    return a + b;
}

uint32_t KestSealStream::WriteTo(IKStream* target) {
    bool complete = false;
    return WriteImage(target, complete);
}

uint32_t KestSealStream::SaveFile(const char* path) {
    saveFailure_.clear();
    // The steps before the replace say their own cause: the replace's record would still hold
    // an earlier, unrelated write's.
    const auto fail = [this](const char* why) {
        saveFailure_ = why;
        return 0u;
    };
    if (path == nullptr) return fail("no file is named");
    if (GetSize() == 0) return fail("there is nothing to seal (the data is empty)");
    // The whole image is made in memory first, so the file is written in one checked go.
    ref_ptr<KestMemStream> image(new KestMemStream());
    bool complete = false;
    const uint32_t written = WriteImage(image.get(), complete);
    if (!complete || written == 0) return fail("its sealed image could not be made (the data could not be compressed)");
    std::vector<uint8_t> bytes(image->GetSize());
    image->Seek(0);
    if (image->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        return fail("its sealed image could not be made whole");
    }
    if (kp::ReplaceFileAtomic(path, bytes.data(), bytes.size())) return written;
    saveFailure_ = kp::LastReplaceFailure();
    if (saveFailure_.empty()) saveFailure_ = "the file could not be written";
    return 0;
}
