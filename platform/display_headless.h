// Test control of the device stand-in (platform/display_device.h): scripted failures and
// results, injected adapter modes, and a record of what the device was asked. The controls
// work with either backend; tests use them headless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/display_device.h"

namespace kp::headless {

// Back to defaults: available, no queued results, platform modes, no texture limits, an
// empty record.
void ResetDevice();
// Direct3DLoadStatus: 0 usable, 1 entry point missing, 2 library missing.
void SetDirect3DLoadStatus(int32_t status);
// Direct3DCreate9 returns null.
void FailDirect3DCreate(bool fail);
// Results for the next CreateDevice / Reset calls, in order (a failing call changes nothing).
void QueueCreateDeviceResult(HRESULT result);
void QueueResetResult(HRESULT result);
// Results for the next TestCooperativeLevel calls, in order. DEVICELOST marks the device lost
// (Present and Reset then fail with DEVICELOST) and owes a reset; once the queue is empty the
// device answers DEVICENOTRESET while a reset is owed, else D3D_OK.
void QueueCooperativeLevel(HRESULT result);
// Results for the next Present calls (a failing present shows nothing).
void QueuePresentResult(HRESULT result);
// Textures: only power-of-two sizes / no side larger than maxSide (0: no limit).
void SetPow2TexturesOnly(bool on);
void SetMaxTextureSize(uint32_t maxSide);
// Adapter modes in the order the adapter lists them (any formats); an empty list returns to
// the platform's modes.
void SetAdapterModes(const std::vector<D3DDISPLAYMODE>& modes);

// The record: one line per call that changes or shows something, e.g.
//   "CreateDevice windowed 800x600 fmt=0"   "Reset fullscreen 800x600 fmt=23 hz=0"
//   "CreateTexture 1024x1024 -> 0"           "Clear ff000000"   "DrawPrimitive 2"
//   "Present -> 0"                           "TestCooperativeLevel -> 88760868"
const std::vector<std::string>& DeviceCalls();
void ClearDeviceCalls();
// Number of Present calls that showed the back buffer.
uint32_t DevicePresentCount();
// The parameters of the last successful CreateDevice or Reset.
D3DPRESENT_PARAMETERS LastPresentParameters();
// The device's back buffer as last drawn (any backend), false without a device.
bool BackBufferPixels(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

}  // namespace kp::headless
