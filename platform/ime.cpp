// The input method's open status per window (see ime.h).
#include "platform/dialog_internal.h"
#include "platform/ime.h"

struct KpImeContext {
    HWND window = nullptr;
};

namespace kp {
using namespace detail;

namespace {
// The window that holds the status: an item's dialog, else the window itself.
KpWindowObject* Holder(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    if (w && w->overlay && !w->dialog) w = Live(w->parent);
    return w;
}
}  // namespace

HIMC ImmGetContext(HWND hwnd) {
    KpWindowObject* w = Holder(hwnd);
    if (!w) return nullptr;
    return new KpImeContext{w};
}

BOOL ImmReleaseContext(HWND, HIMC context) {
    if (!context) return 0;
    delete context;
    return 1;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
    KpWindowObject* w = context ? Live(context->window) : nullptr;
    if (!w) return 0;
    w->imeOpen = open != 0;
    UpdateTextInput();
    return 1;
}

BOOL ImmGetOpenStatus(HIMC context) {
    KpWindowObject* w = context ? Live(context->window) : nullptr;
    return w && w->imeOpen ? 1 : 0;
}

}  // namespace kp
