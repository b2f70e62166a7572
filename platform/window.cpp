// Window classes, creation and destruction, window data, title.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include "platform/dialog_internal.h"
#include "platform/internal.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace kp {
using namespace detail;

namespace {
// Keeps the table of window classes and carries each top-level window from creation to
// destruction, with its style words, pointer slots, procedure and title in between. A class must
// be registered before CreateWindowEx can find it; its procedure and slot count are then copied
// into the new window. Window objects live in the shared State list, and DestroyWindow marks them
// dead there without removing them, so a caller can still read alive after a message handler has
// destroyed the window. Show state is held in flags apart from the style word, and GetWindowLong
// joins the two again.
struct ClassEntry {
    WNDPROC proc;
    int32_t extraSlots;
};
// Class names compare without ASCII case, as the original API does.
std::string ClassKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
// A function-local static is built on first use, so classes can be registered whatever the order
// in which other static objects start.
std::map<std::string, ClassEntry>& Classes() {
    static std::map<std::string, ClassEntry> classes;
    return classes;
}
}  // namespace

std::string GenerateClassName() {
    static uint32_t counter = 0;
    // 2 letters + 8 digits + 8 digits = 18 characters, plus the terminating zero.
    char text[19];
    std::snprintf(text, sizeof text, "KW%08X%08X", ++counter, GetTime());
    return text;
}

// The atom is 0xC000 plus the number of classes, so the first one is 0xC001; entries are not
// removed, so the count only grows. A slot count outside 0 to 64 is refused with 0 as well.
uint16_t RegisterClass(WNDCLASS& wc) {
    if (!wc.proc || wc.extraSlots < 0 || wc.extraSlots > 64) return 0;
    if (wc.className.empty()) {
        // A generated name could match one already in the table, so another is drawn until it is
        // free.
        do {
            wc.className = GenerateClassName();
        } while (Classes().count(ClassKey(wc.className)));
    }
    auto [it, added] = Classes().emplace(ClassKey(wc.className), ClassEntry{wc.proc, wc.extraSlots});
    if (!added) return 0;
    return static_cast<uint16_t>(0xC000 + Classes().size());
}

