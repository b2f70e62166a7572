// KestData and KestString (see kest_data.h).
#include "core/kest_data.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The highest capacity still fits the int32_t that Resize takes; one more doubling, 2^31, would
// not.
constexpr int64_t kMaxStringCapacity = int64_t{1} << 30;

}  // namespace

KestData::~KestData() { delete[] data_; }

void KestData::Alloc(int32_t size) {
    if (size < 0) return;
    delete[] data_;
    data_ = size > 0 ? new uint8_t[static_cast<size_t>(size)] : nullptr;
    size_ = size;
}

void KestData::Resize(int32_t size) {
    if (size < 0) return;
    if (data_ == nullptr) {
        // Qualified because a virtual call would land in KestString::Alloc, which sets a length
        // and calls Resize again.
        KestData::Alloc(size);
        return;
    }
    uint8_t* fresh = size > 0 ? new uint8_t[static_cast<size_t>(size)] : nullptr;
    const int32_t keep = size < size_ ? size : size_;
    if (keep > 0) std::memcpy(fresh, data_, static_cast<size_t>(keep));
    delete[] data_;
    data_ = fresh;
    size_ = size;
}

void KestData::Clear() {
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    valueA_ = 0;
    valueB_ = 0;
}

void KestData::CopyFrom(const KestData& other) {
    // Copying onto itself would free the bytes before they are read.
    if (this == &other) return;
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    if (other.size_ > 0 && other.data_ != nullptr) {
        data_ = new uint8_t[static_cast<size_t>(other.size_)];
        std::memcpy(data_, other.data_, static_cast<size_t>(other.size_));
        size_ = other.size_;
    }
    valueA_ = other.valueA_;
    valueB_ = other.valueB_;
}

KestString::KestString(const char* text) {
    // As an argument of "%s" the text may hold percent signs; they are copied, not read as a
    // format.
    if (text != nullptr) Format("%s", text);
}

KestString::~KestString() {
    delete[] data_;
    // ~KestData runs next and deletes data_ too; on null that does nothing.
    data_ = nullptr;
    size_ = 0;
    valueA_ = 0;
    valueB_ = 0;
}

void KestString::Alloc(int32_t n) {
    if (n < 0) return;
    // For n = 6 the loop stops at 8, the first power above 7; for n = 7 it goes on to 16.
    int64_t capacity = 2;
    while (capacity <= int64_t{n} + 1) capacity *= 2;
    if (capacity > kMaxStringCapacity) return;
    // A new string has size_ 0, so its first call gets a buffer before the byte at n is written.
    if (capacity != size_) Resize(static_cast<int32_t>(capacity));
    valueA_ = n;
    data_[n] = 0;
}

HRESULT KestString::Format(const char* format, ...) {
    if (format == nullptr) return E_FAIL;
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    // Measuring uses up a va_list, so it runs on a copy and args stays whole for the writing pass.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Room for n bytes and the zero: SetLength(n + 1) must not pass the capacity limit.
    if (n < 0 || int64_t{n} + 2 >= kMaxStringCapacity) {
        va_end(args);
        return E_FAIL;
    }
    SetLength(n + 1);
    std::vsnprintf(reinterpret_cast<char*>(data_), static_cast<size_t>(size_), format, args);
    va_end(args);
    return S_OK;
}
