// KestLZSS: the engine's LZSS codec (4096-byte ring, matches of 3 to 18 bytes, binary-tree
// match finder), working from memory to memory.
//
// Compressed format (no header): groups of one flag byte and up to 8 items, flag bits used
// from the least significant up; bit 1 = a literal byte, bit 0 = a two-byte match b0 b1 with
// ring position b0 + ((b1 & 0xF0) << 4) and length 18 - (b1 & 0x0F). The ring starts as 4096
// zero bytes with the write position at 4078; every output byte also enters the ring.
//
// Every operation returns 0 on success and a non-zero value (1 or E_FAIL) on failure.
// Blocks made by an allocating operation are arrays of uint8_t that the caller frees with
// delete[]. The object is large (about 54 KB): build it for one operation, on the stack or
// the heap, and drop it afterwards.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class KestLZSS : public KestObject {
public:
    static constexpr int32_t kRing = 4096;       // N
    static constexpr int32_t kMaxMatch = 18;     // F
    static constexpr int32_t kThreshold = 2;     // longest repetition still sent as literals
    static constexpr int32_t kNone = kRing;      // "no node" in the match trees
    // The most bytes one input byte can yield: a group of 8 longest matches expands 17 bytes
    // (its flag and 8 pairs) to 144. A plain size above this many times the input is a lie.
    static constexpr uint64_t kMaxExpansion = 9;

    KestLZSS();
    ~KestLZSS() override;

    // Compresses n bytes. With allocate, *out receives a new block of 2n bytes holding the
    // output; without, nothing is written anywhere and only *outLen is computed. Fails (1)
    // for an empty input and when the output reaches 2n bytes; *outLen then includes the
    // group that reached the limit and a block made stays with the caller.
    int32_t Encode(const void* in, uint8_t** out, uint32_t n, uint32_t* outLen, bool allocate);

    // Compresses n bytes into *out, which holds *capacity bytes (with allocate and a capacity
    // of 0 the capacity is 2n; with allocate a new block of the capacity is made). On return
    // *capacity is the output length. Fails with E_FAIL when the output would exceed the
    // capacity (with allocate the block is freed and *out set to null), with 1 for an empty
    // input.
    int32_t EncodeInto(const void* in, uint32_t n, uint8_t** out, uint32_t* capacity, bool allocate);

    // The output length EncodeInto would produce; 0 for an empty input.
    uint32_t GetEncodedSize(const void* in, uint32_t n);

    // Expands exactly m bytes (with allocate into a new block of m bytes) and stores the
    // number of input bytes consumed when `consumed` is not null. Fails (1) when m is 0 and
    // when the input ends before m bytes are produced.
    int32_t Decode(const void* in, uint32_t inLen, uint8_t** out, uint32_t m, uint32_t* consumed,
                   bool allocate);
    int32_t DecodeSimple(const void* in, uint32_t inLen, uint8_t** out, uint32_t m, bool allocate);

    // Expands the whole input into *out of *outLen bytes (with allocate a new block; an
    // *outLen of 0 is then replaced by GetDecodedSize). On success *outLen is the number of
    // bytes produced. Fails (E_FAIL) for an empty input, for *outLen 0 without allocate, for
    // a match cut by the end of the input and for more output than *outLen.
    int32_t DecodeSized(const void* in, uint32_t inLen, uint8_t** out, uint32_t* outLen, bool allocate);

    // The number of bytes the input expands to; 0 when the input is empty, ends right after
    // a flag byte or in the middle of a match (or expands past 4 GB).
    uint32_t GetDecodedSize(const void* in, uint32_t inLen);

private:
    // Runs the encoder; `sink` receives each finished group (flag byte and items) and
    // answers false to stop. Returns false when the sink stopped it.
    template <class Sink>
    bool RunEncoder(const uint8_t* in, uint32_t n, Sink&& sink);
    void InitTree();
    void InsertNode(int32_t r);
    void DeleteNode(int32_t p);

    uint8_t ring_[kRing + kMaxMatch - 1];
    int32_t parent_[kRing + 1];
    int32_t left_[kRing + 1];
    int32_t right_[kRing + 257];
    int32_t matchPosition_ = 0;
    int32_t matchLength_ = 0;
};
