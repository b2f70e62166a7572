// KestMemStream: an IKStream held in memory, either growable (blocks of 10240 bytes
// allocated as the stream grows, never moved) or a fixed-size view of caller memory.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "data/stream.h"
#include "platform/types.h"

class KestMemStream : public KestUnknown<IKStream> {
public:
    static constexpr uint32_t kBlockSize = 10240;

    // One block of the table: 10240 bytes, owned (allocated zeroed, freed here) or a
    // window into caller memory.
    class MemBlock : public KestObject {
    public:
        MemBlock();                       // owns 10240 zero bytes
        explicit MemBlock(uint8_t* view);  // points into caller memory
        ~MemBlock() override;
        MemBlock(const MemBlock&) = delete;
        MemBlock& operator=(const MemBlock&) = delete;

        uint8_t* data;
        bool owns;
    };
    using MemPtr = ref_ptr<MemBlock>;

    // A growable, empty stream.
    KestMemStream();
    // A fixed view of n bytes of caller memory; the memory must outlive the stream (or
    // its Clear). Writes change the caller's bytes and never grow the stream.
    KestMemStream(void* data, uint32_t n);

    // IUnknown
    // IKStream
    uint32_t Read(void* dst, uint32_t n) override;
    uint32_t Write(const void* src, uint32_t n) override;
    uint32_t Seek(uint32_t position) override;  // always 0; any position is accepted
    uint32_t GetSize() override;
    uint32_t Tell() override;
    ~KestMemStream() override;

    // Drops every block and turns the stream into an empty growable one. Returns itself.
    virtual KestMemStream* Clear();

    bool IsFixed() const { return fixed_ != 0; }

private:
    void EnsureBlocks(uint32_t start, uint32_t end);
    // Copies n bytes between the stream at the current position and `outside`
    // (toStream: outside -> stream). Returns the bytes copied.
    uint32_t CopyBlocks(uint8_t* outside, uint32_t n, bool toStream);

    uint32_t fixed_ = 0;
    std::vector<MemPtr> blocks_;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
};
