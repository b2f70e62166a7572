// IKBuffer / KestBuffer: a reference-counted heap byte buffer, the form in which binary
// configuration values, packed data and archive blocks are handed around.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKBuffer : public IUnknown {
public:
    // Drops the old contents and allocates n bytes.
    virtual HRESULT Alloc(uint32_t n) = 0;
    // Reallocates to n bytes keeping min(old size, n) leading bytes.
    virtual HRESULT Resize(uint32_t n) = 0;
    virtual HRESULT Free() = 0;
    virtual uint8_t* GetData() = 0;  // null when empty
    virtual uint32_t GetSize() = 0;
    virtual ~IKBuffer() {}
};

// Made through the interface manager with the class identifier of guids.h (its factory is
// registered by KestRegisterEngineClasses); see KestCreateBuffer.
class KestBuffer : public KestUnknown<IKBuffer> {
public:
    KestBuffer();

    HRESULT Alloc(uint32_t n) override;
    HRESULT Resize(uint32_t n) override;
    HRESULT Free() override;
    uint8_t* GetData() override;
    uint32_t GetSize() override;
    ~KestBuffer() override;

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

// A new empty KestBuffer created through the interface manager; an empty reference when
// the class is not registered.
ref_ptr<IKBuffer> KestCreateBuffer();
