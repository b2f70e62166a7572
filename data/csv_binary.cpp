// The binary form of KestCsvRead ("BCS"): a 24-byte header, then the LZSS-packed payload of
// row records, cell records and the string pool as a sealed image.
#include <cstring>
#include <memory>
#include <vector>

#include "data/csv_read.h"
#include "data/le_bytes.h"
#include "data/lzss.h"
#include "data/mem_stream.h"
#include "data/seal_stream.h"

namespace {

constexpr char kMagic[4] = {'B', 'C', 'S', '\0'};
constexpr uint32_t kRecordSize = 8;

}  // namespace

bool KestCsvRead::LoadBinary(const void* data, uint32_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || length < kBinaryHeaderSize || std::memcmp(bytes, kMagic, 4) != 0) return false;
    const uint32_t payloadSize = KestGetLe32(bytes + 4);
    const uint32_t rowRecords = KestGetLe32(bytes + 8);
    const uint32_t columns = KestGetLe32(bytes + 12);
    const uint32_t cellRecords = KestGetLe32(bytes + 16);
    const uint32_t poolSize = KestGetLe32(bytes + 20);
    const uint32_t packed = length - kBinaryHeaderSize;

    constexpr uint32_t kMaxCount = 0x7FFFFFFF;
    if (rowRecords > kMaxCount || cellRecords > kMaxCount || columns > kMaxCount) return false;
    const uint64_t recordBytes = (uint64_t{rowRecords} + cellRecords) * kRecordSize;
    if (payloadSize == 0 || recordBytes > payloadSize) return false;
    if (uint64_t{payloadSize} > uint64_t{packed} * KestLZSS::kMaxExpansion) return false;

    std::vector<uint8_t> payload(payloadSize);
    {
        auto codec = std::make_unique<KestLZSS>();
        uint8_t* out = payload.data();
        // All the packed bytes are offered, not only the first payload-size of them: a payload
        // that does not shrink (the string pool inside is compressed already) packs to more
        // bytes than it holds, and SaveBinary's own output must load back. The codec stops
        // once the payload size is produced.
        if (codec->Decode(bytes + kBinaryHeaderSize, packed, &out, payloadSize, nullptr, false) != 0) return false;
    }

    std::vector<KestCsvRow> rows(rowRecords);
    const uint8_t* p = payload.data();
    for (uint32_t i = 0; i < rowRecords; ++i, p += kRecordSize) {
        rows[i].count = static_cast<int32_t>(KestGetLe32(p));
        rows[i].first = static_cast<int32_t>(KestGetLe32(p + 4));
        if (rows[i].count < 0 || rows[i].first < 0 ||
            int64_t{rows[i].first} + rows[i].count > int64_t{cellRecords} ||
            static_cast<uint32_t>(rows[i].count) > columns) {
            return false;
        }
    }
    std::vector<KestCsvCell> cells(cellRecords);
    for (uint32_t i = 0; i < cellRecords; ++i, p += kRecordSize) {
        cells[i].type = p[0];
        cells[i].value = KestGetLe32(p + 4);
        if (cells[i].type > KestCsvCell::kString) return false;
    }

    // The string pool: a sealed image right after the records.
    const uint32_t rest = static_cast<uint32_t>(payloadSize - recordBytes);
    ref_ptr<KestMemStream> view(new KestMemStream(payload.data() + recordBytes, rest));
    ref_ptr<KestSealStream> sealed(new KestSealStream());
    if (!sealed->ReadFrom(view.get())) return false;
    if (poolSize > sealed->GetSize()) return false;
    std::vector<char> pool(poolSize);
    sealed->Seek(0);
    if (poolSize != 0 && sealed->Read(pool.data(), poolSize) != poolSize) return false;

    // Every string must start inside the pool and end with a zero byte inside it.
    for (const KestCsvCell& cell : cells) {
        if (cell.type != KestCsvCell::kString) continue;
        if (cell.value >= poolSize) return false;
        if (std::memchr(pool.data() + cell.value, '\0', poolSize - cell.value) == nullptr) return false;
    }

    Clear();
    columns_ = static_cast<int32_t>(columns);
    rows_ = static_cast<int32_t>(rowRecords);
    cells_ = static_cast<int32_t>(cellRecords);
    rowTable_ = std::move(rows);
    cellTable_ = std::move(cells);
    pool_ = std::move(pool);
    return true;
}

bool KestCsvRead::SaveBinary(IKStream* stream) {
    if (stream == nullptr) return false;
    // The pool's sealed image is made first, so that the records are laid out once, straight
    // into the payload (a table of millions of cells would otherwise hold them twice).
    ref_ptr<KestMemStream> image(new KestMemStream());
    {
        ref_ptr<KestSealStream> sealed(new KestSealStream());
        if (!pool_.empty()) sealed->Write(pool_.data(), static_cast<uint32_t>(pool_.size()));
        sealed->WriteTo(image.get());
    }
    const uint64_t recordBytes = (uint64_t{rowTable_.size()} + cellTable_.size()) * kRecordSize;
    if (recordBytes + image->GetSize() > UINT32_MAX) return false;
    const auto payloadSize = static_cast<uint32_t>(recordBytes + image->GetSize());
    std::vector<uint8_t> payload(payloadSize);  // zeros: the cells' padding bytes stay 0
    uint8_t* p = payload.data();
    for (const KestCsvRow& row : rowTable_) {
        KestPutLe32(p, static_cast<uint32_t>(row.count));
        KestPutLe32(p + 4, static_cast<uint32_t>(row.first));
        p += kRecordSize;
    }
    for (const KestCsvCell& cell : cellTable_) {
        p[0] = cell.type;
        KestPutLe32(p + 4, cell.value);
        p += kRecordSize;
    }
    image->Seek(0);
    if (image->Read(p, image->GetSize()) != image->GetSize()) return false;

    uint8_t header[kBinaryHeaderSize];
    std::memcpy(header, kMagic, 4);
    KestPutLe32(header + 4, payloadSize);
    KestPutLe32(header + 8, static_cast<uint32_t>(rowTable_.size()));
    KestPutLe32(header + 12, static_cast<uint32_t>(columns_));
    KestPutLe32(header + 16, static_cast<uint32_t>(cellTable_.size()));
    KestPutLe32(header + 20, static_cast<uint32_t>(pool_.size()));

    auto codec = std::make_unique<KestLZSS>();
    uint8_t* packed = nullptr;
    uint32_t packedLen = 0;
    if (codec->EncodeInto(payload.data(), payloadSize, &packed, &packedLen, true) != 0) {
        delete[] packed;
        return false;
    }
    stream->Write(header, kBinaryHeaderSize);
    stream->Write(packed, packedLen);
    delete[] packed;
    return true;
}
