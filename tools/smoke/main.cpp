// kest-smoke: the display smoke program. Opens the 800x600 main window through the display
// (KestDisplayDx9), shows a patterned backdrop with a box that crosses it, presents paced
// frames on a 5 ms one-shot timer, toggles full screen on Alt+Enter, asks before closing,
// and quits. A developer tool and a test subject.
//
//   kest-smoke [--type 0|1|2] [--fullscreen] [--stepped]
//     --type        display type: 0 software, 1 accelerated (default), 2 accelerated without
//                   a screen-mode change
//     --fullscreen  start full screen
//     --stepped     the box moves 16 pixels per press of the right arrow key instead of with
//                   the clock, so that runs on different backends show the same frames
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/class_registry.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/window.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "render/bg.h"
#include "render/display.h"
#include "smoke_scene.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr DWORD kWindowStyle = 0x12CB0000;  // visible, clip children, caption, system menu, min/max boxes
constexpr uint16_t kToggleFullScreen = 10004;

bool quit = false;
bool stepped = false;
int32_t steps = 0;
IKDisplay* display = nullptr;

// The main window's messages that the display leaves to the program.
struct Handler {
    LRESULT On(HWND hwnd, UINT message, WPARAM wParam, LPARAM, KestWindowCallbackInfo& info) {
        switch (message) {
        case kp::WM_CLOSE:
            info.handled = true;
            if (kp::MessageBox(hwnd, kp::Lit("終了してもよろしいですか？"), "kest-smoke", kp::MB_OKCANCEL) == kp::IDOK) {
                quit = true;
            }
            return 0;
        case kp::WM_DESTROY:
            quit = true;
            return 0;
        case kp::WM_COMMAND:
            if (kp::LOWORD(wParam) == kToggleFullScreen && display) {
                int32_t w = 0, h = 0, bits = 0;
                bool full = false;
                display->GetMode(&w, &h, &bits, &full);
                display->SetMode(w, h, bits, !full);
                info.handled = true;
            }
            return 0;
        case kp::WM_KEYDOWN:
            if (stepped && wParam == kp::VK_RIGHT) ++steps;
            return 0;
        case kp::WM_SYSKEYDOWN:
        case kp::WM_SYSKEYUP:
            if (wParam == kp::VK_F10) info.handled = true;
            return 0;
        default:
            return 0;
        }
    }
};

// Diagonal colour bands with a grid, made once.
ref_ptr<IKBg> MakePattern() {
    ref_ptr<IKBg> bg = KestCreateBg();
    if (!bg || FAILED(bg->Create(kWidth, kHeight, false, false))) return nullptr;
    uint32_t* px = bg->GetBits();
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = static_cast<uint32_t>(x + y);
            uint32_t c = 0xFF000000u | ((v & 0xFF) << 16) | (((v >> 1) & 0xFF) << 8) | (static_cast<uint32_t>(y) & 0xFF);
            if (x % 100 == 0 || y % 100 == 0) c = 0xFFFFFFFFu;
            px[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = c;
        }
    }
    return bg;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t type = 1;
    bool fullScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            type = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
            fullScreen = true;
        } else if (std::strcmp(argv[i], "--stepped") == 0) {
            stepped = true;
        } else {
            std::fprintf(stderr, "usage: kest-smoke [--type 0|1|2] [--fullscreen] [--stepped]\n");
            return 2;
        }
    }
    if (type < 0 || type > 2) type = 1;

    KestInterfaceMng mng;
    KestRegisterEngineClasses();
    ref_ptr<IKWindow> window;
    KestCreateInstance(CLSID_KestWindow, window);
    if (!window) return 1;
    window->Create("kest-smoke", kWindowStyle, 0, 0, kWidth, kHeight, nullptr, nullptr);
    HWND hwnd = static_cast<KestWindow*>(window.get())->GetHandle();
    if (!hwnd) {
        std::fprintf(stderr, "kest-smoke: no window\n");
        return 1;
    }
    Handler handler;
    ref_ptr<KestWindowCallback> callback = KestCreateCallback_mr5(&handler, &Handler::On);
    window->AddCallback(callback);

    ref_ptr<IKDisplay> displayHolder;
    KestCreateInstance(CLSID_KestDisplayDx9, displayHolder);
    display = displayHolder.get();
    if (!display || FAILED(display->Init(window.get(), kWidth, kHeight, 32, fullScreen, kWidth, kHeight, 32, type))) {
        std::fprintf(stderr, "kest-smoke: the display could not start\n");
        return 1;
    }
    ref_ptr<IKBg> pattern = MakePattern();
    if (!pattern) return 1;
    ref_ptr<smoke::Backdrop> backdrop(new smoke::Backdrop(pattern.get()));
    ref_ptr<smoke::Box> box(new smoke::Box(0xFFFFFFFFu, 64, 64));
    KestRootJob* root = display->GetRootJob();
    root->AddChild(backdrop.get(), 0);
    root->AddChild(box.get(), 1);

    kp::ACCEL altEnter{kp::FVIRTKEY | kp::FALT, static_cast<uint16_t>(kp::VK_RETURN), kToggleFullScreen};
    HACCEL accel = kp::CreateAcceleratorTable(&altEnter, 1);
    kp::timeBeginPeriod(1);
    HANDLE frameEvent = kp::CreateEvent(false, true);
    const uint32_t start = kp::GetTime();
    uint32_t frames = 0;

    while (!quit) {
        const uint32_t t = kp::GetTime() - start;
        const int32_t travel = stepped ? steps * 16 : static_cast<int32_t>(t / 2);
        box->SetPosition(travel % (kWidth - 64), 268, 0);
        display->Render(true);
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
    display->ApplyMode();
    root->RemoveAllChildren();
    display = nullptr;
    displayHolder.reset();
    window->RemoveCallback(callback.get());
    window->Destroy();
    kp::DestroyAcceleratorTable(accel);
    kp::CloseHandle(frameEvent);
    std::printf("kest-smoke: %u frames\n", frames);
    return 0;
}