bool IsClassRegistered(const char* className) {
    return className && Classes().count(ClassKey(className)) != 0;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parent) {
    if (!className) return nullptr;
    auto cls = Classes().find(ClassKey(className));
    if (cls == Classes().end()) return nullptr;
    Backend& backend = GetBackend();
    auto owned = std::make_unique<KpWindowObject>();
    // The pointer outlives the move below: the list takes over the object itself, not a copy.
    KpWindowObject* w = owned.get();
    St().windows.push_back(std::move(owned));
    w->className = className;
    w->proc = cls->second.proc;
    // The show bits are left out of the stored word; the style argument is read again at the end
    // to show or maximise the window.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
    w->title = title ? title : "";
    w->extra.assign(static_cast<size_t>(cls->second.extraSlots), nullptr);
    w->parent = parent;
    // CW_USEDEFAULT is the lowest 32-bit value, so it must be replaced before the width is added:
    // width 806 then gives left 0 and right 806.
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->restoreRect = w->rect;
    w->insets = backend.FrameInsets(w->style, exStyle);

    // Rectangle, insets and slots are filled in by now, so the WM_CREATE handler finds them ready.
    if (SendMessage(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // The handler may have destroyed the window itself without returning -1.
    if (!w->alive) return nullptr;
    SIZE client = ClientSize(*w);
    POINT origin = ClientOrigin(*w);
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
    SendMessage(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!w->alive) return nullptr;
    backend.SyncWindow(*w);
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    if (style & WS_MAXIMIZE) ShowWindow(w, SW_MAXIMIZE);
    return w->alive ? w : nullptr;
}

// WM_DESTROY goes out while the window is still alive, so its handler can still read title, slots
// and geometry. Capture, timers, native window, queued messages and the foreground mark are
// cleared only afterwards.
BOOL DestroyWindow(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    State& st = St();
    if (!w->overlay) {
        // Owned dialogs go first, as with the original API.
        for (size_t i = 0; i < st.windows.size(); ++i) {
            // Indexed access, not iterators: the nested call runs handlers that may create windows
            // and so grow the list.
            KpWindowObject* o = st.windows[i].get();
            if (o->alive && o->dialog && o->parent == hwnd) DestroyWindow(o);
        }
    } else if (w->dialog && TopLevelOf(st.foreground) == w->parent && DialogOf(st.foreground) == w->dialog.get()) {
        // The owner takes the keyboard back; between the program's own windows no
        // WM_ACTIVATEAPP is sent.
        FocusEvent(w->parent);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if (!w->alive) return 1;  // destroyed again from inside WM_DESTROY
    if (st.capture == hwnd) st.capture = nullptr;
    DropWindowTimers(hwnd);
    GetBackend().DestroyNative(*w);
    w->alive = false;
    w->visible = false;
    // Messages still queued for the window are dropped.
    st.queue.erase(std::remove_if(st.queue.begin(), st.queue.end(),
                                  [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                   st.queue.end());
    if (st.foreground == hwnd) st.foreground = nullptr;
    if (w->dialog) {
        // Items have handles of their own and must die with the dialog, or calls on them would
        // still find a live window.
        for (KpDialogItem& item : w->dialog->items) item.hwnd->alive = false;
        if (KpWindowObject* owner = Live(w->parent)) owner->overlayDirty = true;
    }
    return 1;
}

BOOL IsWindow(HWND hwnd) { return Live(hwnd) != nullptr; }

// A visible WS_CAPTION window reads 0x00C00000 | 0x10000000 = 0x10C00000. A result of 0 can mean a
// dead window, an unknown index or simply a word with no bits set.
LONG GetWindowLong(HWND hwnd, int32_t index) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    DWORD v = 0;
    if (index == GWL_STYLE) {
        v = w->style | (w->visible ? WS_VISIBLE : 0) | (w->iconic ? WS_MINIMIZE : 0) | (w->zoomed ? WS_MAXIMIZE : 0);
    } else if (index == GWL_EXSTYLE) {
        v = w->exStyle | (w->topmost ? WS_EX_TOPMOST : 0);
    }
    return static_cast<LONG>(v);
}

// The minimise and maximise bits of value are dropped; ShowWindow changes those states. The insets
// stay as they are until SetWindowPos recomputes them with SWP_FRAMECHANGED.
LONG SetWindowLong(HWND hwnd, int32_t index, LONG value) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    DWORD v = static_cast<DWORD>(value);
    if (index == GWL_STYLE) {
        // The show state bits live in the flags; changing WS_VISIBLE shows or hides.
        w->style = v & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        bool wantVisible = (v & WS_VISIBLE) != 0;
        if (wantVisible != w->visible) {
            w->visible = wantVisible;
            GetBackend().SyncWindow(*w);
        }
    } else if (index == GWL_EXSTYLE) {
        w->exStyle = v & ~WS_EX_TOPMOST;
        w->topmost = (v & WS_EX_TOPMOST) != 0;
    } else {
        return 0;
    }
    return old;
}

// GWL_USERDATA is negative, so it cannot collide with a slot number; a class with 2 extra slots
// accepts 0 and 1. Null means an empty slot as well as a failed call.
void* GetWindowPtr(HWND hwnd, int32_t index) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return nullptr;
    if (index == GWL_USERDATA) return w->userData;
    if (index >= 0 && static_cast<size_t>(index) < w->extra.size()) return w->extra[static_cast<size_t>(index)];
    return nullptr;
}

// Stores the bare pointer. DestroyWindow does not free it, so whoever set it keeps ownership.
void* SetWindowPtr(HWND hwnd, int32_t index, void* value) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return nullptr;
    void** slot = nullptr;
    if (index == GWL_USERDATA) {
        slot = &w->userData;
    } else if (index >= 0 && static_cast<size_t>(index) < w->extra.size()) {
        slot = &w->extra[static_cast<size_t>(index)];
    } else {
        return nullptr;
    }
    void* old = *slot;
    *slot = value;
    return old;
}

WNDPROC GetWindowProc(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w ? w->proc : nullptr;
}

// Changes this window alone: windows created later still get the procedure of their class. A null
// proc is refused and the current one stays.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    KpWindowObject* w = Live(hwnd);
    if (!w || !proc) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    w->title = text ? text : "";
    if (KpDialogData* d = DialogOf(hwnd)) DialogChanged(*d);
    GetBackend().SyncWindow(*w);
    return 1;
}

std::string GetWindowText(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w ? w->title : std::string();
}

HWND GetForegroundWindow() {
    GetBackend();
    return St().foreground;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!Live(hwnd)) return 0;
    FocusEvent(hwnd);
    return 1;
}

}  // namespace kp
