// IKBg: the engine's software picture, a rectangle of 32-bit pixels 0xAARRGGBB (in memory
// blue, green, red, alpha; straight, not premultiplied) with a flag that says whether the
// alpha bytes mean anything, a few named data buffers that travel with the picture, and the
// drawing operations of the engine. KestBg implements it, on the heap or over a
// device-independent bitmap with a memory device context.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/object.h"
#include "platform/bitmap.h"
#include "platform/types.h"
#include "render/blt_clip.h"

class IKBuffer;
class IKCDBNode;
class SurfaceBase;
struct KestStretchMirror;

// Blit types.
constexpr int32_t KEST_BLT_NORMAL = 0;
constexpr int32_t KEST_BLT_ADD = 1;
constexpr int32_t KEST_BLT_BILINEAR = 2;
constexpr int32_t KEST_BLT_LAYER = 14;

class IKBg : public IUnknown {
public:
    // Sets both flags, allocates and clears every pixel to 0. KEST_E_SURFACE_TOO_SMALL below
    // one pixel, KEST_E_DIB_FAILED when the bitmap cannot be made, E_OUTOFMEMORY when the
    // size is beyond what a surface may hold; the surface then has no pixels.
    virtual HRESULT Create(int32_t width, int32_t height, bool alpha, bool dib) = 0;
    // 0 without change at the current size; else Create with the current flags.
    virtual HRESULT Resize(int32_t width, int32_t height) = 0;
    // Switches the alpha flag: off clears every alpha byte, on sets every alpha byte to 255.
    virtual HRESULT SetAlphaChannel(bool on) = 0;
    virtual HRESULT SetUserValue(int32_t value) = 0;
    virtual int32_t GetUserValue() = 0;
    // Writes the colour word into every pixel of rect (the whole surface when null); E_FAIL
    // without pixels. The rect is kept inside the surface.
    virtual HRESULT Fill(uint32_t colour, const RECT* rect) = 0;
    // Copies the source's pixels and alpha flag (re-creating this surface on the heap when
    // the sizes differ).
    virtual HRESULT CopyFrom(IKBg* source) = 0;
    virtual HRESULT FreeSurface() = 0;
    virtual const SIZE* GetSize() = 0;
    // Width and height, or 0 and 0 without pixels.
    virtual HRESULT QuerySize(int32_t* width, int32_t* height) = 0;
    virtual const RECT* GetRect() = 0;
    virtual uint32_t* GetBits() = 0;
    virtual const uint32_t* GetBits() const = 0;
    virtual bool GetAlphaChannel() = 0;
    virtual int32_t GetPitch() = 0;
    // One row-start pointer per row; null without pixels.
    virtual uint32_t** GetRowTable() = 0;
    virtual uint32_t* const* GetRowTable() const = 0;
    // The node parsed from the named data "info" (no reference added), or null.
    virtual IKCDBNode* GetInfo() = 0;
    // The index-th entry in key order: the key with its terminating zero and a copy of the
    // data, each as a new buffer with one reference. E_FAIL when out of range.
    virtual HRESULT GetNamedDataAt(int32_t index, IKBuffer** key, IKBuffer** data) = 0;
    // A copy of the buffer stored under key; E_FAIL (data untouched) when there is none.
    virtual HRESULT GetNamedData(const char* key, IKBuffer** data) = 0;
    // Stores data (a reference, not a copy) under key; the key "info" is also parsed.
    virtual HRESULT SetNamedData(const char* key, IKBuffer* data) = 0;
    virtual HRESULT ClearNamedData() = 0;
    virtual HRESULT GetNamedDataCount(int32_t* count) = 0;
    // The memory device context and the bitmap; null for a heap surface.
    virtual HDC GetDC() = 0;
    virtual HBITMAP GetBitmap() = 0;
    // Blits a rect of source at (x, y): unscaled, or scaled to dstSize; opacity in the low
    // byte; type 0 normal, 1 additive, 2 bilinear stretch, 14 layer blend. Always 0.
    virtual HRESULT Blt(IKBg* source, int32_t x, int32_t y, int32_t opacity, const RECT* srcRect,
                        const SIZE* dstSize, const RECT* clip, int32_t type) = 0;
    virtual HRESULT BltQuad(IKBg* source, const POINT* srcPoints, const POINT* dstPoints, int32_t opacity,
                            const RECT* clip, uint8_t stepFlag, int32_t type) = 0;
    virtual HRESULT BltAffine(IKBg* source, const RECT* srcRect, const POINT* dstPoints, int32_t opacity,
                              const RECT* clip, int32_t type) = 0;
    virtual HRESULT FillArea(uint32_t colour, int32_t opacity, const RECT* rect, const RECT* clip, int32_t type) = 0;
    virtual HRESULT FillPolygon(const POINT* points, uint32_t colour, int32_t opacity, const RECT* clip,
                                int32_t type) = 0;
    // Paints colour through the alpha channel of mask placed at (x, y).
    virtual HRESULT FillAlpha(IKBg* mask, int32_t x, int32_t y, uint32_t colour, int32_t opacity,
                              const RECT* srcRect, const SIZE* dstSize, const RECT* clip) = 0;
    // Box blur: each pixel of rect (the whole surface when null) becomes the average of the
    // box from left pixels before to right after and top rows above to bottom below.
    virtual HRESULT Blur(int32_t left, int32_t top, int32_t right, int32_t bottom, const RECT* rect) = 0;
    virtual ~IKBg() {}
};

// Largest pixel block a surface holds, in bytes; larger sizes fail without pixels.
constexpr int64_t kKestMaxSurfaceBytes = kp::kMaxSectionBytes;

