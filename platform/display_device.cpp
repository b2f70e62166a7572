// The device stand-in: Direct3D object, device, textures, surfaces and vertex buffers in
// plain memory (see platform/display_device.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "platform/display_device.h"
#include "platform/display_internal.h"
#include "platform/internal.h"
#include "platform/present.h"

namespace kp {
using namespace detail;

namespace {

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(hr));
    return text;
}

// Pixels in a section, shared by the object that made them and the surfaces lent out.
struct Plane {
    HBITMAP section = nullptr;
    uint32_t* bits = nullptr;
    int32_t width = 0, height = 0;
    ~Plane() {
        if (section) DeleteObject(section);
    }
    static std::shared_ptr<Plane> Make(int32_t width, int32_t height, uint32_t fill) {
        if (width < 1 || height < 1) return nullptr;
        uint32_t* bits = nullptr;
        HBITMAP section = MakeSection(width, height, fill, &bits);
        if (!section) return nullptr;
        auto p = std::make_shared<Plane>();
        p->section = section;
        p->bits = bits;
        p->width = width;
        p->height = height;
        return p;
    }
    PixelPlane View() const { return PixelPlane{bits, width, height, width}; }
};

// A plane as a surface or texture level describes it.
struct Level {
    std::shared_ptr<Plane> plane;
    D3DFORMAT format;
    uint32_t usage;
    D3DPOOL pool;
    D3DSURFACE_DESC Desc() const {
        return D3DSURFACE_DESC{format, usage, pool, static_cast<uint32_t>(plane->width),
                               static_cast<uint32_t>(plane->height)};
    }
};

template <class I>
class Counted : public I {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    uint32_t refs_ = 1;
};

class Surface final : public Counted<IDirect3DSurface9> {
public:
    explicit Surface(Level level) : level_(std::move(level)) {}
    ~Surface() override { ReleaseDC(dc_); }
    HRESULT GetDC(HDC* dc) override {
        if (!dc) return D3DERR_INVALIDCALL;
        *dc = nullptr;
        if (dc_) return D3DERR_INVALIDCALL;  // one context at a time
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return E_FAIL;
        SelectObject(dc_, level_.plane->section);
        *dc = dc_;
        return D3D_OK;
    }
    HRESULT ReleaseDC(HDC dc) override {
        if (!dc_ || dc != dc_) return D3DERR_INVALIDCALL;
        SelectObject(dc_, nullptr);
        DeleteDC(dc_);
        dc_ = nullptr;
        return D3D_OK;
    }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = level_.Desc();
        return D3D_OK;
    }

private:
    Level level_;
    HDC dc_ = nullptr;
};

class Texture final : public Counted<IDirect3DTexture9> {
public:
    explicit Texture(Level level) : level_(std::move(level)) {}
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override {
        if (!surface) return D3DERR_INVALIDCALL;
        *surface = level == 0 ? new Surface(level_) : nullptr;
        return level == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override {
        if (level != 0 || !desc) return D3DERR_INVALIDCALL;
        *desc = level_.Desc();
        return D3D_OK;
    }
    const Plane& GetPlane() const { return *level_.plane; }

private:
    Level level_;
};

class VertexBuffer final : public Counted<IDirect3DVertexBuffer9> {
public:
    explicit VertexBuffer(uint32_t length) : data_(length) {}
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        if (!data || offset > data_.size() || (size != 0 && size > data_.size() - offset)) return D3DERR_INVALIDCALL;
        *data = data_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

class Device;
Device* liveDevice = nullptr;  // the device whose back buffer the test record reads

bool IsPow2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

class Device final : public Counted<IDirect3DDevice9> {
public:
    explicit Device(HWND focus) : focus_(focus) { liveDevice = this; }
    ~Device() override {
        if (liveDevice == this) liveDevice = nullptr;
        if (ownsScreenMode_) SetScreenMode(0, 0);
        if (texture_) texture_->Release();
        if (stream_) stream_->Release();
        if (HWND w = Window()) HoldClientPresent(w, false);
    }

