// Short-lived views of a surface for the blit and fill loops. A view does not own the pixels
// and never outlives the operation that built it. Surface<PixelARGB> is a side whose alpha
// byte is used, Surface<PixelXRGB> a side whose alpha byte is ignored.
#pragma once
#include <cstdint>
#include "platform/types.h"

struct PixelARGB {};
struct PixelXRGB {};

class SurfaceBase {
public:
    SurfaceBase(uint32_t* bits, int32_t width, int32_t height, int32_t pitch, uint32_t* const* rowTable)
        : bits_(bits), rect_{0, 0, width, height}, size_{width, height}, pitch_(pitch), rowTable_(rowTable)
    {
    }
    virtual ~SurfaceBase() = default;

    virtual int32_t GetPitch() const { return pitch_; }
    virtual const RECT& GetRect() const { return rect_; }
    virtual const SIZE& GetSize() const { return size_; }

    uint32_t* Bits() const { return bits_; }
    uint32_t* Row(int32_t y) const { return rowTable_[y]; }

protected:
    uint32_t* bits_;
    RECT rect_;
    SIZE size_;
    int32_t pitch_;
    uint32_t* const* rowTable_;
};

template <class Format>
class Surface : public SurfaceBase {
public:
    using SurfaceBase::SurfaceBase;
    static constexpr bool kHasAlpha = false;
};

template <>
class Surface<PixelARGB> : public SurfaceBase {
public:
    using SurfaceBase::SurfaceBase;
    static constexpr bool kHasAlpha = true;
};
