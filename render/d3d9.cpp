// KD3D9: set-up, mode list, windowed and full-screen presentation, device loss.
#include "render/d3d9.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/report.h"
#include "platform/text.h"

using namespace kp;

namespace {

// One vertex of the present quad: screen position, reciprocal w, one texture coordinate pair.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};
// The size is also the stream stride, so padding or an extra field would shift every vertex after
// the first.
static_assert(sizeof(QuadVertex) == 24);
// XYZRHW marks positions as already in screen space, so no transform applies. The flags must match
// the field order of QuadVertex: four position floats, then u and v.
constexpr uint32_t kQuadFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// 1 stays 1; otherwise the smallest power of two not below v.
uint32_t RoundUpPow2(uint32_t v) {
    // The loop stops at 0x80000000 because one more shift would wrap p to 0 and never end. 640
    // becomes 1024 and 480 becomes 512.
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

}  // namespace

KD3D9::KD3D9() = default;

KD3D9::~KD3D9() {
    ReleaseDC();
    ReleaseDevice();
    modes_.clear();
    texture_.release();
}

// Prepares the Direct3D object and the mode list only; the device itself is created by the first
// SetWindowed or SetFullScreen. Whatever an earlier Init left is released first.
bool KD3D9::Init(HWND window) {
    window_ = window;
    ReleaseDevice();
    state_ = 0;
    // The renderer is linked in; the platform says whether it may be used.
    const int32_t status = Direct3DLoadStatus();
    if (status == 2) {
        KestDeviceLog().Print(Lit("・Direct3D9の初期化...失敗(2)"));
        return false;
    }
    if (status != 0) {
        KestDeviceLog().Print(Lit("・Direct3D9の初期化...失敗(1)"));
        return false;
    }
    // Direct3DCreate9 returns null on failure; the mode list then comes out empty and the function
    // returns false at the end.
    d3d_.attach(Direct3DCreate9(D3D_SDK_VERSION));
    KestDeviceLog().Print(Lit("・Direct3D9の初期化...完了"));
    KestDeviceLog().Print(Lit("・Direct3D9の画面列挙"));
    EnumerateModes();
    int32_t number = 1;
    for (const Mode& m : modes_) {
        std::string line = KestFormatMessage("  [%3d]%4d*%4d  %2dbpp  ", number++, m.width, m.height, m.bits);
        for (int32_t hz : m.refreshRates) line += KestFormatMessage("%3dhz ", hz);
        KestDeviceLog().Print(line);
    }
    return static_cast<bool>(d3d_);
}

// Gathers the adapter's modes so that each size and depth appears once with all its refresh rates:
// 1024x768 at 32 bits with 60 and 75 Hz is one Mode holding two rates.
void KD3D9::EnumerateModes() {
    // Cleared before the null check, so without a Direct3D object no old mode or depth flag
    // remains.
    has15_ = has16_ = has32_ = false;
    modes_.clear();
    if (!d3d_) return;
    struct Format {
        D3DFORMAT format;
        int32_t bits;
        bool* flag;
    };
    // X1R5G5B5 is listed as 15 bits, though a pixel takes 16, to keep it apart from R5G6B5. The
    // flags decide which formats SetFullScreen may choose.
    const Format formats[] = {{D3DFMT_X1R5G5B5, 15, &has15_}, {D3DFMT_R5G6B5, 16, &has16_}, {D3DFMT_X8R8G8B8, 32, &has32_}};
    for (const Format& f : formats) {
        const uint32_t n = d3d_->GetAdapterModeCount(D3DADAPTER_DEFAULT, f.format);
        if (n > 0) *f.flag = true;
        for (uint32_t i = 0; i < n; ++i) {
            D3DDISPLAYMODE dm{};
            if (FAILED(d3d_->EnumAdapterModes(D3DADAPTER_DEFAULT, f.format, i, &dm))) continue;
            const int32_t w = static_cast<int32_t>(dm.Width), h = static_cast<int32_t>(dm.Height);
            auto same = std::find_if(modes_.begin(), modes_.end(),
                                     [&](const Mode& m) { return m.width == w && m.height == h && m.bits == f.bits; });
            if (same != modes_.end()) {
                same->refreshRates.push_back(static_cast<int32_t>(dm.RefreshRate));
            } else {
                modes_.push_back(Mode{w, h, f.bits, {static_cast<int32_t>(dm.RefreshRate)}});
            }
        }
    }
    // Depth comes first, then area: 1024x768 (786432) precedes 1280x720 (921600). The product is
    // taken in 64 bits so that it cannot overflow, and modes of equal area keep their enumeration
    // order.
    std::stable_sort(modes_.begin(), modes_.end(), [](const Mode& a, const Mode& b) {
        if (a.bits != b.bits) return a.bits < b.bits;
        return static_cast<int64_t>(a.width) * a.height < static_cast<int64_t>(b.width) * b.height;
    });
}

// Goes from dependent to owner: the DC's surface, the texture, the device, then the Direct3D
// object.
void KD3D9::ReleaseDevice() {
    ReleaseDC();
    texture_.release();
    device_.release();
    d3d_.release();
}

// Fills the caller's vector with a copy, so changes to it do not reach modes_.
std::vector<KD3D9::Mode>& KD3D9::GetModes(std::vector<Mode>& out) {
    out = modes_;
    return out;
}

// Creates the texture the frame is drawn into in windowed mode; needs a device and an empty
// texture_. The exact size is tried first, then powers of two for adapters that refuse others, so
// the texture may be larger than the frame: 640x480 becomes 1024x512. Present allows for this in
// its texture coordinates.
bool KD3D9::CreateFrameTexture() {
    // A default-pool texture can be locked only if it is dynamic, and GetDC needs such access to
    // its surface.
    HRESULT hr = device_->CreateTexture(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 1,
                                        D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, texture_.receive(), nullptr);
    if (FAILED(hr)) {
        KestDeviceLog().Printf(Lit("×バックバッファ作成失敗(0)[%d,%d](%08X)"), width_, height_, static_cast<uint32_t>(hr));
        // Without the lower bound a negative size would turn into a huge unsigned one.
        const uint32_t w = RoundUpPow2(static_cast<uint32_t>(std::max(width_, 1)));
        const uint32_t h = RoundUpPow2(static_cast<uint32_t>(std::max(height_, 1)));
        hr = device_->CreateTexture(w, h, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, texture_.receive(),
                                    nullptr);
        if (FAILED(hr)) {
            KestDeviceLog().Printf(Lit("×バックバッファ作成失敗(1)[%d,%d](%08X)"), static_cast<int32_t>(w),
                                   static_cast<int32_t>(h), static_cast<uint32_t>(hr));
            return false;
        }
    }
    repaintAll_ = true;  // a new texture holds nothing of the frame
    return true;
}

// Resets the device if there is one, otherwise creates it. Callers release the DC and the texture
// first, since Reset fails while default-pool resources exist. As pp is a reference, values
// changed by the hook or filled in by Direct3D reach the caller, which stores them in params_.
bool KD3D9::ApplyPresentParameters(D3DPRESENT_PARAMETERS& pp, const char* createFailed, const char* resetFailed) {
    OnPresentParameters(&pp);
    const bool reset = static_cast<bool>(device_);
    const HRESULT hr = reset ? device_->Reset(&pp)
                             : d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device_.receive());
    if (SUCCEEDED(hr)) return true;
    KestDeviceLog().Printf(Lit(reset ? resetFailed : createFailed), static_cast<uint32_t>(hr));
    return false;
}

