// The save's second check: the header's own sum covers only its first 532 bytes, so a save
// whose body block (or its sizes, key blocks, info size or thumbnail) changed after it was
// written would still decode, into another play. The writer keeps a CRC-32 of everything after
// the header's sum in the info tree, as the number "sum" of the nodes "save_check" and
// "save_check_copy" (nodes the save screen's readers never look at), so the file's layout stays
// as it was and every save written before still loads.
//
// A save written with the check says so in its header, inside the header's own sum, where no
// damage of the info block can hide it: the title field's last byte (531) holds 1 and the byte
// before it 0. The writers before the check padded the title with zero bytes (byte 531 was 0)
// or filled the field whole (byte 530 was not 0), so no save they wrote carries the mark; the
// title is therefore written with at most 254 bytes. Every reader takes the title up to its
// first zero byte, so the mark is nothing to a reader that does not know it. A marked save whose
// info block holds no check (a damaged info size can make a shorter block parse without it) is
// refused, never taken for a save written before the check.
//
// What the sum covers, in this order: the header's bytes 536..619 (the body's sizes, the four
// key blocks, the info size and the thumbnail's size), the info block's image without the check
// nodes, the thumbnail's bytes and the stored body block. Saves written with the check before
// the mark existed carry the nodes without the mark: their sum leaves out the info size
// (608..611), and they are read with that sum.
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

// The mark of a save written with the check (see above), and the longest title beside it.
inline constexpr uint32_t KEST_SAVE_MARK_OFFSET = 531;
inline constexpr uint8_t KEST_SAVE_MARK = 1;
inline constexpr uint32_t KEST_SAVE_TITLE_ROOM = 254;
bool KestSaveHeaderMarked(const uint8_t* header);

// Takes the check nodes out of `info`: true when one is there, with the sum (`differ` when the
// two copies disagree or a node lacks its number, which is damage too); false for a save
// without the check.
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

// The sum's start: the header's checked bytes after its own sum (the info size among them when
// the header carries the mark) and the image of `info` (which must not hold the check nodes).
// False when the image cannot be made.
bool KestStartSaveCheck(KestSaveCheckSum& sum, const uint8_t* header, IKCDBNode* info);
