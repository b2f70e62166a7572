// Shared state of the platform's window, message, timer and input families, and the
// interface of the two backends (SDL, headless). Included only by platform/ sources.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "platform/accel.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/types.h"
#include "platform/window.h"

struct KpWindowObject {
    bool alive = true;
    std::string className;
    kp::WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string title;          // CP932
    RECT rect{};                // outer, screen coordinates
    RECT insets{};              // frame thickness: left, top, right, bottom
    RECT restoreRect{};         // outer rectangle before maximise / minimise
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool topmost = false;
    void* userData = nullptr;
    std::vector<void*> extra;
    HWND parent = nullptr;
    bool paintPending = false;
    RECT invalid{};
    std::vector<uint32_t> frame;  // the frame as presented (0x??RRGGBB)
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    void* native = nullptr;       // backend data
    HICON bigIcon = nullptr;      // WM_SETICON slots
    HICON smallIcon = nullptr;
    // Dialogs and their items (platform/dialog_box.h) are drawn by the platform over their
    // owner: no native window, never the "first" window, found under the cursor before it.
    bool overlay = false;
    bool enabled = true;
    bool imeOpen = true;                          // the input method's open status
    std::shared_ptr<struct KpDialogData> dialog;  // a dialog's own data (null for items)
    // Presenting under a dialog: the owner's frame without the dialogs, and where dialog
    // pixels were last drawn into `frame` (empty: nowhere).
    std::vector<uint32_t> base;
    RECT overlayRect{};
    bool overlayDirty = false;                    // a dialog changed: present even when idle
};

struct KpEventObject {
    bool alive = true;
    bool manualReset = false;
    bool signalled = false;
};

struct KpAccelObject {
    std::vector<kp::ACCEL> entries;
};

struct KpCursorObject {
    int32_t shape = 0;
};

namespace kp::detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Headless() const = 0;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Takes in pending backend input; when none is pending, waits up to `maxMs` for some
    // (headless: the virtual clock moves on by maxMs).
    virtual void Pump(uint32_t maxMs) = 0;
    // Frame thickness for a style (left, top, right, bottom).
    virtual RECT FrameInsets(DWORD style, DWORD exStyle) = 0;
    // Makes the native window follow the object (creates it on first call).
    virtual void SyncWindow(KpWindowObject& w) = 0;
    virtual void DestroyNative(KpWindowObject& w) = 0;
    // Shows the window's frame shadow; dirty is in frame coordinates.
    virtual void Present(KpWindowObject& w, const RECT& dirty) = 0;
    // Reads back what the window shows (SDL: renderer output at window size).
    virtual bool ReadBack(KpWindowObject& w, std::vector<uint32_t>& px, int32_t& width, int32_t& height) = 0;
    // A real box (texts UTF-8); returns the button id.
    virtual int32_t ShowMessageBox(KpWindowObject* owner, const std::string& text,
                                   const std::string& caption, uint32_t type) = 0;
    virtual void WarpCursor(KpWindowObject* w, POINT client) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetMouseCapture(bool on) = 0;
    virtual SIZE DesktopSize() = 0;
    // Gives the native window an icon (pixels 0xAARRGGBB, top row first); headless: nothing.
    virtual void ShowIcon(KpWindowObject& w, int32_t width, int32_t height, const std::vector<uint32_t>& argb) {}
    // Text input with the input method on or off; area: where the composition shows (client
    // coordinates of the top-level window), null for none.
    virtual void SetTextInput(bool on, const RECT* area) {}
};

// The backend: the one kp::StartBackend started, else chosen on first use (KEST_PLATFORM,
// else DISPLAY / WAYLAND_DISPLAY, falling back to headless with a line on standard error).
Backend& GetBackend();
// Null when SDL cannot start; `why` then says what SDL said.
std::unique_ptr<Backend> MakeSdlBackend(std::string& why);
std::unique_ptr<Backend> MakeHeadlessBackend();

struct State {
    std::vector<std::unique_ptr<KpWindowObject>> windows;  // never freed: stale handles stay safe
    std::deque<MSG> queue;
    HWND foreground = nullptr;
    HWND capture = nullptr;
    POINT cursor{0, 0};
    int32_t showCount = 0;
    HCURSOR cursorShape = nullptr;
    SIZE screenOverride{0, 0};      // headless SetScreenSize
    SIZE fullScreenMode{0, 0};      // ChangeDisplaySettings
    bool headlessForeground = true;  // headless: windows may take the foreground
};
State& St();

