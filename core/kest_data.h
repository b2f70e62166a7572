// KestData: the engine's growable byte buffer (owned data, its size, and two integers carried
// with it); KestString: the small printf-capable byte string built on it, used where a
// formatted key is needed ("LayerInfo/%s/%d").
//
//   KestString key;
//   key.Format("LayerInfo/%s/%d", name, index);   // name from a file goes in as an argument
//   node->FindNode(key.GetText());
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/report.h"
#include "platform/types.h"

class KestData {
public:
    KestData() = default;
    KestData(const KestData& other) { CopyFrom(other); }
    KestData& operator=(const KestData& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    virtual ~KestData();

    // Frees the buffer and allocates size bytes of undefined content; value A and value B stay.
    // A negative size changes nothing; 0 leaves no buffer.
    virtual void Alloc(int32_t size);
    // Keeps the first min(old, new) bytes; without a buffer the same as Alloc. A negative size
    // changes nothing.
    virtual void Resize(int32_t size);
    // Frees the buffer and zeroes all four fields.
    virtual void Clear();
    // Takes a copy of other's bytes (none when its size is 0) and both of its values.
    virtual void CopyFrom(const KestData& other);

    uint8_t* GetData() const { return data_; }
    int32_t GetSize() const { return size_; }
    int32_t GetValueA() const { return valueA_; }
    int32_t GetValueB() const { return valueB_; }
    void SetValueA(int32_t v) { valueA_ = v; }
    void SetValueB(int32_t v) { valueB_ = v; }

protected:
    uint8_t* data_ = nullptr;
    int32_t size_ = 0;
    int32_t valueA_ = 0;  // KestString: the text length
    int32_t valueB_ = 0;
};

class KestString : public KestData {
public:
    KestString() = default;
    explicit KestString(const char* text);
    ~KestString() override;

    // The length setter in Alloc's slot: length = n, capacity the smallest power of two above
    // n + 1 (resized only when it differs), the byte at n becomes 0. A negative n, or one
    // whose capacity would pass 2^30, changes nothing.
    void Alloc(int32_t n) override;
    void SetLength(int32_t n) { Alloc(n); }
    // Measures the formatted length n, makes room with SetLength(n + 1) and writes the text
    // with its terminating zero (the length then reads n + 1). E_FAIL, and nothing changes,
    // when the format is refused or the text would be too long.
    HRESULT Format(const char* format, ...) KEST_PRINTF_LIKE(2, 3);

    // The text ("" while there is no buffer).
    const char* GetText() const { return data_ != nullptr ? reinterpret_cast<const char*>(data_) : ""; }
    int32_t GetLength() const { return valueA_; }
};