    // Applies parameters (CreateDevice and Reset).
    HRESULT Apply(D3DPRESENT_PARAMETERS* params) {
        if (!params || params->BackBufferCount > 1) return D3DERR_INVALIDCALL;
        if (params->hDeviceWindow) window_ = params->hDeviceWindow;
        HWND w = Window();
        int32_t width = static_cast<int32_t>(params->BackBufferWidth);
        int32_t height = static_cast<int32_t>(params->BackBufferHeight);
        if (params->Windowed) {
            if (!Live(w)) return D3DERR_INVALIDCALL;
            const SIZE client = ClientSize(*Live(w));
            if (width == 0) width = std::max<int32_t>(client.cx, 1);
            if (height == 0) height = std::max<int32_t>(client.cy, 1);
        } else {
            // Exclusive: the adapter must list the size in the format (and the rate, when one is asked).
            bool listed = false;
            for (const D3DDISPLAYMODE& m : AdapterModes()) {
                if (m.Width == params->BackBufferWidth && m.Height == params->BackBufferHeight &&
                    m.Format == params->BackBufferFormat &&
                    (params->FullScreen_RefreshRateInHz == 0 || params->FullScreen_RefreshRateInHz == m.RefreshRate)) {
                    listed = true;
                }
            }
            if (!listed || width < 1 || height < 1) return D3DERR_INVALIDCALL;
        }
        if (width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
        std::shared_ptr<Plane> back = Plane::Make(width, height, 0xFF000000u);
        if (!back) return D3DERR_OUTOFVIDEOMEMORY;
        back_ = back;
        format_ = params->BackBufferFormat;
        windowed_ = params->Windowed != 0;
        if (!windowed_) {
            SetScreenMode(width, height);
        } else if (ownsScreenMode_) {
            SetScreenMode(0, 0);
        }
        Script().lastParams = *params;
        return D3D_OK;
    }

    HRESULT TestCooperativeLevel() override {
        DeviceScript& s = Script();
        HRESULT hr = D3D_OK;
        if (!s.cooperativeResults.empty()) {
            hr = s.cooperativeResults.front();
            s.cooperativeResults.pop_front();
        } else if (resetOwed_) {
            hr = D3DERR_DEVICENOTRESET;
        }
        lost_ = hr == D3DERR_DEVICELOST;
        if (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET) resetOwed_ = true;
        if (hr != D3D_OK) {
            if (HWND w = Window()) HoldClientPresent(w, true);
        }
        Record("TestCooperativeLevel -> " + Hex(hr));
        return hr;
    }

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        DeviceScript& s = Script();
        HRESULT hr = D3D_OK;
        if (!s.resetResults.empty()) {
            hr = s.resetResults.front();
            s.resetResults.pop_front();
        } else if (lost_) {
            hr = D3DERR_DEVICELOST;
        }
        if (hr == D3D_OK) hr = Apply(params);
        if (hr == D3D_OK) resetOwed_ = false;
        Record(std::string("Reset ") + Describe(params) + " -> " + Hex(hr));
        return hr;
    }

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, void*) override {
        HRESULT hr = D3D_OK;
        const DeviceScript& s = Script();
        if (!texture || levels != 1 || width == 0 || height == 0 || width > 8192 || height > 8192) {
            hr = D3DERR_INVALIDCALL;
        } else if ((s.pow2Only && (!IsPow2(width) || !IsPow2(height))) ||
                   (s.maxTextureSide && (width > s.maxTextureSide || height > s.maxTextureSide))) {
            hr = D3DERR_INVALIDCALL;
        }
        std::shared_ptr<Plane> plane;
        if (hr == D3D_OK) {
            plane = Plane::Make(static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
            if (!plane) hr = D3DERR_OUTOFVIDEOMEMORY;
        }
        if (texture) *texture = hr == D3D_OK ? new Texture(Level{plane, format, usage, pool}) : nullptr;
        Record("CreateTexture " + std::to_string(width) + "x" + std::to_string(height) + " -> " + Hex(hr));
        return hr;
    }

    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) override {
        if (!surface) return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (swapChain != 0 || index != 0 || !back_) return D3DERR_INVALIDCALL;
        *surface = new Surface(Level{back_, format_, 0, D3DPOOL_DEFAULT});
        return D3D_OK;
    }

    HRESULT CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, D3DPOOL, IDirect3DVertexBuffer9** buffer,
                               void*) override {
        if (!buffer || length == 0 || length > (1u << 20)) return D3DERR_INVALIDCALL;
        *buffer = new VertexBuffer(length);
        return D3D_OK;
    }

    HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t colour, float, uint32_t) override {
        if (!back_ || count != 0 || rects || !(flags & D3DCLEAR_TARGET)) return D3DERR_INVALIDCALL;
        std::fill_n(back_->bits, static_cast<size_t>(back_->width) * static_cast<size_t>(back_->height), colour);
        Record("Clear " + Hex(static_cast<HRESULT>(colour)));
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        if (inScene_) return D3DERR_INVALIDCALL;
        inScene_ = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        if (!inScene_) return D3DERR_INVALIDCALL;
        inScene_ = false;
        return D3D_OK;
    }
    HRESULT SetSamplerState(uint32_t, D3DSAMPLERSTATETYPE, uint32_t) override { return D3D_OK; }
    HRESULT SetTexture(uint32_t stage, IDirect3DTexture9* texture) override {
        if (stage != 0) return D3DERR_INVALIDCALL;
        if (texture) texture->AddRef();
        if (texture_) texture_->Release();
        texture_ = static_cast<Texture*>(texture);
        return D3D_OK;
    }
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride) override {
        if (stream != 0) return D3DERR_INVALIDCALL;
        if (buffer) buffer->AddRef();
        if (stream_) stream_->Release();
        stream_ = static_cast<VertexBuffer*>(buffer);
        offset_ = offset;
        stride_ = stride;
        return D3D_OK;
    }
    HRESULT SetFVF(uint32_t fvf) override {
        fvf_ = fvf;
        return D3D_OK;
    }

    // Draws the axis-aligned screen-space quad given by the strip's first and last vertex.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t start, uint32_t count) override {
        if (!inScene_ || type != D3DPT_TRIANGLESTRIP || count != 2 || !stream_ || !texture_ || !back_ ||
            fvf_ != (D3DFVF_XYZRHW | D3DFVF_TEX1) || stride_ != 24) {
            return D3DERR_INVALIDCALL;
        }
        const std::vector<uint8_t>& data = stream_->Data();
        const size_t first = offset_ + static_cast<size_t>(start) * stride_;
        if (first + 4 * static_cast<size_t>(stride_) > data.size()) return D3DERR_INVALIDCALL;
        float v[4][6];
        for (int i = 0; i < 4; ++i) std::memcpy(v[i], data.data() + first + static_cast<size_t>(i) * stride_, 24);
        const Plane& tex = texture_->GetPlane();
        // Corners were moved by -0.5 so that texel centres meet pixel centres.
        const int32_t x0 = static_cast<int32_t>(std::lround(v[0][0] + 0.5f)), y0 = static_cast<int32_t>(std::lround(v[0][1] + 0.5f));
        const int32_t x1 = static_cast<int32_t>(std::lround(v[3][0] + 0.5f)), y1 = static_cast<int32_t>(std::lround(v[3][1] + 0.5f));
        const int32_t a0 = static_cast<int32_t>(std::lround(v[0][4] * static_cast<float>(tex.width)));
        const int32_t b0 = static_cast<int32_t>(std::lround(v[0][5] * static_cast<float>(tex.height)));
        const int32_t a1 = static_cast<int32_t>(std::lround(v[3][4] * static_cast<float>(tex.width)));
        const int32_t b1 = static_cast<int32_t>(std::lround(v[3][5] * static_cast<float>(tex.height)));
        DrawLinear(back_->View(), x0, y0, x1, y1, tex.View(), a0, b0, a1, b1);
        Record("DrawPrimitive " + std::to_string(count) + " (" + std::to_string(x0) + "," + std::to_string(y0) + "," +
               std::to_string(x1) + "," + std::to_string(y1) + ") texels " + std::to_string(a1 - a0) + "x" +
               std::to_string(b1 - b0));
        return D3D_OK;
    }

    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirty) override {
        DeviceScript& s = Script();
        HRESULT hr = D3D_OK;
        if (source || dest || overrideWindow || dirty) {
            hr = D3DERR_INVALIDCALL;
        } else if (!s.presentResults.empty()) {
            hr = s.presentResults.front();
            s.presentResults.pop_front();
        } else if (lost_ || resetOwed_) {
            hr = D3DERR_DEVICELOST;
        }
        HWND w = Window();
        if (hr == D3D_OK && back_ && w) {
            HoldClientPresent(w, false);
            PresentToClient(w, back_->bits, back_->width, back_->height, back_->width);
            ++s.presents;
        }
        Record("Present -> " + Hex(hr));
        return hr;
    }

    bool BackBuffer(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) const {
        if (!back_) return false;
        pixels.assign(back_->bits, back_->bits + static_cast<size_t>(back_->width) * static_cast<size_t>(back_->height));
        width = back_->width;
        height = back_->height;
        return true;
    }

    static std::string Describe(const D3DPRESENT_PARAMETERS* p) {
        if (!p) return "null";
        return std::string(p->Windowed ? "windowed " : "fullscreen ") + std::to_string(p->BackBufferWidth) + "x" +
               std::to_string(p->BackBufferHeight) + " fmt=" + std::to_string(static_cast<uint32_t>(p->BackBufferFormat)) +
               " hz=" + std::to_string(p->FullScreen_RefreshRateInHz);
    }

