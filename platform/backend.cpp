// Backend choice and the shared state of the window/message/input families.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/internal.h"

namespace kp::detail {

namespace {
std::unique_ptr<Backend>& BackendSlot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

bool WantSdl() {
    const char* choice = std::getenv("KEST_PLATFORM");
    if (choice && *choice) {
        if (std::strcmp(choice, "sdl") == 0) return true;
        if (std::strcmp(choice, "headless") == 0) return false;
        std::fprintf(stderr, "platform: unknown KEST_PLATFORM \"%s\"; choosing by display\n", choice);
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}
}  // namespace

Backend& GetBackend() {
    auto& slot = BackendSlot();
    if (!slot) {
        if (WantSdl()) {
            slot = MakeSdlBackend();
            if (!slot) std::fprintf(stderr, "platform: SDL could not start; running headless\n");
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

HWND FrontWindow() { return Live(St().foreground) ? St().foreground : FirstWindow(); }

void SetFullScreenMode(SIZE mode) {
    State& st = St();
    st.fullScreenMode = mode;
    for (auto& w : st.windows) {
        if (w->alive) GetBackend().SyncWindow(*w);
    }
}

}  // namespace kp::detail
