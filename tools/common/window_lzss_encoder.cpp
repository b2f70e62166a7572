// Reference encoder of the window LZSS format: greedy longest matches found through hash
// chains over the ring's history followed by the data.
#include "tools/common/window_lzss_encoder.h"

#include <algorithm>

namespace kest_tools {

namespace {

constexpr int32_t kMinMatch = 3;
constexpr int32_t kMaxMatch = 18 + 255;
constexpr int32_t kChainDepth = 64;
constexpr uint32_t kHashBits = 15;

uint32_t Hash(const uint8_t* p) { return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << kHashBits) - 1); }

}  // namespace

std::vector<uint8_t> EncodeWindowLzss(const uint8_t* data, size_t size, uint8_t* window, int32_t& position)
{
    position &= kWindowRingSize - 1;
    // The ring as a history: hist[k] for k < 4096 is what the ring holds 4096 - k bytes before
    // the first byte of data; a match at distance d copies hist[h - d + j] whatever the
    // overlap, since every byte it reads was written d bytes earlier.
    std::vector<uint8_t> hist(kWindowRingSize + size);
    for (int32_t k = 0; k < kWindowRingSize; ++k) hist[size_t(k)] = window[(position + k) & (kWindowRingSize - 1)];
    std::copy(data, data + size, hist.begin() + kWindowRingSize);

    std::vector<int32_t> head(size_t(1) << kHashBits, -1);
    std::vector<int32_t> prev(hist.size(), -1);
    size_t inserted = 0;
    auto insertUpTo = [&](size_t end) {
        for (; inserted < end && inserted + kMinMatch <= hist.size(); ++inserted) {
            const uint32_t h = Hash(&hist[inserted]);
            prev[inserted] = head[h];
            head[h] = int32_t(inserted);
        }
    };

    std::vector<uint8_t> out;
    size_t flagAt = 0;
    int32_t items = 8;
    auto item = [&](bool match) {
        if (items == 8) {
            flagAt = out.size();
            out.push_back(0);
            items = 0;
        }
        if (match) out[flagAt] |= uint8_t(1u << items);
        ++items;
    };

    const size_t end = hist.size();
    for (size_t h = kWindowRingSize; h < end;) {
        insertUpTo(h);
        int32_t bestLength = 0;
        size_t bestFrom = 0;
        const int32_t limit = int32_t(std::min<size_t>(kMaxMatch, end - h));
        if (limit >= kMinMatch) {
            int32_t depth = 0;
            for (int32_t c = head[Hash(&hist[h])]; c >= 0 && depth < kChainDepth; c = prev[size_t(c)], ++depth) {
                if (h - size_t(c) > size_t(kWindowRingSize)) break;
                int32_t n = 0;
                while (n < limit && hist[size_t(c) + size_t(n)] == hist[h + size_t(n)]) ++n;
                if (n > bestLength) {
                    bestLength = n;
                    bestFrom = size_t(c);
                    if (n == limit) break;
                }
            }
        }
        if (bestLength >= kMinMatch) {
            item(true);
            const uint32_t distance = uint32_t(h - bestFrom);
            const uint32_t source = (uint32_t(position) + uint32_t(h - kWindowRingSize) - distance) & 4095;
            out.push_back(uint8_t(source & 0xFF));
            if (bestLength >= 18) {
                out.push_back(uint8_t(0xF0 | (source >> 8)));
                out.push_back(uint8_t(bestLength - 18));
            } else {
                out.push_back(uint8_t((bestLength - 3) << 4 | (source >> 8)));
            }
            h += size_t(bestLength);
        } else {
            item(false);
            out.push_back(hist[h]);
            ++h;
        }
    }

    // The ring after decoding: the last 4096 bytes of the history, ending before the new position.
    position = int32_t((size_t(position) + size) & (kWindowRingSize - 1));
    for (int32_t k = 0; k < kWindowRingSize; ++k)
        window[(position + k) & (kWindowRingSize - 1)] = hist[end - kWindowRingSize + size_t(k)];
    return out;
}

}  // namespace kest_tools
