// kest-smoke: the platform smoke program. Opens the 800x600 window, presents an animated
// test pattern every frame paced by a 5 ms one-shot timer, toggles full screen on Alt+Enter,
// asks before closing, and quits. A developer tool and a test subject.
#include <cstdio>
#include <vector>
#include "platform/accel.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr DWORD kWindowStyle = 0x12CB0000;  // visible, clip children, caption, system menu, min/max boxes
constexpr uint16_t kToggleFullScreen = 10004;

bool quit = false;
bool fullScreen = false;
RECT windowedRect{};

void SetFullScreen(HWND hwnd, bool on) {
    if (on == fullScreen) return;
    if (on) {
        kp::GetWindowRect(hwnd, &windowedRect);
        kp::DEVMODE mode;
        mode.pelsWidth = kWidth;
        mode.pelsHeight = kHeight;
        mode.bitsPerPel = 32;
        mode.fields = kp::DM_BITSPERPEL | kp::DM_PELSWIDTH | kp::DM_PELSHEIGHT;
        if (kp::ChangeDisplaySettings(&mode, kp::CDS_FULLSCREEN) != kp::DISP_CHANGE_SUCCESSFUL) return;
        kp::SetWindowLong(hwnd, kp::GWL_STYLE, static_cast<LONG>(kp::WS_POPUP | kp::WS_VISIBLE | kp::WS_CLIPCHILDREN));
        kp::SetWindowPos(hwnd, kp::HWND_TOPMOST, 0, 0, kWidth, kHeight, kp::SWP_FRAMECHANGED);
    } else {
        kp::ChangeDisplaySettings(nullptr, 0);
        kp::SetWindowLong(hwnd, kp::GWL_STYLE, static_cast<LONG>(kWindowStyle));
        kp::SetWindowPos(hwnd, kp::HWND_NOTOPMOST, windowedRect.left, windowedRect.top,
                         windowedRect.right - windowedRect.left, windowedRect.bottom - windowedRect.top,
                         kp::SWP_FRAMECHANGED);
    }
    fullScreen = on;
}

LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kp::WM_CLOSE:
        if (kp::MessageBox(hwnd, kp::Lit("終了してもよろしいですか？"), "kest-smoke", kp::MB_OKCANCEL) == kp::IDOK) {
            quit = true;
        }
        return 0;
    case kp::WM_DESTROY:
        quit = true;
        return 0;
    case kp::WM_COMMAND:
        if (kp::LOWORD(wParam) == kToggleFullScreen) SetFullScreen(hwnd, !fullScreen);
        return 0;
    case kp::WM_SYSKEYDOWN:
    case kp::WM_SYSKEYUP:
        if (wParam == kp::VK_F10) return 0;
        break;
    default:
        break;
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

// Diagonal colour bands that move with the clock, and a square that crosses the frame.
void DrawPattern(std::vector<uint32_t>& frame, uint32_t t) {
    const uint32_t shift = t / 4;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint32_t* row = &frame[static_cast<size_t>(y) * kWidth];
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = static_cast<uint32_t>(x + y) + shift;
            row[x] = ((v & 0xFF) << 16) | (((v >> 1) & 0xFF) << 8) | (static_cast<uint32_t>(y) & 0xFF);
        }
    }
    const int32_t sx = static_cast<int32_t>((t / 2) % (kWidth - 64));
    for (int32_t y = 268; y < 332; ++y) {
        for (int32_t x = sx; x < sx + 64; ++x) frame[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = 0xFFFFFF;
    }
}

}  // namespace

int main() {
    kp::WNDCLASS wc;
    wc.className = "KestSmoke";
    wc.proc = WindowProc;
    if (!kp::RegisterClass(wc)) return 1;
    HWND hwnd = kp::CreateWindowEx(0, "KestSmoke", "kest-smoke", kWindowStyle, 0, 0, kWidth, kHeight, nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "kest-smoke: no window\n");
        return 1;
    }
    // Make the client area 800x600.
    RECT outer, client;
    kp::GetWindowRect(hwnd, &outer);
    kp::GetClientRect(hwnd, &client);
    kp::SetWindowPos(hwnd, nullptr, 0, 0, kWidth + (outer.right - outer.left) - client.right,
                     kHeight + (outer.bottom - outer.top) - client.bottom,
                     kp::SWP_NOMOVE | kp::SWP_NOZORDER | kp::SWP_NOOWNERZORDER);

    kp::ACCEL altEnter{kp::FVIRTKEY | kp::FALT, static_cast<uint16_t>(kp::VK_RETURN), kToggleFullScreen};
    HACCEL accel = kp::CreateAcceleratorTable(&altEnter, 1);
    kp::timeBeginPeriod(1);
    HANDLE frameEvent = kp::CreateEvent(false, true);
    std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
    const uint32_t start = kp::GetTime();
    uint32_t frames = 0;

    while (!quit) {
        DrawPattern(frame, kp::GetTime() - start);
        kp::PresentFrame(hwnd, frame.data(), kWidth, kHeight, kWidth * 4, nullptr);
        ++frames;
        // Pace: wait for the frame event, handling messages meanwhile; then arm it again.
        while (kp::MsgWaitForMultipleObjects(1, &frameEvent, 0, 20000, kp::QS_ALLEVENTS) != kp::WAIT_OBJECT_0) {
            kp::MSG m;
            while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) {
                if (m.message == kp::WM_QUIT) quit = true;
                if (kp::TranslateAccelerator(hwnd, accel, &m)) continue;
                kp::TranslateMessage(&m);
                kp::DispatchMessage(&m);
            }
            if (quit) break;
        }
        kp::ResetEvent(frameEvent);
        if (!kp::timeSetEvent(5, 1, frameEvent, 0, kp::TIME_ONESHOT | kp::TIME_CALLBACK_EVENT_SET)) kp::SetEvent(frameEvent);
        // A headless run without a script that closes the window stops after ten virtual minutes.
        if (kp::headless::IsActive() && kp::GetTime() - start > 600000) {
            std::fprintf(stderr, "kest-smoke: headless run without a close; stopping\n");
            break;
        }
    }
    SetFullScreen(hwnd, false);
    kp::DestroyAcceleratorTable(accel);
    kp::DestroyWindow(hwnd);
    kp::CloseHandle(frameEvent);
    std::printf("kest-smoke: %u frames\n", frames);
    return 0;
}