private:
    HWND Window() const { return window_ ? window_ : focus_; }

    // Exclusive full screen makes the platform's screen the back buffer's size.
    void SetScreenMode(int32_t width, int32_t height) {
        ownsScreenMode_ = width > 0;
        SetFullScreenMode(SIZE{width, height});
    }

    HWND focus_ = nullptr;
    HWND window_ = nullptr;
    std::shared_ptr<Plane> back_;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    bool windowed_ = true;
    bool ownsScreenMode_ = false;
    bool lost_ = false;
    bool resetOwed_ = false;
    bool inScene_ = false;
    Texture* texture_ = nullptr;
    VertexBuffer* stream_ = nullptr;
    uint32_t offset_ = 0, stride_ = 0, fvf_ = 0;
};

class Direct3D final : public Counted<IDirect3D9> {
public:
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) override {
        if (adapter != D3DADAPTER_DEFAULT) return 0;
        uint32_t n = 0;
        for (const D3DDISPLAYMODE& m : AdapterModes()) n += m.Format == format ? 1 : 0;
        return n;
    }
    HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t index, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
        for (const D3DDISPLAYMODE& m : AdapterModes()) {
            if (m.Format != format) continue;
            if (index-- == 0) {
                *mode = m;
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE, HWND focusWindow, uint32_t, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        DeviceScript& s = Script();
        HRESULT hr = adapter == D3DADAPTER_DEFAULT ? D3D_OK : D3DERR_INVALIDCALL;
        if (hr == D3D_OK && !s.createResults.empty()) {
            hr = s.createResults.front();
            s.createResults.pop_front();
        }
        Device* made = nullptr;
        if (hr == D3D_OK) {
            made = new Device(focusWindow);
            hr = made->Apply(params);
            if (hr != D3D_OK) {
                made->Release();
                made = nullptr;
            }
        }
        Record("CreateDevice " + Device::Describe(params) + " -> " + Hex(hr));
        *device = made;
        return hr;
    }
};

}  // namespace

namespace detail {

std::vector<D3DDISPLAYMODE> AdapterModes() {
    if (!Script().modes.empty()) return Script().modes;
    std::vector<D3DDISPLAYMODE> modes;
    const uint32_t hz = DesktopRefreshRate();
    DEVMODE dm;
    for (uint32_t i = 0; EnumDisplaySettings(i, &dm); ++i) {
        const D3DFORMAT f = dm.bitsPerPel == 32 ? D3DFMT_X8R8G8B8 : dm.bitsPerPel == 16 ? D3DFMT_R5G6B5
                          : dm.bitsPerPel == 15 ? D3DFMT_X1R5G5B5 : D3DFMT_UNKNOWN;
        if (f != D3DFMT_UNKNOWN) modes.push_back(D3DDISPLAYMODE{dm.pelsWidth, dm.pelsHeight, hz, f});
    }
    return modes;
}

bool DeviceBackBuffer(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    return liveDevice && liveDevice->BackBuffer(pixels, width, height);
}

}  // namespace detail

int32_t Direct3DLoadStatus() {
    const DeviceScript& s = Script();
    if (s.loadStatus >= 0) return s.loadStatus;
    const char* off = std::getenv("KEST_NO_D3D");
    return off && std::strcmp(off, "1") == 0 ? 2 : 0;
}

void SetDirect3DAvailable(bool available) { Script().loadStatus = available ? 0 : 2; }

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion) {
    if (Direct3DLoadStatus() != 0 || sdkVersion != D3D_SDK_VERSION || Script().failCreate) return nullptr;
    GetBackend();
    return new Direct3D;
}

}  // namespace kp
