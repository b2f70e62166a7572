// Modeless dialogs built from a template record: static labels, edit boxes and push buttons.
//
// The platform draws a dialog itself over its owner's client area, as the top layer of every
// frame presented to the owner (PresentFrame), so it shows in a window, in full screen and in
// headless captures, and the owner's frames go on under it. A dialog has no native window:
// its outer rectangle is in screen coordinates like any window's, kept inside the owner's
// client area (SetWindowPos moves it there, clamped). Dialog units convert with the base units
// of the template's font (its face through the platform's face mapping).
//
// The dialog is a window: SetWindowPos, SetWindowText, ShowWindow, DestroyWindow, MessageBox
// with the dialog as owner, PostMessage and SendMessage apply to it. Showing it brings it to
// the front: keyboard and text go to it while it is in front; a click on the owner gives the
// keyboard back to the owner, a click on the dialog takes it again; pointer messages over the
// dialog go to it. Switching between the program's own windows sends no WM_ACTIVATEAPP.
//
// Keys, handled by the dialog's own procedure (so a dispatched message is enough;
// IsDialogMessage dispatches the messages of the dialog and its items): Tab and Shift+Tab
// move between tab stops; Enter acts as the default button (IDOK) while it is enabled;
// Escape is IDCANCEL; in an edit, Backspace, Delete, Left, Right, Home and End work on whole
// CP932 characters, and WM_CHAR bytes (CP932, lead byte first) are typed at the caret. A
// control byte is never text. An edit holds at most kDialogEditLimit bytes of whole
// characters; a character from the user-defined area 0xF040-0xF9FC is dropped (no font draws
// it). The close box of the caption posts WM_CLOSE to the dialog.
//
// The dialog procedure gets WM_INITDIALOG (before CreateDialogIndirect returns), WM_COMMAND
// (low word: the item id; IDOK, IDCANCEL for the buttons), WM_CLOSE and every other message
// sent to the dialog; it answers true when it handled one. WM_CLOSE that it leaves unhandled
// becomes WM_COMMAND IDCANCEL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message.h"
#include "platform/types.h"

namespace kp {

// Dialog and item styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD WS_GROUP = 0x00020000;        // (same value as WS_MINIMIZEBOX)
constexpr DWORD WS_TABSTOP = 0x00010000;      // (same value as WS_MAXIMIZEBOX)
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
// WM_INITDIALOG: wParam the item that gets the focus unless the procedure sets one.
constexpr UINT WM_INITDIALOG = 0x0110;

// The most bytes an edit box holds.
constexpr int32_t kDialogEditLimit = 32;

enum class DialogItemClass { Static, Edit, Button };

struct DialogItemTemplate {
    DialogItemClass itemClass = DialogItemClass::Static;
    int32_t id = -1;
    std::string text;  // CP932
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;
};

// An extended dialog template, as a record: geometry in dialog units, the font, the items.
struct DialogTemplate {
    DWORD style = 0;
    std::string title;     // CP932
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string faceName;  // CP932
    int32_t pointSize = 9;
    int32_t weight = 400;
    uint8_t charSet = 128;
    std::vector<DialogItemTemplate> items;
};

using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the modeless dialog (hidden unless the template has WS_VISIBLE) owned by `owner`,
// sends WM_INITDIALOG, and returns it; null without a live owner, template or procedure.
HWND CreateDialogIndirect(HWND owner, const DialogTemplate* dialogTemplate, DLGPROC proc);
// The item of the dialog with the id, or null.
HWND GetDlgItem(HWND dialog, int32_t id);
// Copies the item's text into buffer (at most maxCount - 1 bytes and a terminating zero),
// whole characters only: a double-byte character that would not fit is left out. Returns the
// bytes copied; 0 for an unknown item or no room.
UINT GetDlgItemText(HWND dialog, int32_t id, char* buffer, int32_t maxCount);
BOOL SetDlgItemText(HWND dialog, int32_t id, const char* text);
// Enables or disables a window or item; returns whether it was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Gives the keyboard focus to a dialog item (its dialog comes to the front) or to a window;
// returns the item or window that had it.
HWND SetFocus(HWND hwnd);
// The focused item of the front dialog, else the foreground window.
HWND GetFocus();
// When the message belongs to the dialog or one of its items, dispatches it and answers true.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// The pixel size of a dialog-unit rectangle of the dialog (for tests and tools).
RECT MapDialogRect(HWND dialog, RECT units);
// Tests and tools: the caret (byte offset) of an edit item and whether the dialog is
// drawn over its owner.
int32_t GetEditCaret(HWND item);

}  // namespace kp
