// The SDL half of the display families: what the device stand-in asks of the real display.
// Frames reach the screen through the window's one renderer and streaming texture
// (platform/sdl/sdl_backend.cpp).
#include <SDL.h>
#include "platform/display_internal.h"

namespace kp::detail {

uint32_t SdlDesktopRefreshRate() {
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) {
        return 60;
    }
    return static_cast<uint32_t>(mode.refresh_rate);
}

}  // namespace kp::detail