// width and height are the size of the frame, not of the window: the frame goes into a texture,
// and Present draws that onto a back buffer of the window's client size.
bool KD3D9::SetWindowed(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    ReleaseDC();
    texture_.release();
    if (!d3d_) return false;
    KestDeviceLog().Print(Lit("・Windowモードへ変更"));
    // All zero: the back buffer takes the window's client size, format unknown, one back
    // buffer (a count of 0 means one), default interval.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (!ApplyPresentParameters(pp, "×デバイス作成失敗(0)(%08X)", "×デバイス再構成失敗(1)(%08X)")) return false;
    // Stored only once the device has accepted them, because CheckDevice resets with these values
    // after a loss.
    params_ = pp;
    repaintAll_ = true;
    if (!CreateFrameTexture()) return false;
    // Logs the size actually obtained, which exceeds the frame's after the power-of-two fallback.
    int32_t tw = 0, th = 0;
    GetTextureSize(&tw, &th);
    KestDeviceLog().Printf(Lit("○バックバッファ作成完了)[%d,%d]"), tw, th);
    KestDeviceLog().Print(Lit("・Windowモードへ変更完了"));
    state_ = 1;
    return true;
}

// Unlike SetWindowed this creates no frame texture: GetDC then hands out the back buffer itself,
// and Present shows it without drawing a quad.
bool KD3D9::SetFullScreen(int32_t width, int32_t height, int32_t bits, int32_t refreshRate) {
    width_ = width;
    height_ = height;
    ReleaseDC();
    texture_.release();
    KestDeviceLog().Printf(Lit("・フルスクリーンモードへ変更(%d,%d %dbpp %dHz)"), width, height, bits, refreshRate);
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // If the wanted depth is not offered, the function calls itself with one whose flag is set, so
    // it nests only once. 15 falls back to 16, then 32; 16 to 15, then 32; 24 and 32 share a
    // format and fall back to 15, then 16.
    switch (bits) {
    case 15:
        if (has15_) format = D3DFMT_X1R5G5B5;
        else if (has16_) return SetFullScreen(width, height, 16, refreshRate);
        else if (has32_) return SetFullScreen(width, height, 32, refreshRate);
        else return false;
        break;
    case 16:
        if (has16_) format = D3DFMT_R5G6B5;
        else if (has15_) return SetFullScreen(width, height, 15, refreshRate);
        else if (has32_) return SetFullScreen(width, height, 32, refreshRate);
        else return false;
        break;
    case 24:
    case 32:
        if (has32_) format = D3DFMT_X8R8G8B8;
        else if (has15_) return SetFullScreen(width, height, 15, refreshRate);
        else if (has16_) return SetFullScreen(width, height, 16, refreshRate);
        else return false;
        break;
    default:
        return false;
    }
    if (!d3d_) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = static_cast<uint32_t>(width);
    pp.BackBufferHeight = static_cast<uint32_t>(height);
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    // The copy effect keeps the back buffer's contents after a present, so a frame can be updated
    // in parts. It permits only one back buffer.
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = nullptr;
    pp.Windowed = 0;
    pp.EnableAutoDepthStencil = 0;
    // GetDC on the back buffer works only if it was created lockable.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Must be a rate the adapter lists for this mode, or 0 for the default.
    pp.FullScreen_RefreshRateInHz = static_cast<uint32_t>(refreshRate);
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (!ApplyPresentParameters(pp, "×デバイス作成失敗(%08X)", "×デバイス再構成失敗(%08X)")) return false;
    // A reset after a loss in full screen uses these parameters.
    params_ = pp;
    repaintAll_ = true;
    state_ = 2;
    KestDeviceLog().Print(Lit("・フルスクリーンモードへ変更完了"));
    return true;
}

