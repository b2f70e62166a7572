// The value classes of the configuration database.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/cdb.h"
#include "data/cdb_key.h"

// The name and type shared by every value class.
template <class I, int32_t Type>
class KestCDBValue : public KestUnknown<I> {
public:
    // The same number GetType returns, readable from the class itself when no object is at hand.
    static constexpr int32_t kType = Type;

    const char* GetName() override { return name_.text().c_str(); }
    // A null name is set as an empty one, and the result of the name's own check is passed on to
    // the caller.
    HRESULT SetName(const char* name) override { return name_.Set(name ? name : ""); }
    int32_t GetType() override { return Type; }

    // The name of a value stored through a path (a segment never holds a separator).
    void SetNameUnchecked(std::string_view name) { name_.SetUnchecked(name); }

private:
    keyName name_;
};

class KestCDBDataLong : public KestCDBValue<IKCDBDataLong, KEST_CDB_LONG> {
public:
    HRESULT Set(int32_t value) override {
        value_ = value;
        return S_OK;
    }
    int32_t Get() override { return value_; }

private:
    int32_t value_ = 0;
};

class KestCDBDataString : public KestCDBValue<IKCDBDataString, KEST_CDB_STRING> {
public:
    // Null is stored as an empty string, so Get has a string to return in every case.
    HRESULT Set(const char* text) override {
        value_ = text ? text : "";
        return S_OK;
    }
    // The pointer leads into this object's own string: it holds until the next Set or the end of
    // the object.
    const char* Get() override { return value_.c_str(); }

private:
    std::string value_;
};

// An array that grows to whatever index is touched, by reading as well as by writing. SetAt(7, 3)
// on an empty array leaves 0, 0, 0, 7 and a count of 4.
class KestCDBDataLongArray : public KestCDBValue<IKCDBDataLongArray, KEST_CDB_LONGARRAY> {
public:
    // This sets aside room only: the count is still 0.
    KestCDBDataLongArray() { values_.reserve(10); }
    HRESULT SetAt(int32_t value, int32_t index) override {
        // A negative index changes nothing and still reports S_OK, so the caller can't tell from
        // the result that the value was dropped.
        if (index < 0) return S_OK;
        if (static_cast<size_t>(index) >= values_.size()) values_.resize(static_cast<size_t>(index) + 1, 0);
        values_[static_cast<size_t>(index)] = value;
        return S_OK;
    }
    int32_t GetAt(int32_t index) override {
        if (index < 0) return 0;
        // Reading past the end makes the missing elements: with two values held, GetAt(5) returns
        // 0 and GetCount then gives 6. Take the count before probing.
        if (static_cast<size_t>(index) >= values_.size()) values_.resize(static_cast<size_t>(index) + 1, 0);
        return values_[static_cast<size_t>(index)];
    }
    int32_t GetCount() override { return static_cast<int32_t>(values_.size()); }

private:
    std::vector<int32_t> values_;
};

class KestCDBDataStringArray : public KestCDBValue<IKCDBDataStringArray, KEST_CDB_STRINGARRAY> {
public:
    KestCDBDataStringArray() { values_.reserve(10); }
    HRESULT SetAt(const char* text, int32_t index) override {
        if (index < 0) return S_OK;
        // Copied before the array grows: the text may be one of this array's own elements
        // (SetAt(GetAt(i), j)), which growing moves.
        std::string copy(text ? text : "");
        if (static_cast<size_t>(index) >= values_.size()) values_.resize(static_cast<size_t>(index) + 1);
        values_[static_cast<size_t>(index)] = std::move(copy);
        return S_OK;
    }
    // The pointer holds until its element is set or the array grows. A read past the end grows it
    // too, so GetAt(20) can invalidate the pointer an earlier GetAt(0) returned.
    const char* GetAt(int32_t index) override {
        if (index < 0) return "";
        if (static_cast<size_t>(index) >= values_.size()) values_.resize(static_cast<size_t>(index) + 1);
        return values_[static_cast<size_t>(index)].c_str();
    }
    int32_t GetCount() override { return static_cast<int32_t>(values_.size()); }

private:
    std::vector<std::string> values_;
};

class KestCDBDataBinary : public KestCDBValue<IKCDBDataBinary, KEST_CDB_BINARY> {
public:
    HRESULT SetBuffer(IKBuffer* buffer) override;
    HRESULT SetData(const void* data, uint32_t size) override;
    HRESULT GetBuffer(IKBuffer** out) override;
    HRESULT GetData(uint8_t** data, uint32_t* size) override;
    uint32_t GetSize() override;
    uint8_t* GetPointer() override;

private:
    // Held by reference count, where the array classes own their elements directly.
    ref_ptr<IKBuffer> buffer_;
};
