// KestArchiveStream2: a read-only stream over one archive member.
#include <algorithm>
#include <cstring>

#include "data/archive.h"
#include "data/buffer.h"
#include "data/secure.h"

// Block n of the member is deciphered with ciphers[n % 4], so the order of the four matters.
KestArchiveStream2::KestArchiveStream2(IKStream* archive, IKSecure* const ciphers[4], uint32_t offset,
                                       uint32_t size)
    : archive_(archive), offset_(offset), size_(size) {
    for (int k = 0; k < 4; ++k) ciphers_[k].reset(ciphers[k]);
}

KestArchiveStream2::~KestArchiveStream2() = default;

// The returned pointer is kept alive by cache_ alone, most recently used block first. A later call
// may evict it, so the caller must finish with the bytes before loading another block. A failed
// load is not cached, so the next call tries again.
IKBuffer* KestArchiveStream2::LoadBlock(uint32_t block) {
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].block == block) {
            // Moves the hit to the front and shifts the blocks before it back by one: a hit at
            // index 2 turns A, B, C into C, A, B.
            if (i != 0) std::rotate(cache_.begin(), cache_.begin() + static_cast<ptrdiff_t>(i),
                                    cache_.begin() + static_cast<ptrdiff_t>(i) + 1);
            return cache_.front().clear.get();
        }
    }
    IKStream* archive = archive_.get();
    IKSecure* cipher = ciphers_[block % 4].get();
    if (archive == nullptr || cipher == nullptr) return nullptr;

    const uint64_t start = uint64_t{block} * KestArchive2::kBlockSize;
    if (start >= size_) return nullptr;
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(size_ - start, KestArchive2::kBlockSize));
    ref_ptr<IKBuffer> sealed = KestCreateBuffer();
    if (sealed.get() == nullptr) return nullptr;
    sealed->Alloc(length);  // zero-filled: a short read leaves zeros, never old heap bytes

    // The archive's position is put back after the read, so other reads through the same stream
    // carry on where they were.
    const uint32_t remembered = archive->Tell();
    archive->Seek(static_cast<uint32_t>(offset_ + start));
    archive->Read(sealed->GetData(), length);
    archive->Seek(remembered);

    ref_ptr<IKBuffer> clear = KestArchiveCipher(cipher, sealed.get(), false);
    if (clear.get() == nullptr) return nullptr;
    cache_.insert(cache_.begin(), CachedBlock{clear, block});
    while (cache_.size() > KestArchive2::kCachedBlocks) cache_.pop_back();
    return clear.get();
}

uint32_t KestArchiveStream2::Read(void* dst, uint32_t n) {
    if (dst == nullptr) return 0;
    const uint32_t available = position_ < size_ ? size_ - position_ : 0;
    const uint32_t count = std::min(n, available);
    const uint64_t end = uint64_t{position_} + count;
    auto* out = static_cast<uint8_t*>(dst);
    uint32_t copied = 0;
    // Only blocks that bytes are copied from are loaded.
    while (uint64_t{position_} + copied < end) {
        const uint64_t at = uint64_t{position_} + copied;
        const uint32_t block = static_cast<uint32_t>(at / KestArchive2::kBlockSize);
        IKBuffer* clear = LoadBlock(block);
        if (clear == nullptr || clear->GetData() == nullptr) break;
        const uint64_t blockStart = uint64_t{block} * KestArchive2::kBlockSize;
        // The piece stops at the end of the request or of the block, whichever comes first: ten
        // bytes requested four bytes before a block boundary arrive as 4, then 6.
        const uint64_t blockEnd = std::min<uint64_t>(end, blockStart + clear->GetSize());
        // A deciphered block too short to reach this position ends the read; otherwise the
        // subtraction below would wrap.
        if (blockEnd <= at) break;
        const uint32_t piece = static_cast<uint32_t>(blockEnd - at);
        std::memcpy(out + copied, clear->GetData() + (at - blockStart), piece);
        copied += piece;
    }
    position_ += copied;
    return copied;
}

uint32_t KestArchiveStream2::Write(const void*, uint32_t) { return 0; }

uint32_t KestArchiveStream2::Seek(uint32_t position) {
    // Seeking past the end lands on the end, where Read returns 0.
    position_ = std::min(position, size_);
    return 0;
}

uint32_t KestArchiveStream2::GetSize() { return size_; }

uint32_t KestArchiveStream2::Tell() { return position_; }
