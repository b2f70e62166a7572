// Backend choice and the shared state of the window/message/input families.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include "platform/echo_text.h"
#include "platform/internal.h"

namespace kp::detail {

namespace {
// One slot serves both GetBackend and StartBackend, so whichever runs first settles the backend.
// It stays null until one of them fills it.
std::unique_ptr<Backend>& BackendSlot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

// An unset variable and an empty one both come back as "", so KEST_PLATFORM= counts as no choice.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool HasDisplay() { return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty(); }

// The displays SDL was given, for the line that says it could not open them.
std::string DisplaysNamed() {
    std::string named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::string value = Env(name);
        if (value.empty()) continue;
        // With both set this reads: on DISPLAY=":0" and WAYLAND_DISPLAY="wayland-0". An empty
        // variable adds nothing, so the joining word appears only between two names.
        named += (named.empty() ? "on " : " and ") + std::string(name) + "=\"" + value + "\"";
    }
    return named.empty() ? "without a display (DISPLAY and WAYLAND_DISPLAY are unset)" : named;
}

constexpr const char* kHowHeadless = "set KEST_PLATFORM=headless to run without a window";

// An unknown name is only a warning here and the display decides, while StartBackend refuses it.
bool WantSdl() {
    const std::string choice = Env("KEST_PLATFORM");
    if (choice == "sdl") return true;
    if (choice == "headless") return false;
    if (!choice.empty()) {
        std::fprintf(stderr, "platform: unknown KEST_PLATFORM \"%s\"; choosing by display\n", choice.c_str());
    }
    return HasDisplay();
}
}  // namespace

// Always returns a backend: when SDL gives null, headless takes its place. The slot is filled
// before the script is loaded, so a nested call would find it and not start a second one.
Backend& GetBackend() {
    auto& slot = BackendSlot();
    if (!slot) {
        if (WantSdl()) {
            std::string why;
            slot = MakeSdlBackend(why);
            if (!slot) std::fprintf(stderr, "platform: SDL could not start (%s); running headless\n", why.c_str());
        }
        if (!slot) slot = MakeHeadlessBackend();
        LoadScriptFromEnvironment();
    }
    return *slot;
}

State& St() {
    static State state = [] {
        State s;
        s.cursorShape = LoadCursor(IDC_ARROW);
        return s;
    }();
    return state;
}

// The two z-order handles are marker values, not objects, so they must be ruled out before
// hwnd->alive is read. A closed window is told by its flag, which means its object must still be
// in memory.
KpWindowObject* Live(HWND hwnd) {
    if (!hwnd || hwnd == HWND_TOPMOST || hwnd == HWND_NOTOPMOST) return nullptr;
    return hwnd->alive ? hwnd : nullptr;
}

HWND FirstWindow() {
    for (auto& w : St().windows) {
        if (w->alive && !w->overlay) return w.get();
    }
    return nullptr;
}

// The foreground handle may name a window that has died; the first live window that is no overlay
// then stands in, or null.
HWND FrontWindow() { return Live(St().foreground) ? St().foreground : FirstWindow(); }

void SetFullScreenMode(SIZE mode) {
    State& st = St();
    // Stored before the loop, so a SyncWindow that looks at St() finds the new mode.
    st.fullScreenMode = mode;
    for (auto& w : st.windows) {
        if (w->alive) GetBackend().SyncWindow(*w);
    }
}

}  // namespace kp::detail

namespace kp {

// The slot stays null on each refusal, so a later call can try again. An explicit "sdl" skips the
// display check and lets SDL itself report the failure.
bool StartBackend(std::string& refusal) {
    using namespace detail;
    auto& slot = BackendSlot();
    if (slot) return true;
    const std::string choice = Env("KEST_PLATFORM");
    if (choice == "headless") {
        slot = MakeHeadlessBackend();
    } else if (!choice.empty() && choice != "sdl") {
        refusal = "unknown KEST_PLATFORM \"" + EchoText(choice) + "\"; it takes sdl (a window) or headless (no window)";
        return false;
    } else if (choice.empty() && !HasDisplay()) {
        refusal = std::string("no display (DISPLAY and WAYLAND_DISPLAY are unset); ") + kHowHeadless;
        return false;
    } else {
        std::string why;
        slot = MakeSdlBackend(why);
        if (!slot) {
            refusal = "cannot open a window " + DisplaysNamed() + " (" + why + "); " + kHowHeadless;
            return false;
        }
    }
    LoadScriptFromEnvironment();
    return true;
}

}  // namespace kp
