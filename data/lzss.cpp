/*
 * Packs and unpacks LZSS data: groups of up to eight items behind one flag byte, each a literal or
 * a two-byte reference into a 4096-byte ring. RunEncoder finds matches with search trees over the
 * ring and passes finished groups to a sink, so the encoding methods differ only in what they do
 * with the bytes. Expand rebuilds the same ring, so both sides must start from the same zero bytes
 * and position. Encoding and decoding both overwrite ring_, so one object cannot run two
 * operations at once.
 */
#include "data/lzss.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kRingMask = KestLZSS::kRing - 1;
constexpr uint32_t kStartPos = KestLZSS::kRing - KestLZSS::kMaxMatch;  // 4078

// Why an expansion stopped.
enum class Stop {
    Full,          // the output reached its capacity (only when asked to stop there)
    End,           // the input ended right after a complete item
    EndAfterFlag,  // the input ended right after a flag byte
    Cut,           // the input ended inside a match
    Overflow,      // an item would produce more than the capacity
};

// The single-pass decoder shared by every expanding operation. Reads at most inLen bytes,
// writes at most cap bytes. With stopWhenFull it stops as soon as cap bytes are out (a
// match that reaches the capacity counts as consumed); otherwise it runs to the end of the
// input and reports an item that would pass the capacity as an overflow.
Stop Expand(uint8_t* ring, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t cap,
            bool stopWhenFull, uint32_t& ip, uint32_t& op) {
    std::memset(ring, 0, KestLZSS::kRing + KestLZSS::kMaxMatch - 1);
    uint32_t r = kStartPos;
    uint32_t flags = 0;
    ip = 0;
    op = 0;
    for (;;) {
        if (stopWhenFull && op >= cap) return Stop::Full;
        // The 0xFF00 set with each flag byte counts the items: bit 8 stays set through seven
        // shifts and clears on the eighth, which calls for the next flag byte.
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (ip >= inLen) return Stop::End;
            flags = in[ip++] | 0xFF00u;
            if (ip >= inLen) return Stop::EndAfterFlag;
        } else if (ip >= inLen) {
            return Stop::End;
        }
        if (flags & 1) {
            if (op >= cap) return Stop::Overflow;
            const uint8_t c = in[ip++];
            out[op++] = c;
            ring[r] = c;
            r = (r + 1) & kRingMask;
        } else {
            if (inLen - ip < 2) {
                ip = inLen;
                return Stop::Cut;
            }
            const uint32_t b0 = in[ip];
            const uint32_t b1 = in[ip + 1];
            ip += 2;
            const uint32_t p = b0 | ((b1 & 0xF0u) << 4);
            const uint32_t len = KestLZSS::kMaxMatch - (b1 & 0x0Fu);
            for (uint32_t k = 0; k < len; ++k) {
                if (op >= cap) return stopWhenFull ? Stop::Full : Stop::Overflow;
                // Each byte enters the ring before the next is read, so a match may overlap its
                // own output: one starting at r - 1 repeats the last byte.
                const uint8_t c = ring[(p + k) & kRingMask];
                out[op++] = c;
                ring[r] = c;
                r = (r + 1) & kRingMask;
            }
        }
    }
}

}  // namespace

KestLZSS::KestLZSS() {
    std::memset(ring_, 0, sizeof(ring_));
    std::memset(left_, 0, sizeof(left_));
    std::memset(right_, 0, sizeof(right_));
    for (int32_t& p : parent_) p = kNone;
}

KestLZSS::~KestLZSS() = default;

void KestLZSS::InitTree() {
    // Entries 4097 to 4352 are the roots, one per first byte. InsertNode starts with cmp = 1, so a
    // root uses only its right link.
    for (int32_t i = kRing + 1; i <= kRing + 256; ++i) right_[i] = kNone;
    for (int32_t& p : parent_) p = kNone;
    // The whole ring, mirror included, starts as zero bytes: the mirror then matches ring
    // bytes 0 to 16 until the coder overwrites them.
    std::memset(ring_, 0, sizeof(ring_));
}

