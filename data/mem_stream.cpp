/*
 * Keeps a byte stream in a table of 10240-byte blocks, with one position shared by reading and
 * writing. Read and Write first clamp the length, then let EnsureBlocks supply the blocks, and
 * CopyBlocks moves the bytes and advances the position. A fixed stream uses the same path over
 * windows into caller memory, but its table and size do not grow.
 */
#include "data/mem_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

KestMemStream::MemBlock::MemBlock() : data(new uint8_t[kBlockSize]()), owns(true) {}

KestMemStream::MemBlock::MemBlock(uint8_t* view) : data(view), owns(false) {}

KestMemStream::MemBlock::~MemBlock() {
    if (owns) delete[] data;
}

KestMemStream::KestMemStream() = default;

// The last window may reach beyond the caller's memory: 25000 bytes give 3 blocks, the last with
// only 4520 valid bytes. Clamping to size_ in Read and Write keeps copies inside.
KestMemStream::KestMemStream(void* data, uint32_t n) : fixed_(1), size_(n) {
    auto* bytes = static_cast<uint8_t*>(data);
    uint32_t count = n / kBlockSize + (n % kBlockSize != 0 ? 1 : 0);
    blocks_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        blocks_.emplace_back(new MemBlock(bytes + static_cast<size_t>(i) * kBlockSize), true, nullptr);
    }
}

KestMemStream::~KestMemStream() = default;

void KestMemStream::EnsureBlocks(uint32_t start, uint32_t end) {
    if (fixed_) return;
    size_t last = end / kBlockSize;
    // The table grows 50 entries beyond the last block needed so appending does not
    // resize it for every block.
    if (last >= blocks_.size()) blocks_.resize(last + 50);
    // Blocks before start may stay null after a seek past the end. A later Read creates them
    // zeroed, so the gap reads as zeros.
    for (size_t i = start / kBlockSize; i <= last; ++i) {
        if (!blocks_[i].get()) blocks_[i] = MemPtr(new MemBlock(), true, nullptr);
    }
}

uint32_t KestMemStream::CopyBlocks(uint8_t* outside, uint32_t n, bool toStream) {
    uint32_t done = 0;
    while (done < n) {
        uint32_t at = position_ + done;
        size_t index = at / kBlockSize;
        uint32_t offset = at % kBlockSize;
        // A piece ends at the block boundary: 500 bytes at position 10000 are copied as 240 from
        // block 0 and 260 from block 1.
        uint32_t piece = std::min(n - done, kBlockSize - offset);
        if (piece == 0 || index >= blocks_.size()) break;
        MemBlock* block = blocks_[index].get();
        if (block == nullptr) break;
        if (toStream) {
            std::memcpy(block->data + offset, outside + done, piece);
        } else {
            std::memcpy(outside + done, block->data + offset, piece);
        }
        done += piece;
    }
    position_ += done;
    size_ = std::max(size_, position_);
    return done;
}

uint32_t KestMemStream::Read(void* dst, uint32_t n) {
    uint32_t remaining = position_ < size_ ? size_ - position_ : 0;
    n = std::min(n, remaining);
    if (n == 0) return 0;
    EnsureBlocks(position_, position_ + n);
    return CopyBlocks(static_cast<uint8_t*>(dst), n, false);
}

uint32_t KestMemStream::Write(const void* src, uint32_t n) {
    if (fixed_) {
        n = position_ < size_ ? std::min(n, size_ - position_) : 0;
    } else {
        // Positions are 32-bit: a growable stream ends at 4 GiB - 1 instead of wrapping.
        n = std::min(n, std::numeric_limits<uint32_t>::max() - position_);
    }
    if (n == 0) return 0;
    EnsureBlocks(position_, position_ + n);
    return CopyBlocks(const_cast<uint8_t*>(static_cast<const uint8_t*>(src)), n, true);
}

uint32_t KestMemStream::Seek(uint32_t position) {
    position_ = position;
    return 0;
}

uint32_t KestMemStream::GetSize() { return size_; }

uint32_t KestMemStream::Tell() { return position_; }

KestMemStream* KestMemStream::Clear() {
    // Views do not own their bytes, so clearing a fixed stream leaves the caller's memory intact.
    blocks_.clear();
    blocks_.shrink_to_fit();
    position_ = 0;
    size_ = 0;
    fixed_ = 0;
    return this;
}
