// The SDL backend under a virtual X server: SDL events pushed into SDL's queue come out as
// the engine's messages, key codes and parameters; a presented frame reads back unchanged.
#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/present.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "pump.h"

namespace {

// Hand-made SDL events are queued, pumped through the platform's message loop and recorded by the
// window procedure in one shared list, which the test then searches. Each input section clears the
// list, pushes its events, pumps and checks, so a message from an earlier section cannot satisfy a
// later one. One window serves the whole test, so key state, focus and size carry over from
// section to section.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Pointers returned by Find point into this vector, so they hold only until the next clear or the
// next recorded message.
std::vector<Seen> seen;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Passing the close on would, by the Win32 convention, destroy the window that the later steps
    // still use.
    if (message == kp::WM_CLOSE) {
        seen.push_back({message, wParam, lParam});
        return 0;  // kept open
    }
    if (message != kp::WM_SETCURSOR && message != kp::WM_PAINT && message != kp::WM_SETFOCUS &&
        message != kp::WM_KILLFOCUS) {
        seen.push_back({message, wParam, lParam});
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

using sdl_test::Pump;

// Gives the first match in order of arrival, or null, so callers assert the result before they
// read its parameters.
const Seen* Find(UINT message) {
    for (const Seen& s : seen) {
        if (s.message == message) return &s;
    }
    return nullptr;
}

// The key symbol and the modifiers stay zero, so the right messages can come only from the
// scancode and from the Alt events pushed earlier.
void PushKey(uint32_t id, SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

// For a move, a and b are the new x and y; for a size change, the width and height. Focus and
// close events leave them zero.
void PushWindowEvent(uint32_t id, SDL_WindowEventID what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = static_cast<uint8_t>(what);
    e.window.data1 = a;
    e.window.data2 = b;
    SDL_PushEvent(&e);
}

TEST(SdlBackend, EventsBecomeMessagesAndFramesReadBack) {
    ASSERT_FALSE(kp::headless::IsActive()) << "run with KEST_PLATFORM=sdl under a display";
    kp::WNDCLASS wc;
    wc.proc = Proc;
    ASSERT_NE(kp::RegisterClass(wc), 0);
    HWND hwnd = kp::CreateWindowEx(0, wc.className.c_str(), "sdl test", 0x12CB0000, 40, 30, 320, 240, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Pump();
    SDL_Window* sdlWindow = nullptr;
    for (uint32_t id = 1; id < 16 && !sdlWindow; ++id) sdlWindow = SDL_GetWindowFromID(id);
    ASSERT_NE(sdlWindow, nullptr);
    const uint32_t id = SDL_GetWindowID(sdlWindow);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    // Keys: scancode -> virtual key; Alt makes system keys.
    seen.clear();
    PushKey(id, SDL_SCANCODE_Z, true);
    PushKey(id, SDL_SCANCODE_Z, false);
    PushKey(id, SDL_SCANCODE_LALT, true);
    PushKey(id, SDL_SCANCODE_RETURN, true);
    PushKey(id, SDL_SCANCODE_RETURN, false);
    PushKey(id, SDL_SCANCODE_LALT, false);
    PushKey(id, SDL_SCANCODE_MINUS, true);
    Pump();
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const Seen& s : seen) {
        // WM_CHAR lies inside this range of codes, and TranslateMessage in Pump can produce it
        // from a key press, so it is left out by name.
        if (s.message >= kp::WM_KEYDOWN && s.message <= kp::WM_SYSKEYUP && s.message != kp::WM_CHAR) {
            keys.emplace_back(s.message, s.wParam);
        }
    }
    // Alt's own press and release count as system keys too. The minus comes as an ordinary key
    // again, which shows that the Alt state ended with its release.
    const std::vector<std::pair<UINT, WPARAM>> expectKeys = {
        {kp::WM_KEYDOWN, 'Z'}, {kp::WM_KEYUP, 'Z'}, {kp::WM_SYSKEYDOWN, kp::VK_MENU},
        {kp::WM_SYSKEYDOWN, kp::VK_RETURN}, {kp::WM_SYSKEYUP, kp::VK_RETURN}, {kp::WM_SYSKEYUP, kp::VK_MENU},
        {kp::WM_KEYDOWN, kp::VK_OEM_MINUS}};
    EXPECT_EQ(keys, expectKeys);
    // The high bit means held now, the low bit pressed since the last query. Minus was never
    // released, so both are set; Z was released, so only the low bit is left. The cast keeps
    // 0x8001 from being compared as a negative number.
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState(kp::VK_OEM_MINUS)), 0x8001u);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState('Z')), 0x0001u);

    // Mouse: motion, button, wheel.
    seen.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = 25;
    e.motion.y = 35;
    SDL_PushEvent(&e);
    // The event is a union, so it is zeroed before another member is filled in.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    e.button.x = 25;
    e.button.y = 35;
    SDL_PushEvent(&e);
    // The release reuses the press event with its window, button and position; only the type and
    // state change.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = 2;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
    Pump();
    const Seen* move = Find(kp::WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    // x goes into the low 16 bits and y into the high ones: 35 * 65536 + 25 = 2293785.
    EXPECT_EQ(move->lParam, kp::MAKELPARAM(25, 35));
    const Seen* down = Find(kp::WM_RBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->lParam, kp::MAKELPARAM(25, 35));
    EXPECT_NE(Find(kp::WM_RBUTTONUP), nullptr);
    const Seen* wheel = Find(kp::WM_MOUSEWHEEL);
    ASSERT_NE(wheel, nullptr);
    // One wheel notch counts 120, so two notches give 240.
    EXPECT_EQ(kp::GET_WHEEL_DELTA_WPARAM(wheel->wParam), 240);

    // Focus, move, resize, close.
    seen.clear();
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    const Seen* deactivated = Find(kp::WM_ACTIVATEAPP);
    ASSERT_NE(deactivated, nullptr);
    EXPECT_EQ(deactivated->wParam, 0u);
    EXPECT_EQ(kp::GetForegroundWindow(), nullptr);
    // Without this clear, Find would return the earlier deactivation with wParam 0 instead of the
    // new activation.
    seen.clear();
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    ASSERT_NE(Find(kp::WM_ACTIVATEAPP), nullptr);
    EXPECT_EQ(Find(kp::WM_ACTIVATEAPP)->wParam, 1u);
    EXPECT_EQ(kp::GetForegroundWindow(), hwnd);

    kp::Sleep(400);  // past the echo guard of the first sizing
    seen.clear();
    PushWindowEvent(id, SDL_WINDOWEVENT_MOVED, 70, 90);
    PushWindowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    Pump();
    const Seen* moved = Find(kp::WM_MOVE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->lParam, kp::MAKELPARAM(70, 90));
    ASSERT_NE(Find(kp::WM_SIZING), nullptr);
    const Seen* sized = Find(kp::WM_SIZE);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->lParam, kp::MAKELPARAM(400, 300));
    EXPECT_NE(Find(kp::WM_CLOSE), nullptr);
    // The close was only recorded, so the window must still exist.
    EXPECT_TRUE(kp::IsWindow(hwnd));

    // A frame presented 1:1 reads back with the same pixels.
    kp::SetWindowPos(hwnd, nullptr, 0, 0, 320, 240, kp::SWP_NOMOVE | kp::SWP_NOZORDER);
    // The events above reported 400 by 300; the size set here must be in force before presenting,
    // as the comparison needs one window pixel for each frame pixel.
    Pump();
    std::vector<uint32_t> frame(320 * 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Red carries x, green y and blue their exclusive or, so shifted rows or swapped
            // channels show up. Above x = 255 the ninth bit spills into the alpha byte, which the
            // comparison masks off: (300, 10) gives 0x012C0A26, compared as 0x2C0A26.
            frame[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] =
                (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>((x ^ y) & 0xFF);
        }
    }
    ASSERT_TRUE(kp::PresentFrame(hwnd, frame.data(), 320, 240, 320 * 4, nullptr));
    std::vector<uint32_t> back;
    int32_t bw = 0, bh = 0;
    ASSERT_TRUE(kp::ReadBackPresented(hwnd, back, bw, bh));
    ASSERT_EQ(bw, 320);
    ASSERT_EQ(bh, 240);
    size_t differing = 0;
    // The size assertions come first because this loop indexes frame by the length of back.
    for (size_t i = 0; i < back.size(); ++i) differing += (back[i] & 0xFFFFFF) != (frame[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);

    // Message boxes answered by a queued answer do not show a box.
    kp::headless::QueueAnswer(kp::IDCANCEL);
    // The answer has to be queued before the call, since a box really shown would wait for a user.
    EXPECT_EQ(kp::MessageBox(hwnd, "q", "c", kp::MB_OKCANCEL), kp::IDCANCEL);
    kp::DestroyWindow(hwnd);
}

}  // namespace