// Adds the 18-byte string at r to the tree of its first byte. The descent also leaves the longest
// match met in matchLength_ and matchPosition_, which the next insertion overwrites.
void KestLZSS::InsertNode(int32_t r) {
    int32_t cmp = 1;
    const uint8_t* key = &ring_[r];
    int32_t p = kRing + 1 + key[0];
    right_[r] = left_[r] = kNone;
    matchLength_ = 0;
    for (;;) {
        if (cmp >= 0) {
            if (right_[p] != kNone) {
                p = right_[p];
            } else {
                right_[p] = r;
                parent_[r] = p;
                return;
            }
        } else {
            if (left_[p] != kNone) {
                p = left_[p];
            } else {
                left_[p] = r;
                parent_[r] = p;
                return;
            }
        }
        int32_t i = 1;
        for (; i < kMaxMatch; ++i) {
            cmp = static_cast<int32_t>(key[i]) - static_cast<int32_t>(ring_[p + i]);
            if (cmp != 0) break;
        }
        if (i > matchLength_) {
            matchPosition_ = p;
            matchLength_ = i;
            if (matchLength_ >= kMaxMatch) break;
        }
    }
    // p holds the same 18 bytes: r takes its place in the tree.
    parent_[r] = parent_[p];
    left_[r] = left_[p];
    right_[r] = right_[p];
    parent_[left_[p]] = r;
    parent_[right_[p]] = r;
    if (right_[parent_[p]] == p)
        right_[parent_[p]] = r;
    else
        left_[parent_[p]] = r;
    parent_[p] = kNone;
}

void KestLZSS::DeleteNode(int32_t p) {
    // Positions never inserted, and those whose place a newer equal string took, arrive here too.
    if (parent_[p] == kNone) return;  // not in a tree
    int32_t q;
    if (right_[p] == kNone) {
        q = left_[p];
    } else if (left_[p] == kNone) {
        q = right_[p];
    } else {
        // With two children, the largest string of the left subtree takes p's place, which keeps
        // the order; its own left child first moves up into the gap it leaves.
        q = left_[p];
        if (right_[q] != kNone) {
            do {
                q = right_[q];
            } while (right_[q] != kNone);
            right_[parent_[q]] = left_[q];
            parent_[left_[q]] = parent_[q];
            left_[q] = left_[p];
            parent_[left_[p]] = q;
        }
        right_[q] = right_[p];
        parent_[right_[p]] = q;
    }
    parent_[q] = parent_[p];
    if (right_[parent_[p]] == p)
        right_[parent_[p]] = q;
    else
        left_[parent_[p]] = q;
    parent_[p] = kNone;
}

