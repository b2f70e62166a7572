// Internal pieces of the SDL backend.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <string>
#include "platform/internal.h"

namespace kp::detail {

// The native side of one window, and what was last applied to it.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    uint32_t id = 0;
    bool fullScreen = false;
    bool shown = false;
    int x = 0, y = 0, width = 0, height = 0;  // client geometry applied (windowed)
    bool bordered = true, resizable = false, topmost = false, zoomed = false, iconic = false;
    std::string title;
    uint32_t ignoreGeometryUntil = 0;  // SDL's own echoes of a full-screen switch
};

inline SdlWindow* Native(KpWindowObject& w) { return static_cast<SdlWindow*>(w.native); }

// KEST_CLOCK=virtual: the program runs on a virtual millisecond clock that waits and sleeps
// advance, as headless, while the window, its input and present, and the sound device stay
// SDL's: a windowed run then shows the same frames at the same clock values on a busy machine
// as on an idle one, and as a headless run. The sound is mixed on that clock (engine thread)
// and the device plays what was mixed.
bool SdlVirtualClock();

// 0 when the key has no virtual-key code.
uint32_t VirtualKeyFromScancode(int scancode);
// Turns one SDL event into platform input and window messages.
void HandleSdlEvent(const SDL_Event& e);
// Draws the shadow frame scaled into the window (does not present).
void RenderShadow(KpWindowObject& w);

}  // namespace kp::detail
