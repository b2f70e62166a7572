// Presenting frames: the engine hands the platform a 32-bit frame (pixels 0x??RRGGBB, the top
// byte ignored, top row first) and the platform shows it in the window's client area. The
// window keeps a copy of the frame as presented (the shadow); the SDL backend streams it to
// one texture scaled to the window (black margins keep the proportions); the headless backend
// keeps it for capture. Capture writes the shadow as a PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/types.h"

namespace kp {

// Presents `width` x `height` pixels, rows `pitchBytes` apart. dirty (frame coordinates)
// limits the copy to that rectangle (clipped); null copies all. A size different from the
// shadow's replaces the shadow (and then copies everything). False for a dead window or bad
// arguments.
bool PresentFrame(HWND hwnd, const uint32_t* pixels, int32_t width, int32_t height,
                  int32_t pitchBytes, const RECT* dirty);
// The frame as last presented (its size is 0 x 0 before the first present).
bool GetPresentedFrame(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// What the window shows, read back from the backend (SDL: the renderer's output at the
// window's size, the frame scaled into it; headless: the frame as presented).
bool ReadBackPresented(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// Writes the presented frame of hwnd (null: the foreground window, else the first window)
// as an RGB PNG (host path), encoded in memory and put in place by the atomic replace (a link
// at the name is replaced, a failed write keeps the old file). False when there is no frame
// or the file cannot be written.
bool CaptureFrame(HWND hwnd, const std::string& hostPath);
// Why the last CaptureFrame failed, in words that can follow the file's name: "no frame has been
// shown", else the atomic replace's cause (LastReplaceFailure: "a folder has its name", "writing
// it failed (No space left on device)"); empty after one that wrote its file.
const std::string& LastCaptureFailure();
// PNG writer shared with tests and tools: RGB, 8 bits, from 0x??RRGGBB pixels.
bool WritePng(const std::string& hostPath, const uint32_t* pixels, int32_t width, int32_t height);
// PNG reader (RGB or RGBA files of 8 bits per channel): pixels as 0xFFRRGGBB.
bool ReadPng(const std::string& hostPath, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

// Display modes. The stand-in never changes the monitor's mode: a full-screen mode only
// makes GetSystemMetrics report its size, so a popup window placed over (0, 0, w, h) covers
// the "screen" and the SDL backend shows it as desktop full screen, scaled.
struct DEVMODE {
    uint32_t bitsPerPel = 0;
    uint32_t pelsWidth = 0;
    uint32_t pelsHeight = 0;
    uint32_t fields = 0;
};
constexpr uint32_t DM_BITSPERPEL = 0x40000;
constexpr uint32_t DM_PELSWIDTH = 0x80000;
constexpr uint32_t DM_PELSHEIGHT = 0x100000;
constexpr uint32_t CDS_FULLSCREEN = 0x4;
constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0;
constexpr int32_t DISP_CHANGE_BADMODE = -2;
// Lists modes: 0 the desktop (32 bits), then 800x600 and 640x480 at 32 and 16 bits, and
// 1024x768 at 32 bits, when not larger than the desktop. False past the end.
BOOL EnumDisplaySettings(uint32_t index, DEVMODE* mode);
// null: back to the desktop mode. Otherwise the mode must be listed (else BADMODE).
int32_t ChangeDisplaySettings(const DEVMODE* mode, uint32_t flags);

}  // namespace kp
