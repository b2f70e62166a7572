// Shared between the display families (window contexts and the device stand-in).
// Included only by platform/ sources.
#pragma once
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/types.h"

namespace kp::detail {

// Puts a whole picture into hwnd's client surface (stretched to the client size when the
// sizes differ) and shows it, unless presenting is held.
void PresentToClient(HWND hwnd, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchPixels);
// While held, window contexts still draw into the client surface but nothing is shown;
// releasing the hold shows what was drawn meanwhile.
void HoldClientPresent(HWND hwnd, bool hold);

// A picture as the copy loops see it.
struct PixelPlane {
    uint32_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // in pixels
};
bool PlaneOf(HDC dc, PixelPlane& plane);
// A top-down 32-bit section of width x height pixels, each set to `fill`; null on failure.
HBITMAP MakeSection(int32_t width, int32_t height, uint32_t fill, uint32_t** bits);
// Nearest-pixel stretch of a source rectangle onto a destination rectangle, both clipped to
// their planes (the mapping is that of the unclipped rectangles). False on bad sizes.
bool StretchPlane(const PixelPlane& dst, RECT d, const PixelPlane& src, RECT s);

}  // namespace kp::detail

#include <deque>
#include <string>
#include <vector>
#include "platform/display_device.h"

namespace kp::detail {

// The scripted side of the device stand-in (platform/display_headless.h) and its record.
struct DeviceScript {
    int32_t loadStatus = -1;  // -1: from the environment (KEST_NO_D3D)
    bool failCreate = false;
    std::deque<HRESULT> createResults, resetResults, cooperativeResults, presentResults;
    bool pow2Only = false;
    uint32_t maxTextureSide = 0;
    std::vector<D3DDISPLAYMODE> modes;  // injected; empty: the platform's modes
    std::vector<std::string> calls;
    uint32_t presents = 0;
    D3DPRESENT_PARAMETERS lastParams{};
};
DeviceScript& Script();
void Record(const std::string& line);
// The adapter's modes (injected, else the platform's display modes).
std::vector<D3DDISPLAYMODE> AdapterModes();
// The refresh rate reported for the platform's modes (SDL: the desktop's; headless: 60).
uint32_t DesktopRefreshRate();
// The back buffer of the live device (for the test record).
bool DeviceBackBuffer(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

// Linear-filtered drawing of a texture rectangle onto a destination rectangle. Destination
// pixels x0 <= x < x1 (clipped to dst) sample the texel span [a0, a1) of src horizontally (and
// likewise vertically); samples are clamped to that span.
void DrawLinear(const PixelPlane& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const PixelPlane& src,
                int32_t a0, int32_t b0, int32_t a1, int32_t b1);

}  // namespace kp::detail
