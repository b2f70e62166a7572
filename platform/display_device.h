// The accelerated presentation device: our stand-in for the part of Direct3D 9 that the
// display's wrapper calls. Objects are counted (AddRef / Release; created with one
// reference). Drawing happens on the CPU, deterministically, so a frame shown through the
// device is the same on every backend; what reaches the window goes through the window's
// client surface and presented frame (platform/display_gdi.h, platform/present.h).
//
// What the stand-in does:
// - An adapter whose modes are the platform's display modes (EnumDisplaySettings: 32-bit
//   entries as X8R8G8B8, 16-bit ones as R5G6B5) at the desktop's refresh rate, unless a test
//   injects a list.
// - A device with one back buffer (32-bit pixels whatever the format asked: the format is
//   recorded and reported back). Windowed: the back buffer takes the client size of the
//   device window when its width/height are 0; Present shows it in the client area (stretched
//   when the client size changed since). Full screen (exclusive): the platform's screen
//   takes the back buffer's size (ChangeDisplaySettings), which the SDL backend shows as
//   desktop full screen scaled to fit; going windowed again returns to the desktop mode.
// - Textures in plain memory that keep their content until released; a device created with
//   "power-of-two textures only" (tests) refuses other sizes.
// - One draw: a screen-space quad (XYZRHW | TEX1 triangle strip of 4 vertices, axis
//   aligned) sampled with linear filtering, clamped to the texture's drawn extent.
// - Device loss: TestCooperativeLevel returns what a test queued; after a loss Reset is
//   needed (DEVICENOTRESET) and while lost, window contexts of the device window are held
//   (drawn but not shown until the next good present).
//
// KEST_NO_D3D=1 (or SetDirect3DAvailable(false)) makes the device family unavailable, as a
// missing library would.
#pragma once
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/types.h"

namespace kp {

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);

constexpr uint32_t D3D_SDK_VERSION = 32;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
};
enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DPRIMITIVETYPE : uint32_t { D3DPT_TRIANGLESTRIP = 5 };
enum D3DSAMPLERSTATETYPE : uint32_t { D3DSAMP_MAGFILTER = 5, D3DSAMP_MINFILTER = 6 };
enum D3DTEXTUREFILTERTYPE : uint32_t { D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;

struct D3DDISPLAYMODE {
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Width;
    uint32_t Height;
};

// A counted device object.
class IDirect3DResource9 {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IDirect3DResource9() = default;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    // A memory context over the surface's pixels (one at a time).
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
};

class IDirect3DTexture9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DDevice9 : public IDirect3DResource9 {
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, void* shared) = 0;
    virtual HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, void* shared) = 0;
    virtual HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t colour, float z,
                          uint32_t stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, IDirect3DTexture9* texture) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                    uint32_t stride) = 0;
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t start, uint32_t count) = 0;
    // Shows the whole back buffer (source/destination rectangles and override window must be
    // null in this stand-in).
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirty) = 0;
};

class IDirect3D9 : public IDirect3DResource9 {
public:
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t index, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, HWND focusWindow, uint32_t behaviour,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) = 0;
};

// Whether the device family can be used: 0 yes, 2 unavailable (KEST_NO_D3D=1 or switched
// off), 1 its entry point is missing (tests only).
int32_t Direct3DLoadStatus();
void SetDirect3DAvailable(bool available);
// The Direct3D object (one reference), or null when the family is unavailable.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);

}  // namespace kp