// Sets the windowed mode again with the same frame size, so that the back buffer takes the
// window's present client size. Does nothing in full screen or before a mode is set.
void KD3D9::ReapplyWindowed() {
    if (state_ == 1) SetWindowed(width_, height_);
}

// Tells whether drawing may go on. A lost device cannot be reset yet, so the caller gets false and
// must try again later; once Direct3D reports that it can be reset, that is done here.
bool KD3D9::CheckDevice() {
    if (!device_) return false;
    HRESULT hr = device_->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) {
        repaintAll_ = true;
        return false;
    }
    if (hr != D3DERR_DEVICENOTRESET) return true;
    // Every default-pool resource goes before the reset; the texture comes back after it.
    const bool hadTexture = static_cast<bool>(texture_);
    ReleaseDC();
    texture_.release();
    // Reset may write to its parameters, so it gets a copy and params_ stays as accepted.
    D3DPRESENT_PARAMETERS pp = params_;
    hr = device_->Reset(&pp);
    repaintAll_ = true;
    if (FAILED(hr)) {
        KestSystemLog().Printf("DeviceResetError(%08X)", static_cast<uint32_t>(hr));
        return false;
    }
    if (hadTexture && !CreateFrameTexture()) return false;
    return true;
}

bool KD3D9::RestoreDevice() { return CheckDevice(); }