template <class Sink>
bool KestLZSS::RunEncoder(const uint8_t* in, uint32_t n, Sink&& sink) {
    InitTree();
    uint8_t group[1 + 2 * 8];
    group[0] = 0;
    int32_t groupLen = 1;
    uint8_t mask = 1;
    // The next slot to overwrite, s, stays 18 ahead of r around the ring: (4078 + 18) & 4095 = 0.
    // It therefore lies just past the lookahead.
    int32_t s = 0;
    int32_t r = static_cast<int32_t>(kStartPos);
    uint32_t ip = 0;
    int32_t len = 0;
    for (; len < kMaxMatch && ip < n; ++len) ring_[r + len] = in[ip++];
    // These strings start in the zero bytes before the data, so leading zeros can already match.
    // The one at r goes in last, because the first pass needs its match.
    for (int32_t i = 1; i <= kMaxMatch; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
        // Near the end of the input the comparison can run past the bytes that are left, so the
        // match is cut to them.
        if (matchLength_ > len) matchLength_ = len;
        if (matchLength_ <= kThreshold) {
            matchLength_ = 1;
            group[0] |= mask;
            group[groupLen++] = ring_[r];
        } else {
            group[groupLen++] = static_cast<uint8_t>(matchPosition_);
            // The low nibble can express lengths 3 to 18 only, so shorter matches must go out as
            // literals. Position 0x134 with length 5 gives the bytes 0x34 0x1D.
            group[groupLen++] =
                static_cast<uint8_t>(((matchPosition_ >> 4) & 0xF0) | (kMaxMatch - matchLength_));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            if (!sink(group, static_cast<uint32_t>(groupLen))) return false;
            group[0] = 0;
            groupLen = 1;
            mask = 1;
        }
        // Kept aside because InsertNode overwrites matchLength_.
        const int32_t last = matchLength_;
        int32_t i = 0;
        for (; i < last && ip < n; ++i) {
            DeleteNode(s);
            const uint8_t c = in[ip++];
            ring_[s] = c;
            // The first 17 bytes are repeated behind the ring, so a string beginning at 4095 can
            // be compared without wrapping its index.
            if (s < kMaxMatch - 1) ring_[s + kRing] = c;
            s = (s + 1) & static_cast<int32_t>(kRingMask);
            r = (r + 1) & static_cast<int32_t>(kRingMask);
            InsertNode(r);
        }
        // With the input used up, the lookahead shrinks by one for each position still to pass,
        // and no string is inserted once it is empty.
        while (i++ < last) {
            DeleteNode(s);
            s = (s + 1) & static_cast<int32_t>(kRingMask);
            r = (r + 1) & static_cast<int32_t>(kRingMask);
            if (--len) InsertNode(r);
        }
    } while (len > 0);
    // A group holding only its flag byte is not sent, as Expand would then end with EndAfterFlag.
    if (groupLen > 1) return sink(group, static_cast<uint32_t>(groupLen));
    return true;
}

int32_t KestLZSS::Encode(const void* in, uint8_t** out, uint32_t n, uint32_t* outLen, bool allocate) {
    uint32_t dummyLen = 0;
    if (!outLen) outLen = &dummyLen;
    *outLen = 0;
    if (n == 0 || !in || (allocate && !out)) return 1;
    const uint64_t limit = 2ull * n;
    uint8_t* block = nullptr;
    if (allocate) {
        block = new uint8_t[limit];
        *out = block;
    }
    uint64_t total = 0;
    const bool done = RunEncoder(static_cast<const uint8_t*>(in), n, [&](const uint8_t* g, uint32_t len) {
        // The result has to stay below 2n bytes: a single input byte packs to two, meets the limit
        // of 2 and makes Encode return 1.
        if (total + len >= limit) {
            total += len;
            return false;
        }
        if (block) std::memcpy(block + total, g, len);
        total += len;
        return true;
    });
    *outLen = static_cast<uint32_t>(total > 0xFFFFFFFFull ? 0xFFFFFFFFull : total);
    return done ? 0 : 1;
}

int32_t KestLZSS::EncodeInto(const void* in, uint32_t n, uint8_t** out, uint32_t* capacity, bool allocate) {
    if (!capacity || !out) return E_FAIL;
    if (n == 0 || !in) return 1;
    uint64_t cap = *capacity;
    if (allocate) {
        // Enough for the worst case, literals alone: n bytes plus one flag byte per eight, so 8
        // bytes need 9 and 1 byte needs 2.
        if (cap == 0) cap = 2ull * n;
        if (cap > 0xFFFFFFFFull) cap = 0xFFFFFFFFull;
        *out = new uint8_t[cap];
    } else if (!*out) {
        return E_FAIL;
    }
    uint8_t* block = *out;
    uint64_t total = 0;
    const bool done = RunEncoder(static_cast<const uint8_t*>(in), n, [&](const uint8_t* g, uint32_t len) {
        if (total + len > cap) {
            // The group that did not fit is counted too, so on failure *capacity exceeds the room
            // given but may fall short of the full packed size.
            total += len;
            return false;
        }
        std::memcpy(block + total, g, len);
        total += len;
        return true;
    });
    *capacity = static_cast<uint32_t>(total > 0xFFFFFFFFull ? 0xFFFFFFFFull : total);
    if (done) return 0;
    if (allocate) {
        delete[] block;
        *out = nullptr;
    }
    return E_FAIL;
}

