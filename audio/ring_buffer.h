// KestRingBuffer: converted sound data waiting to be handed out by the PCM decoder. A fixed
// capacity; AddData takes what fits (warning when it is full), GetData gives what is there.
#pragma once
#include <cstdint>
#include <vector>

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
    // Empties the buffer (read position and fill count 0, storage zeroed).
    void Clear();
    int32_t GetFill() const { return fill_; }
    int32_t GetCapacity() const { return capacity_; }

private:
    int32_t capacity_;
    int32_t read_ = 0;
    int32_t fill_ = 0;
    std::vector<uint8_t> storage_;
};