class KestBg : public KestUnknown<IKBg> {
public:
    KestBg();
    ~KestBg() override;
    KestBg(const KestBg&) = delete;
    KestBg& operator=(const KestBg&) = delete;

    HRESULT Create(int32_t width, int32_t height, bool alpha, bool dib) override;
    HRESULT Resize(int32_t width, int32_t height) override;
    HRESULT SetAlphaChannel(bool on) override;
    HRESULT SetUserValue(int32_t value) override;
    int32_t GetUserValue() override;
    HRESULT Fill(uint32_t colour, const RECT* rect) override;
    HRESULT CopyFrom(IKBg* source) override;
    HRESULT FreeSurface() override;
    const SIZE* GetSize() override;
    HRESULT QuerySize(int32_t* width, int32_t* height) override;
    const RECT* GetRect() override;
    uint32_t* GetBits() override;
    const uint32_t* GetBits() const override;
    bool GetAlphaChannel() override;
    int32_t GetPitch() override;
    uint32_t** GetRowTable() override;
    uint32_t* const* GetRowTable() const override;
    IKCDBNode* GetInfo() override;
    HRESULT GetNamedDataAt(int32_t index, IKBuffer** key, IKBuffer** data) override;
    HRESULT GetNamedData(const char* key, IKBuffer** data) override;
    HRESULT SetNamedData(const char* key, IKBuffer* data) override;
    HRESULT ClearNamedData() override;
    HRESULT GetNamedDataCount(int32_t* count) override;
    HDC GetDC() override;
    HBITMAP GetBitmap() override;
    HRESULT Blt(IKBg* source, int32_t x, int32_t y, int32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                const RECT* clip, int32_t type) override;
    HRESULT BltQuad(IKBg* source, const POINT* srcPoints, const POINT* dstPoints, int32_t opacity, const RECT* clip,
                    uint8_t stepFlag, int32_t type) override;
    HRESULT BltAffine(IKBg* source, const RECT* srcRect, const POINT* dstPoints, int32_t opacity, const RECT* clip,
                      int32_t type) override;
    HRESULT FillArea(uint32_t colour, int32_t opacity, const RECT* rect, const RECT* clip, int32_t type) override;
    HRESULT FillPolygon(const POINT* points, uint32_t colour, int32_t opacity, const RECT* clip,
                        int32_t type) override;
    HRESULT FillAlpha(IKBg* mask, int32_t x, int32_t y, uint32_t colour, int32_t opacity, const RECT* srcRect,
                      const SIZE* dstSize, const RECT* clip) override;
    HRESULT Blur(int32_t left, int32_t top, int32_t right, int32_t bottom, const RECT* rect) override;

    // Clips a colour blit of source onto this surface into rec (default clip: this surface's
    // rect); 0, or E_FAIL when nothing is left.
    HRESULT ClipColorBlt(KestBltClip& rec, IKBg* source, int32_t x, int32_t y, const RECT* srcRect,
                         const SIZE* dstSize, const RECT* clip);
    // Additive blits: per channel min(255, s * o / 256 + d * c / 256) with the channel bytes of
    // the opacity word and the colour; the alpha form weights by the source alpha.
    HRESULT BltAdd(IKBg* source, int32_t x, int32_t y, uint32_t colour, uint32_t opacityWord, const RECT* srcRect,
                   const SIZE* dstSize, const RECT* clip);
    HRESULT BltAddAlpha(IKBg* source, int32_t x, int32_t y, uint32_t colour, uint32_t opacityWord,
                        const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
    // Clips a bilinear stretch of src onto dst into a 16.16 walk (render/bilinear_loops.h);
    // true when something is left to draw. With the same-size flag set nothing else is filled.
    static bool ClipStretchBlt(KestBltClip& rec, const SurfaceBase& dst, const SurfaceBase& src, int32_t x,
                               int32_t y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip,
                               KestStretchMirror* mirror = nullptr);
    // Paints colour through the mask's alpha (the mask's alpha flag is not looked at).
    HRESULT FillAlphaRect(IKBg* mask, int32_t x, int32_t y, uint32_t colour, int32_t opacity, const RECT* srcRect,
                          const SIZE* dstSize, const RECT* clip);

private:
    HRESULT AllocSurface(int32_t width, int32_t height);

    bool dib_ = false;
    bool alpha_ = false;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    uint32_t* bits_ = nullptr;
    void* block_ = nullptr;
    RECT rect_{0, 0, 0, 0};
    SIZE size_{0, 0};
    int32_t pitch_ = 0;
    std::vector<uint32_t*> rows_;
    int32_t userValue_ = -1;
    KestBltClip clip_ = KestBltClip::Initial();
    std::map<std::string, ref_ptr<IKBuffer>> named_;
    ref_ptr<IKCDBNode> info_;
};

// A new, empty surface made by its class identifier through the interface manager; an empty
// reference when the class is not registered.
ref_ptr<IKBg> KestCreateBg();

// A new picture of size->cx x size->cy (alpha exactly when the source has it) in which every
// pixel is the average of the block of source pixels it covers: columns x * W0 / cx up to
// (x + 1) * W0 / cx, rows likewise (integer divisions, sums in 64 bits); the alpha byte is the
// averaged alpha when the source has alpha, else 0. A block without pixels (only when
// enlarging) copies the source pixel at its first column and row. E_FAIL without a source or
// its pixels, or when the result cannot be created; *out then stays untouched.
HRESULT KestShrinkBg(IKBg* source, const SIZE* size, IKBg** out);
// The same as a reference; empty when it fails.
ref_ptr<IKBg> KestShrinkBg(IKBg* source, const SIZE& size);
