// KD3D9: the display's optional accelerated back end over the platform's device
// (platform/display_device.h). The frame is still composed in software and drawn through
// device contexts; KD3D9 only gives a place to draw it and a way to show it:
// - windowed: a dynamic texture of the frame size (a power-of-two size when the device
//   refuses the exact one) receives the frame through its surface's device context; each
//   Present draws it as one screen-space quad, linear filtered, into a destination rectangle
//   of the back buffer cleared to black;
// - full screen (exclusive): the frame is drawn through the back buffer's device context
//   and presented as it is.
// Progress and failures go to "log_device.txt"; reset and present errors to "log_system.txt".
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "platform/display_device.h"
#include "platform/types.h"

// Holds one reference to a device object of the platform.
template <class T>
class KestDeviceRef {
public:
    KestDeviceRef() = default;
    KestDeviceRef(const KestDeviceRef&) = delete;
    KestDeviceRef& operator=(const KestDeviceRef&) = delete;
    ~KestDeviceRef() { release(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Lets go of the object.
    void release() {
        if (p_) {
            T* p = p_;
            p_ = nullptr;
            p->Release();
        }
    }
    // Takes a pointer that already carries its reference.
    void attach(T* p) {
        release();
        p_ = p;
    }
    // Releases, then hands out the empty slot for a creation call.
    T** receive() {
        release();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

class KD3D9 : public KestObject {
public:
    struct Mode {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;                   // 15, 16 or 32
        std::vector<int32_t> refreshRates;  // Hz, in the adapter's order
    };

    KD3D9();
    ~KD3D9() override;

    // Makes the Direct3D object and lists the adapter's modes. False when the device family
    // cannot be used.
    virtual bool Init(HWND window);
    // Releases the device, then the Direct3D object.
    virtual void ReleaseDevice();
    // Fills `out` with a copy of the mode list and returns it.
    virtual std::vector<Mode>& GetModes(std::vector<Mode>& out);
    virtual bool SetFullScreen(int32_t width, int32_t height, int32_t bits, int32_t refreshRate);
    virtual bool SetWindowed(int32_t width, int32_t height);
    // Windowed again at the stored size (the back buffer follows the client area).
    virtual void ReapplyWindowed();
    // Shows the frame; false when it was not shown.
    virtual bool Present(const RECT* destination);
    // True when the device can be drawn to (resetting it when it asks for that).
    virtual bool RestoreDevice();
    virtual kp::IDirect3D9* GetDirect3D();
    virtual kp::IDirect3DDevice9* GetDevice();
    // The device context to draw the frame into (the texture's surface, or the back buffer in
    // full screen), or null. Give it back with ReleaseDC before Present.
    virtual HDC GetDC();
    virtual void ReleaseDC();
    // Called just before every CreateDevice and Reset; nothing here.
    virtual void OnPresentParameters(kp::D3DPRESENT_PARAMETERS* params);

    // True once after anything that lost the frame's pixels on the device side (the texture or
    // the back buffer made again, a frame that could not be drawn or shown): the display then
    // repaints the whole frame.
    bool TakeRepaintAll();
    int32_t GetPresentationState() const { return state_; }
    // The texture's size (0 x 0 without one).
    void GetTextureSize(int32_t* width, int32_t* height);

private:
    void EnumerateModes();
    // TestCooperativeLevel and, when the device asks for it, a reset with the stored
    // parameters. The texture is released before the reset and made again after it.
    bool CheckDevice();
    bool CreateFrameTexture();
    // Hands the parameters to OnPresentParameters, then creates the device (none yet) or resets
    // it; a failure is logged with the matching format (UTF-8, one %08X for the result).
    bool ApplyPresentParameters(kp::D3DPRESENT_PARAMETERS& pp, const char* createFailed, const char* resetFailed);

    int32_t state_ = 0;  // 0 none, 1 windowed, 2 full screen
    bool has15_ = false;
    bool has16_ = false;
    bool has32_ = false;
    kp::D3DPRESENT_PARAMETERS params_{};  // of the last successful windowed or full-screen set-up
    HWND window_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    KestDeviceRef<kp::IDirect3D9> d3d_;
    KestDeviceRef<kp::IDirect3DDevice9> device_;
    KestDeviceRef<kp::IDirect3DTexture9> texture_;
    KestDeviceRef<kp::IDirect3DSurface9> dcSurface_;
    HDC dc_ = nullptr;
    std::vector<Mode> modes_;
    bool repaintAll_ = false;
};