// Shows the frame: in windowed mode the texture is drawn as a quad over destination, or over the
// frame's own size if that is null, and then the back buffer is presented. False means nothing was
// shown; after a lost device or a failed vertex buffer a full repaint is also requested.
bool KD3D9::Present(const RECT* destination) {
    if (!device_) return false;
    if (!CheckDevice()) return false;
    if (texture_) {
        const float x0 = destination ? static_cast<float>(destination->left) : 0.0f;
        const float y0 = destination ? static_cast<float>(destination->top) : 0.0f;
        const float x1 = destination ? static_cast<float>(destination->right) : static_cast<float>(width_);
        const float y1 = destination ? static_cast<float>(destination->bottom) : static_cast<float>(height_);
        float umax = 1.0f, vmax = 1.0f;
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(texture_->GetLevelDesc(0, &desc)) && desc.Width > 0 && desc.Height > 0) {
            // Only the part of the texture that holds the frame is shown: a 640 wide frame in a
            // 1024 wide texture ends at u = 0.625.
            umax = static_cast<float>(width_) / static_cast<float>(desc.Width);
            vmax = static_cast<float>(height_) / static_cast<float>(desc.Height);
        }
        // Corners run top left, top right, bottom left, bottom right, as a two-triangle strip
        // needs. Direct3D 9 puts pixel centres on whole coordinates, so the shift by half a pixel
        // lines texels up with pixels; without it an unscaled frame would be blurred by the linear
        // filter.
        const QuadVertex quad[4] = {
            {x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
            {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, umax, 0.0f},
            {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, 0.0f, vmax},
            {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, umax, vmax},
        };
        // This default-pool buffer must not outlive the call, or a later Reset would fail.
        KestDeviceRef<IDirect3DVertexBuffer9> buffer;
        if (FAILED(device_->CreateVertexBuffer(sizeof quad, 0, kQuadFVF, D3DPOOL_DEFAULT, buffer.receive(), nullptr))) {
            repaintAll_ = true;
            return false;
        }
        void* data = nullptr;
        if (FAILED(buffer->Lock(0, sizeof quad, &data, 0))) {
            buffer.release();
            repaintAll_ = true;
            return false;
        }
        std::memcpy(data, quad, sizeof quad);
        buffer->Unlock();
        // Paints black whatever part of the back buffer the destination rect leaves uncovered.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device_->BeginScene();
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetTexture(0, texture_.get());
        device_->SetStreamSource(0, buffer.get(), 0, sizeof(QuadVertex));
        device_->SetFVF(kQuadFVF);
        device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device_->EndScene();
        // The device holds a reference to whatever is bound; unbinding lets the buffer and the
        // texture really go when released.
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetTexture(0, nullptr);
    }
    const HRESULT hr = device_->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST) {
        repaintAll_ = true;
        return false;
    }
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        KestSystemLog().Printf("PresentError(%08X)", static_cast<uint32_t>(hr));
        KestFatal().Printf(Lit("致命的エラーが発生しました。復旧できません。(%08X)"), static_cast<uint32_t>(hr));
    }
    return true;
}

IDirect3D9* KD3D9::GetDirect3D() { return d3d_.get(); }
IDirect3DDevice9* KD3D9::GetDevice() { return device_.get(); }

// Gives a GDI context on the surface that will be shown: the frame texture if there is one,
// otherwise the back buffer. Returns null if neither exists or a call fails. Pair it with
// ReleaseDC before presenting, as the surface stays locked while the context is out.
HDC KD3D9::GetDC() {
    dc_ = nullptr;
    dcSurface_.release();
    HRESULT hr = E_FAIL;
    if (texture_) {
        hr = texture_->GetSurfaceLevel(0, dcSurface_.receive());
    } else if (device_) {
        hr = device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, dcSurface_.receive());
    }
    if (SUCCEEDED(hr) && dcSurface_) {
        HDC dc = nullptr;
        if (SUCCEEDED(dcSurface_->GetDC(&dc))) dc_ = dc;
    }
    return dc_;
}

// May be called repeatedly: with no surface held it returns at once. The context goes back to the
// very surface it came from, before that surface is released.
void KD3D9::ReleaseDC() {
    if (!dcSurface_) return;
    if (dc_) dcSurface_->ReleaseDC(dc_);
    dc_ = nullptr;
    dcSurface_.release();
}

// Called before a mode change creates or resets the device. CheckDevice does not call it, since
// params_ already contains its changes.
void KD3D9::OnPresentParameters(D3DPRESENT_PARAMETERS*) {}

// Reads and clears the request, so the caller that gets true has to repaint the whole frame.
bool KD3D9::TakeRepaintAll() {
    const bool all = repaintAll_;
    repaintAll_ = false;
    return all;
}

// Either pointer may be null. Without a texture, as in full screen, both sizes are 0.
void KD3D9::GetTextureSize(int32_t* width, int32_t* height) {
    D3DSURFACE_DESC desc{};
    const bool ok = texture_ && SUCCEEDED(texture_->GetLevelDesc(0, &desc));
    if (width) *width = ok ? static_cast<int32_t>(desc.Width) : 0;
    if (height) *height = ok ? static_cast<int32_t>(desc.Height) : 0;
}
