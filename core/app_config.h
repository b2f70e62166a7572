// The start-up record of the application frame and the window placement that travels with
// it. The program's entry fills the record in code; "config.cfg" then overrides the module
// folder, the screen mode, the window position and the Direct3D switches (KestApp::LoadSettings)
// and receives the position and mode in use after the run (KestApp::SaveSettings).
#pragma once
#include <cstdint>
#include <string>

struct KestAppConfig {
    std::string title = "KEST2 APP";   // window title and caption of the close confirmation
    std::string windowClass;           // empty: the window generates a class name
    std::string moduleFolder = "./module/";  // folder of the required modules
    int32_t width = 800;               // design width (window client size and display mode)
    int32_t height = 600;              // design height
    bool confirmClose = false;         // ask before quitting on the window's close button
    bool useSse = true;                // read from the settings; nothing acts on it
    bool useD3d = false;               // accelerated presentation instead of the software one
    bool noResolutionChangeFullscreen = false;  // with useD3d: full screen without a mode change
};

// Window position and screen mode. As a plain array (SetAppConfig) the six values are, in
// order: x, y, width, height, full-screen flag (0 or not), bits per pixel.
struct KestAppPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 800;
    int32_t height = 600;
    bool fullScreen = false;
    int32_t bitsPerPixel = 32;
};

// The settings keys of the frame.
inline constexpr const char* KEST_KEY_MODULE = "system/module";
inline constexpr const char* KEST_KEY_SCREEN = "setting/screen";
inline constexpr const char* KEST_KEY_USE_SSE = "config/use_sse";
inline constexpr const char* KEST_KEY_USE_D3D = "config/use_d3d";
inline constexpr const char* KEST_KEY_NO_RESOLUTION_CHANGE = "config/no_resolution_change_fullscreen";
inline constexpr const char* KEST_KEY_POS = "setting/pos";
