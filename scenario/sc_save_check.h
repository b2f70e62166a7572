// The save's second check: the header's own sum covers only its first 532 bytes, so a save
// whose body block (or its sizes, key blocks or thumbnail) changed after it was written would
// still decode, into another play. The writer keeps a CRC-32 of everything after the header's
// sum in the info tree, as the number "sum" of the nodes "save_check" and "save_check_copy"
// (nodes the save screen's readers never look at), so the file's layout stays as it was and
// every save written before still loads: a save without them is read as before.
//
// What the sum covers, in this order: the header's bytes 536..607 (the body's sizes and the
// four key blocks) and 612..619 (the thumbnail's size), the info block's image without the
// check nodes, the thumbnail's bytes and the stored body block. The info size (608..611) is
// left out: the nodes themselves change it; a wrong one misplaces every block after it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/object.h"

class IKCDBNode;

// The sum is kept twice, under two names: a damaged name cannot pass the save off as one
// written before the check (the other copy still checks it, and the damaged node, left in the
// tree, no longer matches the sum).
inline constexpr const char* KEST_SAVE_CHECK_NODES[] = {"save_check", "save_check_copy"};
inline constexpr const char* KEST_SAVE_CHECK_VALUE = "sum";

// Takes the check nodes out of `info`: true with the sum when one is there (`differ` when the
// two copies disagree, which is damage too); false for a save without the check.
bool KestTakeSaveCheck(IKCDBNode* info, uint32_t& sum, bool& differ);
// Puts the sum into `info` under both names.
void KestPutSaveCheck(IKCDBNode* info, uint32_t sum);

// A running CRC-32 (the common polynomial, 0xEDB88320 reflected): start from 0 and feed the
// bytes in order.
class KestSaveCheckSum {
public:
    void Add(const uint8_t* data, size_t size);
    uint32_t Get() const { return ~crc_; }

private:
    uint32_t crc_ = 0xFFFFFFFFu;
};

// The sum's start: the header's checked bytes after its own sum and the image of `info`
// (which must not hold the check node). False when the image cannot be made.
bool KestStartSaveCheck(KestSaveCheckSum& sum, const uint8_t* header, IKCDBNode* info);
