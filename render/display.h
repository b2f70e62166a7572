// The display: presents the root job's frame in the main window, in a window or full screen,
// through the software path (type 0) or the accelerated path (types 1 and 2). It owns the
// root job whose frame pass draws the sprites, the scene fader and, for the accelerated
// path, the device wrapper. The application creates it by class identifier
// (CLSID_KestDisplayDx9) and publishes it under IID_KestDisplayInstance.
//
// A display mode is a size, a colour depth, a full-screen flag and a window position. SetMode
// only records the requested mode; the next Render switches to it. Getters hand out the held
// object without adding a reference.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKWindow;
class IKBg;
class IKDrawTarget;
class IKSceneFader;
class KestRootJob;

// Display types of IKDisplay::Init.
constexpr int32_t KEST_DISPLAY_SOFTWARE = 0;            // software presentation only
constexpr int32_t KEST_DISPLAY_ACCELERATED = 1;         // full screen changes the screen mode
constexpr int32_t KEST_DISPLAY_ACCELERATED_NOMODE = 2;  // full screen without a mode change

class IKDisplay : public IUnknown {
public:
    // Binds the window (null: the display makes a window of its own), sets up the
    // presentation of the given type (an accelerated type whose device cannot be set up works
    // as type 0), records the mode and the logical screen, and renders a first frame without
    // running the frame pass. Returns the result of that render (negative on failure).
    virtual HRESULT Init(IKWindow* window, int32_t width, int32_t height, int32_t bits, bool fullScreen,
                         int32_t screenWidth, int32_t screenHeight, int32_t screenDepth, int32_t type) = 0;
    // Leaves full screen for a window at the window's present position and drops the device
    // wrapper (the application calls it once, at shutdown). Returns 0.
    virtual HRESULT ApplyMode() = 0;
    // Records the requested mode; the next Render switches when it differs. Returns 0.
    virtual HRESULT SetMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) = 0;
    // Records the requested logical screen (the main draw target's size). Returns 0.
    virtual HRESULT SetScreenSize(int32_t width, int32_t height, int32_t depth) = 0;
    // The part of the logical screen that is shown; null shows the whole screen. Returns 0.
    virtual HRESULT SetViewRect(const RECT* rect) = 0;
    virtual HRESULT GetViewRect(RECT* rect) = 0;
    // The requested mode; each pointer may be null. Returns 0.
    virtual HRESULT GetMode(int32_t* width, int32_t* height, int32_t* bits, bool* fullScreen) = 0;
    // The logical screen in use; each pointer may be null. Returns 0.
    virtual HRESULT GetCurrentMode(int32_t* width, int32_t* height, int32_t* depth) = 0;
    // Marks a part of the window (null: all of it) for repainting. Returns 0.
    virtual HRESULT Invalidate(const RECT* rect) = 0;
    virtual IKWindow* GetWindow() = 0;
    // Copies the current frame picture into `out`; E_FAIL without a current draw target.
    virtual HRESULT CaptureScreen(IKBg* out) = 0;
    // One frame: applies pending screen, mode and view changes, runs the root job's frame pass
    // when `runFrame` is true, and presents what changed. Returns 0.
    virtual HRESULT Render(bool runFrame) = 0;
    virtual KestRootJob* GetRootJob() = 0;
    // The root job's current draw target (the innermost open render layer's, else the main
    // one); null without a root job.
    virtual IKDrawTarget* GetDrawTarget() = 0;
    virtual IKSceneFader* GetSceneFader() = 0;
    virtual ~IKDisplay() {}
};
