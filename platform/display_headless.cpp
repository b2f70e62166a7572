// The device stand-in's script and record (test control), and its headless half.
#include "platform/display_headless.h"
#include "platform/display_internal.h"
#include "platform/internal.h"

namespace kp {

namespace detail {

// Built on the first call, so it is ready even for code that runs during static initialisation;
// the controls below and Record work on this same object.
DeviceScript& Script() {
    static DeviceScript script;
    return script;
}

void Record(const std::string& line) {
    auto& calls = Script().calls;
    // The record stops growing at 100000 lines: the earliest stay and later ones are dropped until
    // it is cleared.
    if (calls.size() < 100000) calls.push_back(line);
}

}  // namespace detail

namespace headless {
using namespace kp::detail;

// Assigning a fresh script resets every field at once: queues and record empty, the present count
// 0, loadStatus back to -1.
void ResetDevice() { Script() = DeviceScript{}; }
void SetDirect3DLoadStatus(int32_t status) { Script().loadStatus = status; }
void FailDirect3DCreate(bool fail) { Script().failCreate = fail; }
void QueueCreateDeviceResult(HRESULT result) { Script().createResults.push_back(result); }
void QueueResetResult(HRESULT result) { Script().resetResults.push_back(result); }
void QueueCooperativeLevel(HRESULT result) { Script().cooperativeResults.push_back(result); }
void QueuePresentResult(HRESULT result) { Script().presentResults.push_back(result); }
void SetPow2TexturesOnly(bool on) { Script().pow2Only = on; }
void SetMaxTextureSize(uint32_t maxSide) { Script().maxTextureSide = maxSide; }
void SetAdapterModes(const std::vector<D3DDISPLAYMODE>& modes) { Script().modes = modes; }
// This is the live record, so later calls show up in it; copy it to keep a snapshot.
const std::vector<std::string>& DeviceCalls() { return Script().calls; }
// Empties only the lines; DevicePresentCount keeps counting.
void ClearDeviceCalls() { Script().calls.clear(); }
uint32_t DevicePresentCount() { return Script().presents; }
D3DPRESENT_PARAMETERS LastPresentParameters() { return Script().lastParams; }
bool BackBufferPixels(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    return DeviceBackBuffer(pixels, width, height);
}

}  // namespace headless

namespace detail {

uint32_t SdlDesktopRefreshRate();

uint32_t DesktopRefreshRate() {
    if (GetBackend().Headless()) return 60;
    return SdlDesktopRefreshRate();
}

}  // namespace detail

}  // namespace kp
