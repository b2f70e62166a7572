// KestApp: the paced frame (Step), activity, the message pump and the main window's messages.
#include <algorithm>
#include <functional>

#include "audio/music_mng.h"
#include "audio/se_mng.h"
#include "core/app.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "platform/accel.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "render/display.h"

namespace {

// Engine time the window must have been in front (and Alt released) before it counts as active.
constexpr int32_t kActivationDelayMs = 200;
// The longest single wait for the frame event; messages end a wait earlier.
constexpr uint32_t kFrameWaitTimeoutMs = 20000;

// A pass over the queue ends at a mark it posts behind the messages queued when it began: a
// thread message WM_NULL with this wParam and the pass's number. Passing until the queue is
// empty instead would never end when a handler takes longer than a window timer's period (each
// look at the queue would find that timer's next message). The queue is the process's one, so
// are these numbers: a pass run inside a handler of another one may take the other's mark out,
// and what that pass was to dispatch has then been dispatched.
constexpr WPARAM kPassMark = 0x4B505353;
uint32_t gPassesBegun = 0;
uint32_t gPassesReached = 0;  // the latest mark taken out of the queue

// Whether pass number a came before pass number b. The numbers wrap after 2^32 passes (some
// 250 days at 200 passes a second); told by their difference, as serial numbers are, they
// stay in order across the wrap, where a plain `<` would find every new pass already reached.
bool PassBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace

void KestSetDrainPasses(uint32_t begun, uint32_t reached) {
    gPassesBegun = begun;
    gPassesReached = reached;
}

// Dispatches the messages queued when the pass begins (input and timers due now included),
// each once; messages queued meanwhile wait for the next pass.
void KestDrainOnePass(const std::function<void(kp::MSG*)>& dispatch) {
    kp::MSG msg{};
    // The first look takes in what is due now, ahead of the mark.
    if (!kp::PeekMessage(&msg, nullptr, 0, 0, kp::PM_NOREMOVE)) return;
    const uint32_t pass = ++gPassesBegun;
    if (!kp::PostMessage(nullptr, kp::WM_NULL, kPassMark, static_cast<LPARAM>(pass))) return;
    // A mark taken out by a modal loop of a handler is missed; the pass then ends with the queue.
    while (PassBefore(gPassesReached, pass) && kp::PeekMessage(&msg, nullptr, 0, 0, kp::PM_REMOVE)) {
        if (msg.hwnd == nullptr && msg.message == kp::WM_NULL && msg.wParam == kPassMark) {
            const auto mark = static_cast<uint32_t>(msg.lParam);
            if (PassBefore(gPassesReached, mark)) gPassesReached = mark;
            continue;
        }
        dispatch(&msg);
    }
}

bool KestApp::IsActive() {
    if (window_.get() == nullptr || timeCounter_.get() == nullptr) return false;
    return window_->GetHandle() == kp::GetForegroundWindow() && timeCounter_->GetTime() > kActivationDelayMs;
}

HRESULT KestApp::Step() {
    // 1. The engine clock advances.
    if (counter_.get() != nullptr) counter_->Update();

    if (window_.get() != nullptr) {
        // 2. Per-frame updates of mouse, input, sound effects and music.
        const int32_t activeNow = IsActive() ? 1 : 0;
        if (mouse_.get() != nullptr) mouse_->Update(activeNow);
        if (input_.get() != nullptr) input_->Update(activeNow);
        if (seMng_.get() != nullptr) seMng_->Update();
        if (musicMng_.get() != nullptr) musicMng_->Update();

        // 3. In the background or with Alt held, the activation delay starts again.
        const bool behind = window_->GetHandle() != kp::GetForegroundWindow();
        const bool altDown = (kp::GetAsyncKeyState(static_cast<int32_t>(kp::VK_MENU)) & 0x8000) != 0;
        if ((behind || altDown) && timeCounter_.get() != nullptr) timeCounter_->Reset(0, 0);
    }

    // 4. Render (the root job's frame pass runs inside) and present.
    if (display_.get() != nullptr) {
        display_->Render(true);
    } else if (rootJob_.get() != nullptr) {
        rootJob_->FramePass();
    }

    // 5. Give the processor away; longer while in the background.
    const bool active = IsActive();
    kp::Sleep(active ? 0 : 4);

    // 6-10. Pace the frame and pump the messages.
    if (window_.get() != nullptr) WaitForFrame(active);

    // 11. A requested quit ends the frame with the quit exception.
    return KestAppBase::Step();
}

void KestApp::WaitForFrame(bool active) {
    const int32_t interval = std::max(0, active ? activeFrameInterval : inactiveFrameInterval);
    auto dispatchQueued = [this] { KestDrainOnePass([this](kp::MSG* msg) { TranslateAndDispatch(msg); }); };
    // A frame that took longer than the interval finds the timer already fired. Its messages
    // are dispatched all the same: when every frame is that slow (a scene with tens of
    // thousands of sprites), the wait below would end at once each time, and the input, the
    // close box and the sound device's refill timer would never be seen again. One pass: a
    // handler slower than a timer's period would otherwise hold the frame for ever.
    if (frameEvent_ != nullptr && kp::WaitForSingleObject(frameEvent_, 0) == kp::WAIT_OBJECT_0) {
        dispatchQueued();
    } else {
        // Wait for the timer armed by the previous frame, dispatching messages meanwhile. A
        // wait that cannot work (no event) does not hold the frame.
        while (frameEvent_ != nullptr) {
            const uint32_t result =
                kp::MsgWaitForMultipleObjects(1, &frameEvent_, 0, kFrameWaitTimeoutMs, kp::QS_ALLEVENTS);
            if (result == kp::WAIT_OBJECT_0 || result == kp::WAIT_FAILED) break;
            dispatchQueued();
        }
    }
    // Arm the next frame's timer; when that fails the next frame runs without waiting.
    if (frameEvent_ != nullptr) {
        kp::ResetEvent(frameEvent_);
        if (kp::timeSetEvent(static_cast<uint32_t>(interval), timerPeriod_, frameEvent_, 0,
                             kp::TIME_ONESHOT | kp::TIME_CALLBACK_EVENT_SET) == 0) {
            kp::SetEvent(frameEvent_);
        }
    }
    kp::Sleep(0);
    if (counter_.get() != nullptr) counter_->SetPaused(false);
}

void KestApp::TranslateAndDispatch(kp::MSG* msg) {
    if (msg == nullptr) return;
    const HACCEL table = accel_.GetHandle();
    if (table == nullptr || kp::TranslateAccelerator(msg->hwnd, table, msg) == 0) {
        kp::TranslateMessage(msg);
        kp::DispatchMessage(msg);
    }
    if (msg->message == kp::WM_QUIT) RequestQuit(0);
}

bool KestApp::IsFullScreen() {
    if (display_.get() == nullptr) return false;
    bool fullScreen = false;
    display_->GetMode(nullptr, nullptr, nullptr, &fullScreen);
    return fullScreen;
}

LRESULT KestApp::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KestWindowCallbackInfo& info) {
    switch (message) {
    case kp::WM_DESTROY:
        RequestQuit(0);
        info.handled = true;
        break;

    case kp::WM_MOVE:
        // The windowed position that the settings keep.
        if (!IsFullScreen() && !kp::IsIconic(hwnd) && !kp::IsZoomed(hwnd)) {
            RECT rect{};
            kp::GetWindowRect(hwnd, &rect);
            placement_.x = rect.left;
            placement_.y = rect.top;
        }
        break;

    case kp::WM_SIZE:
        if (wParam == kp::SIZE_MAXIMIZED) {
            // Maximising the window means full screen.
            if (!IsFullScreen()) kp::PostMessage(hwnd, kp::WM_COMMAND, KEST_CMD_FULLSCREEN32, 0);
        } else if (wParam != kp::SIZE_MINIMIZED) {
            if (!IsFullScreen() && !kp::IsIconic(hwnd) && !kp::IsZoomed(hwnd)) {
                placement_.width = static_cast<int32_t>(kp::LOWORD(static_cast<uint32_t>(lParam)));
                placement_.height = static_cast<int32_t>(kp::HIWORD(static_cast<uint32_t>(lParam)));
            }
        }
        break;

    case kp::WM_CLOSE:
        // The window itself stays; only the run ends.
        info.handled = true;
        if (config_.confirmClose &&
            kp::MessageBox(hwnd, kp::Lit("終了してもよろしいですか？"), config_.title.c_str(), kp::MB_OKCANCEL) ==
                kp::IDCANCEL) {
            break;
        }
        RequestQuit(0);
        break;

    case kp::WM_KEYDOWN:
    case kp::WM_KEYUP:
    case kp::WM_SYSKEYDOWN:
    case kp::WM_SYSKEYUP:
        // F10 would open the system menu.
        if (wParam == kp::VK_F10) info.handled = true;
        break;

    case kp::WM_COMMAND: {
        if (input_.get() != nullptr) input_->Consume();
        if (display_.get() == nullptr) break;
        const int32_t w = config_.width;
        const int32_t h = config_.height;
        switch (kp::LOWORD(wParam)) {
        case KEST_CMD_FULLSCREEN16:
            display_->SetMode(w, h, 16, true);
            break;
        case KEST_CMD_FULLSCREEN32:
            display_->SetMode(w, h, 32, true);
            break;
        case KEST_CMD_WINDOW:
            display_->SetMode(w, h, 32, false);
            break;
        case KEST_CMD_TOGGLE_SCREEN:
            display_->SetMode(w, h, 32, !IsFullScreen());
            break;
        default:  // KEST_CMD_NOTHING and others
            break;
        }
        break;
    }

    case kp::WM_SYSCOMMAND:
        // The maximise command itself (not its variants with other low bits) goes to full
        // screen without maximising the window.
        if (wParam == kp::SC_MAXIMIZE && !IsFullScreen()) {
            kp::PostMessage(hwnd, kp::WM_COMMAND, KEST_CMD_FULLSCREEN32, 0);
            info.handled = true;
        }
        break;

    default:
        break;
    }
    return 0;
}