uint32_t KestLZSS::GetEncodedSize(const void* in, uint32_t n) {
    if (n == 0 || !in) return 0;
    uint64_t total = 0;
    RunEncoder(static_cast<const uint8_t*>(in), n, [&](const uint8_t*, uint32_t len) {
        total += len;
        return true;
    });
    return static_cast<uint32_t>(total > 0xFFFFFFFFull ? 0xFFFFFFFFull : total);
}

int32_t KestLZSS::Decode(const void* in, uint32_t inLen, uint8_t** out, uint32_t m, uint32_t* consumed,
                         bool allocate) {
    if (m == 0 || !out || (!in && inLen != 0)) return 1;
    if (allocate) {
        *out = new uint8_t[m];
    } else if (!*out) {
        return 1;
    }
    uint32_t ip = 0;
    uint32_t op = 0;
    // Stopping when full lets other bytes follow the packed data: success means exactly m bytes
    // came out, and consumed tells where reading ended.
    const Stop stop = Expand(ring_, static_cast<const uint8_t*>(in), inLen, *out, m, true, ip, op);
    if (consumed) *consumed = ip;
    return stop == Stop::Full ? 0 : 1;
}

int32_t KestLZSS::DecodeSimple(const void* in, uint32_t inLen, uint8_t** out, uint32_t m, bool allocate) {
    return Decode(in, inLen, out, m, nullptr, allocate);
}

int32_t KestLZSS::DecodeSized(const void* in, uint32_t inLen, uint8_t** out, uint32_t* outLen, bool allocate) {
    if (inLen == 0 || !in || !out || !outLen) return E_FAIL;
    if (*outLen == 0) {
        if (!allocate) return E_FAIL;
        *outLen = GetDecodedSize(in, inLen);
    }
    if (allocate) {
        *out = new uint8_t[*outLen];
    } else if (!*out) {
        return E_FAIL;
    }
    uint32_t ip = 0;
    uint32_t op = 0;
    // Runs to the end of the input, so items beyond *outLen fail the call, where Decode would
    // leave them unread.
    const Stop stop = Expand(ring_, static_cast<const uint8_t*>(in), inLen, *out, *outLen, false, ip, op);
    if (stop == Stop::Cut || stop == Stop::Overflow) return E_FAIL;
    // The input ended after an item, or after a flag byte that no item follows (encoders
    // never write one): the output length tells how many bytes were really produced.
    *outLen = op;
    return 0;
}

// Adds up item lengths from the flags and low nibbles without expanding anything: flag 0x01, one
// literal and a match with low nibble 13 give 1 + 5 = 6. A result of 0 also stands for cut input
// or a total past 32 bits.
uint32_t KestLZSS::GetDecodedSize(const void* data, uint32_t inLen) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (!in || inLen == 0) return 0;
    uint64_t total = 0;
    uint32_t ip = 0;
    for (;;) {
        if (ip >= inLen) break;
        const uint32_t flags = in[ip++];
        if (ip >= inLen) return 0;  // ends right after a flag byte
        for (int bit = 0; bit < 8 && ip < inLen; ++bit) {
            if (flags & (1u << bit)) {
                ++ip;
                total += 1;
            } else {
                if (inLen - ip < 2) return 0;  // a cut match
                total += kMaxMatch - (in[ip + 1] & 0x0Fu);
                ip += 2;
            }
        }
    }
    return total > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(total);
}
