// IKStream: the byte stream every reader and writer of the engine goes through.
// Positions and sizes are unsigned 32-bit and absolute from the start of the stream.
// There is no end-of-file state: a Read that returns fewer bytes than asked is the only
// sign that the end was reached.
#pragma once
#include <cstdint>

#include "core/object.h"

class IKStream : public IUnknown {
public:
    // Copies up to n bytes to dst; returns the number copied.
    virtual uint32_t Read(void* dst, uint32_t n) = 0;
    // Stores up to n bytes from src; returns the number stored.
    virtual uint32_t Write(const void* src, uint32_t n) = 0;
    // Moves to an absolute position. The result depends on the implementation: file
    // streams answer the new position, memory streams always 0.
    virtual uint32_t Seek(uint32_t position) = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t Tell() = 0;
    virtual ~IKStream() {}
};
