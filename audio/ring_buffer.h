// KestRingBuffer: converted sound data waiting to be handed out by the PCM decoder. A fixed
// capacity; AddData takes what fits (warning when it is full), GetData gives what is there.
//
// The storage is not filled when it is made: a byte is given only after it was written, and a
// codec's size for a file whose header lies (a Vorbis stream claiming a few bytes a second) can
// make the ring megabytes long for a sound that fills a sliver of it. Untouched, that memory
// costs nothing; zeroing it cost every open of such a sound tens of milliseconds.
#pragma once
#include <cstdint>
#include <memory>

#include "core/object.h"

class KestRingBuffer : public KestObject {
public:
    explicit KestRingBuffer(int32_t capacity);
    // Bytes taken (at most the free space); 0 with the warning
    // "KestRingBuffer::AddData :Buffer Overflow" when the buffer is full.
    int32_t AddData(const void* data, int32_t bytes);
    // Bytes given (at most the fill count).
    int32_t GetData(void* out, int32_t bytes);
    // Writing in place, so that a codec converts straight into the ring: an empty ring with
    // room for `bytes` starts again at the front of its storage and answers where to write;
    // otherwise null (write with AddData). CommitWrite then adds what was written (at most the
    // bytes asked for).
    uint8_t* BeginWrite(int32_t bytes);
    void CommitWrite(int32_t bytes);
    // Empties the buffer (read position and fill count 0, every byte ever written zeroed).
    void Clear();
    int32_t GetFill() const { return fill_; }
    int32_t GetCapacity() const { return capacity_; }

private:
    int32_t capacity_;
    int32_t read_ = 0;
    int32_t fill_ = 0;
    int32_t written_ = 0;  // storage bytes from the front that have held data
    std::unique_ptr<uint8_t[]> storage_;
};
