// The save's body check (see sc_save_check.h).
#include "scenario/sc_save_check.h"

#include <array>

#include "data/buffer.h"
#include "data/cdb.h"
#include "scenario/sc_save_file.h"

namespace {

// Entry n is what eight one-bit CRC steps make of the byte n, so Add can take a whole byte per
// lookup. For n = 128, seven shifts bring c to 1 and the eighth gives 0xEDB88320.
std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

}  // namespace

// crc_ keeps the uninverted state and only Get inverts it, so data fed in several pieces sums the
// same as in one.
void KestSaveCheckSum::Add(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    uint32_t c = crc_;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    crc_ = c;
}

bool KestSaveHeaderMarked(const uint8_t* header) {
    return header[KEST_SAVE_MARK_OFFSET - 1] == 0 && header[KEST_SAVE_MARK_OFFSET] == KEST_SAVE_MARK;
}

bool KestStartSaveCheck(KestSaveCheckSum& sum, const uint8_t* header, IKCDBNode* info) {
    if (KestSaveHeaderMarked(header)) {
        sum.Add(header + KEST_SAVE_PLAIN_OFFSET, KEST_SC_SAVE_HEADER_SIZE - KEST_SAVE_PLAIN_OFFSET);
    } else {
        // Leaves out the info size at 608..611: 72 bytes here and 8 below, against 84 for a marked
        // header.
        sum.Add(header + KEST_SAVE_PLAIN_OFFSET, KEST_SAVE_INFO_OFFSET - KEST_SAVE_PLAIN_OFFSET);
        sum.Add(header + KEST_SAVE_CX_OFFSET, KEST_SC_SAVE_HEADER_SIZE - KEST_SAVE_CX_OFFSET);
    }
    if (info == nullptr) return false;
    IKBuffer* raw = nullptr;
    const uint32_t size = info->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    if (raw != nullptr) image.attach(raw);
    if (size == 0 || image.get() == nullptr) return false;
    sum.Add(static_cast<const uint8_t*>(image->GetData()), size);
    return true;
}

bool KestTakeSaveCheck(IKCDBNode* info, uint32_t& sum, bool& differ) {
    bool found = false;
    differ = false;
    for (const char* name : KEST_SAVE_CHECK_NODES) {
        IKCDBNode* node = info->FindNode(name);
        if (node == nullptr) continue;
        IKCDBDataLong* value = node->FindLong(KEST_SAVE_CHECK_VALUE);
        if (value == nullptr) {
            // A node without its number still counts as found, so CheckBlocksAfterInfo refuses the
            // save instead of going to MissingCheck; `sum` may then be unset.
            differ = true;
        } else {
            const auto stored = static_cast<uint32_t>(value->Get());
            if (found && stored != sum) differ = true;
            sum = stored;
        }
        found = true;
        info->DeleteNode(name);
    }
    return found;
}

void KestPutSaveCheck(IKCDBNode* info, uint32_t sum) {
    // The cast keeps the bits and KestTakeSaveCheck casts back: 0xFFFFFFFF is stored as -1.
    for (const char* name : KEST_SAVE_CHECK_NODES)
        info->CreateNode(name)->GetLong(KEST_SAVE_CHECK_VALUE)->Set(static_cast<int32_t>(sum));
}
