// The save's second check: the header's own sum covers only its first 532 bytes, so a save
// whose body block (or its sizes, key blocks or thumbnail) changed after it was written would
// still decode, into another play. The writer keeps a CRC-32 of everything after the header's
// sum in the info tree, as the number "save_check/sum" (a node the save screen's readers never
// look at), so the file's layout stays as it was and every save written before still loads:
// a save without the node is read as before.
//
// What the sum covers, in this order: the header's bytes 536..607 (the body's sizes and the
// four key blocks) and 612..619 (the thumbnail's size), the info block's image without the
// check node, the thumbnail's bytes and the stored body block. The info size (608..611) is
// left out: the node itself changes it; a wrong one misplaces every block after it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/object.h"

class IKBuffer;
class IKCDBNode;

inline constexpr const char* KEST_SAVE_CHECK_NODE = "save_check";
inline constexpr const char* KEST_SAVE_CHECK_SUM = "save_check/sum";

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
