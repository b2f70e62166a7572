// The message loop of tools, tests and benchmarks.
#include "tools/common/message_pump.h"

#include "platform/message.h"
#include "platform/timer.h"

namespace kestpump {

void PumpFor(uint32_t ms) {
    const uint32_t start = kp::GetTime();
    // Nothing ever signals this event. It only gives the wait a handle, so a wait ends on a
    // message or once the remaining time has run out.
    HANDLE never = kp::CreateEvent(false, false);
    while (kp::GetTime() - start < ms) {
        kp::MsgWaitForMultipleObjects(1, &never, 0, ms - (kp::GetTime() - start), kp::QS_ALLEVENTS);
        kp::MSG m;
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&m);
    }
    kp::CloseHandle(never);
}

}  // namespace kestpump