// A window handle that is live, or null.
KpWindowObject* Live(HWND hwnd);
// Client origin in screen coordinates.
POINT ClientOrigin(const KpWindowObject& w);
SIZE ClientSize(const KpWindowObject& w);
// Applies a new outer rectangle and frame; sends WM_MOVE when the client origin changes and
// WM_SIZE (sizeType) when the client size changes or forceSize is set. No native sync.
void SetGeometry(KpWindowObject& w, const RECT& outer, const RECT& insets, WPARAM sizeType, bool forceSize);
// The screen size as the engine sees it (full-screen mode, headless setting, desktop).
SIZE ScreenSize();
// The window under a screen point (visible, client contains it), else null.
HWND WindowAt(POINT screen);
// WM_SETICON of the default window procedure (platform/icon.cpp).
LRESULT SetWindowIconSlot(HWND hwnd, WPARAM which, HICON icon);
// First live window, or null.
HWND FirstWindow();
// The foreground window when live, else the first live window (or null).
HWND FrontWindow();
// Sets the full-screen mode (0 x 0: back to the desktop) and lets every native window follow.
void SetFullScreenMode(SIZE mode);

// Takes in everything due: backend input (without waiting), script lines, timers, the
// developer channel.
void TakeInput();
// The developer channel (dev_channel.cpp): takes in what arrived; whether a complete payload
// waits; dispatches the waiting payloads as WM_COPYDATA (inside PeekMessage, as a message
// sent by another program is); and the headless pump's real wait while the channel is open
// (false: no channel or no pacing, the virtual clock moves as usual).
void PollDevChannel();
bool DevPayloadWaiting();
void DeliverDevPayloads();
bool DevChannelWait(uint32_t maxMs, uint32_t& waitedMs);
// Milliseconds until the next timer or script deadline; false when there is none.
bool NextDeadline(uint32_t& msFromNow);
void FireDueTimers();
void DropWindowTimers(HWND hwnd);
bool ScriptNextDeadline(uint32_t now, uint32_t& msFromNow);
void ScriptFeedDue();
// Debug output as the program writes it (CP932), for the script's text waits.
void ScriptSawDebugText(const char* text);
void LoadScriptFromEnvironment();
bool LoadScriptText(const std::string& text, const std::string& name);

// Input events (from the SDL backend, the script and the headless controls).
void KeyEvent(uint32_t vk, bool down, bool repeat);
void MouseMoveScreen(POINT screen);
void MouseMoveClient(HWND hwnd, int32_t x, int32_t y);
void ButtonEvent(int32_t button, bool down);
void WheelEvent(int32_t delta);
void TextEvent(const std::string& utf8);
void CloseEvent(HWND hwnd);
void FocusEvent(HWND hwnd);  // null: the application lost the foreground
void ClearKeysDown();
void SetButtonKey(uint32_t vk, bool down);  // VK_LBUTTON etc., no message
// The key state as of the messages taken from the queue (GetKeyState, accelerators).
void SyncKeyMessage(const MSG& m);
bool SyncKeyDown(uint32_t vk);
// Key table bits for WM_* lParam and accelerators.
bool KeyDown(uint32_t vk);
WPARAM MouseKeyFlags();

// Dialog overlays (platform/dialog_box.cpp): the visible dialogs owned by a window, newest
// last; drawing them into a frame (platform/dialog_draw.cpp).
std::vector<KpWindowObject*> OverlayDialogs(const KpWindowObject& owner);
bool OverlayNeedsPresent(HWND owner);
// Presents again, over the last frame, the dialogs that changed since (typing, focus, a
// press): the engine presents nothing on idle frames, and a dialog must still show its edits.
void PresentChangedOverlays();
// Draws the dialogs over `frame` (the owner's client pixels); returns the rectangle touched.
RECT DrawOverlayDialogs(KpWindowObject& owner, uint32_t* frame, int32_t width, int32_t height);
// Keeps a dialog's outer rectangle inside its owner's client area.
void ClampDialogRect(const KpWindowObject& dialog, RECT& r);
// The top-level window a window belongs to (a dialog's owner, an item's dialog's owner).
HWND TopLevelOf(HWND hwnd);
// The input method follows the window that has the keyboard (SDL text input on or off).
void UpdateTextInput();
// Composition text of the input method (UTF-8; empty: none) for the focused edit.
void CompositionEvent(const std::string& utf8);

// Message boxes: the queued answers and the record of every box.
void QueueAnswer(int32_t answer);

// Posts without validating hwnd (internal).
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// True when a WM_TIMER for (hwnd, id) is waiting in the queue.
bool TimerMessagePending(HWND hwnd, uint32_t id);

}  // namespace kp::detail
