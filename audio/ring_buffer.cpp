// KestRingBuffer: two-piece copies in and out of a fixed ring.
#include "audio/ring_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/report.h"

// A negative capacity becomes 0. capacity_ is declared before storage_, so it is already set when
// the array is sized.
KestRingBuffer::KestRingBuffer(int32_t capacity)
    : capacity_(std::max(capacity, 0)), storage_(new uint8_t[static_cast<size_t>(capacity_)]) {}

int32_t KestRingBuffer::AddData(const void* data, int32_t bytes) {
    const int32_t free = capacity_ - fill_;
    // A ring of capacity 0 also leaves here, before the modulo would divide by zero.
    if (free <= 0) {
        KestWarning().Print("KestRingBuffer::AddData :Buffer Overflow");
        return 0;
    }
    const int32_t n = std::clamp(bytes, 0, free);
    // With capacity 10, read_ 6 and fill_ 2, five bytes go in as two at position 8 and three at
    // the front.
    const int32_t at = (read_ + fill_) % capacity_;
    const int32_t first = std::min(n, capacity_ - at);
    const auto* src = static_cast<const uint8_t*>(data);
    std::memcpy(storage_.get() + at, src, static_cast<size_t>(first));
    std::memcpy(storage_.get(), src + first, static_cast<size_t>(n - first));
    // A wrapped write has reached the end of the storage, so all of it counts as used.
    written_ = n > first ? capacity_ : std::max(written_, at + first);
    fill_ += n;
    return n;
}

int32_t KestRingBuffer::GetData(void* out, int32_t bytes) {
    const int32_t n = std::clamp(bytes, 0, fill_);
    // Also keeps a ring of capacity 0 away from the modulo below.
    if (n == 0) return 0;
    const int32_t first = std::min(n, capacity_ - read_);
    auto* dst = static_cast<uint8_t*>(out);
    std::memcpy(dst, storage_.get() + read_, static_cast<size_t>(first));
    std::memcpy(dst + first, storage_.get(), static_cast<size_t>(n - first));
    read_ = (read_ + n) % capacity_;
    fill_ -= n;
    return n;
}

uint8_t* KestRingBuffer::BeginWrite(int32_t bytes) {
    if (fill_ != 0 || bytes < 0 || bytes > capacity_ || capacity_ == 0) return nullptr;
    read_ = 0;
    return storage_.get();
}

// Relies on BeginWrite having set read_ to 0, with no other call in between.
void KestRingBuffer::CommitWrite(int32_t bytes) {
    fill_ += std::clamp(bytes, 0, capacity_ - fill_);
    // Written in place from the front: the data is the first fill_ bytes.
    written_ = std::max(written_, fill_);
}

void KestRingBuffer::Clear() {
    read_ = 0;
    fill_ = 0;
    // Bytes past written_ have never held data and are left untouched.
    std::fill(storage_.get(), storage_.get() + written_, 0);
    written_ = 0;
}
