// KestBg: storage, flags and whole-surface operations.
#include "render/bg.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "pixel/kernel_table.h"
#include "platform/memory_guard.h"

KestBg::KestBg()
{
    // The first surface of the process installs the pixel kernels (once; an exception leaves
    // the set-up to run again at the next construction).
    KestInitPixelKernels();
}

KestBg::~KestBg()
{
    FreeSurface();
    info_.release();
    named_.clear();
}

HRESULT KestBg::AllocSurface(int32_t width, int32_t height)
{
    FreeSurface();
    if (width < 1 || height < 1) return KEST_E_SURFACE_TOO_SMALL;
    // Both sides are below 2^31, so the product of the two and 4 fits in 64 unsigned bits.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    if (dib_) {
        kp::BitmapInfoHeader header{};
        header.size = sizeof(kp::BitmapInfoHeader);
        header.width = width;
        header.height = -height;  // rows top-down
        header.planes = 1;
        header.bitCount = 32;
        header.compression = kp::BI_RGB;
        void* bits = nullptr;
        bitmap_ = kp::CreateDIBSection(nullptr, &header, kp::DIB_RGB_COLORS, &bits);
        if (!bitmap_) return KEST_E_DIB_FAILED;
        bits_ = static_cast<uint32_t*>(bits);
        block_ = bits;
        // A surface whose context cannot be made keeps its pixels; GetDC then returns null.
        dc_ = kp::CreateCompatibleDC(nullptr);
        if (dc_) kp::SelectObject(dc_, bitmap_);
    } else {
        if (bytes > uint64_t(kKestMaxSurfaceBytes)) return E_OUTOFMEMORY;
        // Pixels start on a cache line, so that the wide vector rows load and store whole lines.
        block_ = std::malloc(static_cast<size_t>(bytes) + 63);
        if (!block_) return E_OUTOFMEMORY;
        bits_ = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(block_) + 63) & ~uintptr_t(63));
        // The slack before and after the pixels would hide a row that runs a little past its
        // surface from the address sanitizer: under it, the surface ends where its pixels end.
        const size_t lead = size_t(reinterpret_cast<char*>(bits_) - static_cast<char*>(block_));
        kp::MarkNoAccess(block_, lead);
        kp::MarkNoAccess(reinterpret_cast<char*>(bits_) + bytes, 63 - lead);
    }
    rect_ = RECT{0, 0, width, height};
    size_ = SIZE{width, height};
    pitch_ = width * 4;
    rows_.resize(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i) rows_[size_t(i)] = bits_ + size_t(i) * size_t(width);
    return S_OK;
}

HRESULT KestBg::Create(int32_t width, int32_t height, bool alpha, bool dib)
{
    dib_ = dib;
    alpha_ = alpha;
    const HRESULT hr = AllocSurface(width, height);
    if (FAILED(hr)) return hr;
    return Fill(0, nullptr);
}

HRESULT KestBg::Resize(int32_t width, int32_t height)
{
    if (width == rect_.right && height == rect_.bottom) return S_OK;
    return Create(width, height, alpha_, dib_);
}

HRESULT KestBg::FreeSurface()
{
    if (dc_) {
        kp::DeleteDC(dc_);
        dc_ = nullptr;
    }
    if (bitmap_) {
        kp::DeleteObject(bitmap_);
        bitmap_ = nullptr;
        block_ = nullptr;
    } else if (block_) {
        kp::MarkAccess(block_, size_t(size_.cx) * size_t(size_.cy) * 4u + 63);
        std::free(block_);
        block_ = nullptr;
    }
    bits_ = nullptr;
    rows_.clear();
    rect_ = RECT{0, 0, 0, 0};
    size_ = SIZE{0, 0};
    pitch_ = 0;
    return S_OK;
}

HRESULT KestBg::SetAlphaChannel(bool on)
{
    const size_t count = size_t(rect_.right) * size_t(rect_.bottom);
    if (bits_ && alpha_ && !on) {
        for (size_t i = 0; i < count; ++i) bits_[i] &= 0x00FFFFFFu;
    } else if (bits_ && !alpha_ && on) {
        for (size_t i = 0; i < count; ++i) bits_[i] |= 0xFF000000u;
    }
    alpha_ = on;
    return S_OK;
}

HRESULT KestBg::SetUserValue(int32_t value)
{
    userValue_ = value;
    return S_OK;
}

int32_t KestBg::GetUserValue() { return userValue_; }

HRESULT KestBg::Fill(uint32_t colour, const RECT* rect)
{
    if (!bits_) return E_FAIL;
    if (!rect) {
        const size_t count = size_t(size_.cx) * size_t(size_.cy);
        for (size_t i = 0; i < count; ++i) bits_[i] = colour;
        return S_OK;
    }
    // Kept inside the surface: nothing outside the pixels is written.
    const int32_t left = rect->left < 0 ? 0 : rect->left;
    const int32_t top = rect->top < 0 ? 0 : rect->top;
    const int32_t right = rect->right > size_.cx ? size_.cx : rect->right;
    const int32_t bottom = rect->bottom > size_.cy ? size_.cy : rect->bottom;
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = rows_[size_t(y)];
        for (int32_t x = left; x < right; ++x) row[x] = colour;
    }
    return S_OK;
}

HRESULT KestBg::CopyFrom(IKBg* source)
{
    if (!source) return E_POINTER;
    int32_t sw = 0, sh = 0, w = 0, h = 0;
    source->QuerySize(&sw, &sh);
    QuerySize(&w, &h);
    if (sw != w || sh != h) Create(sw, sh, false, false);
    // Only what both surfaces hold is copied (a failed re-creation leaves nothing to copy).
    const uint32_t* from = static_cast<const IKBg*>(source)->GetBits();
    if (bits_ && from && source != this && rect_.right == sw && rect_.bottom == sh)
        std::memcpy(bits_, from, size_t(sw) * size_t(sh) * 4);
    alpha_ = source->GetAlphaChannel();
    return S_OK;
}

const SIZE* KestBg::GetSize() { return &size_; }

HRESULT KestBg::QuerySize(int32_t* width, int32_t* height)
{
    if (width) *width = bits_ ? size_.cx : 0;
    if (height) *height = bits_ ? size_.cy : 0;
    return S_OK;
}

const RECT* KestBg::GetRect() { return &rect_; }
uint32_t* KestBg::GetBits() { return bits_; }
const uint32_t* KestBg::GetBits() const { return bits_; }
bool KestBg::GetAlphaChannel() { return alpha_; }
int32_t KestBg::GetPitch() { return pitch_; }
uint32_t** KestBg::GetRowTable() { return rows_.empty() ? nullptr : rows_.data(); }
uint32_t* const* KestBg::GetRowTable() const { return rows_.empty() ? nullptr : rows_.data(); }
HDC KestBg::GetDC() { return dc_; }
HBITMAP KestBg::GetBitmap() { return bitmap_; }

ref_ptr<IKBg> KestCreateBg()
{
    ref_ptr<IKBg> bg;
    KestCreateInstance(CLSID_KestBg, bg);
    return bg;
}

ref_ptr<IKBg> KestCreateBgSized(int32_t width, int32_t height, bool alpha, bool dib)
{
    ref_ptr<IKBg> bg = KestCreateBg();
    if (bg) bg->Create(width, height, alpha, dib);
    return bg;
}
