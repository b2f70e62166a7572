// Modeless dialogs drawn by the platform: creation from a template record, the item calls,
// focus, and the dialog's own handling of keys, text and clicks (see dialog_box.h).
#include <algorithm>

#include "platform/dialog.h"
#include "platform/dialog_box.h"
#include "platform/dialog_internal.h"
#include "platform/keyboard.h"
#include "platform/text.h"

// Runs when the last shared_ptr to the data goes, which can be at the end of a DialogProc call
// that destroyed its own dialog. The device context goes first, so that the font is not deleted
// while a context could still have it selected.
KpDialogData::~KpDialogData() {
    if (dc) kp::DeleteDC(dc);
    if (font) kp::DeleteObject(font);
}

namespace kp {
using namespace detail;

namespace {

constexpr WPARAM BN_CLICKED = 0;
// A lead byte waits for its trail byte; the pair is typed as one character.
uint8_t pendingLead = 0;

// Rounds half away from zero, the same on both sides: 7 * 6 / 4 is 10.5 and gives (84 + 4) / 8 =
// 11, and -7 gives -11. The product is taken in 64 bits so that it cannot overflow. den must be
// positive.
int32_t MulDivRound(int32_t v, int32_t num, int32_t den) {
    const int64_t p = static_cast<int64_t>(v) * num;
    return static_cast<int32_t>(p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den)));
}

// Null when nothing has the focus (index -1) or the index is out of range. The pointer goes into
// the items vector, so adding items would invalidate it.
KpDialogItem* FocusedItem(KpDialogData& d) {
    return d.focus >= 0 && static_cast<size_t>(d.focus) < d.items.size() ? &d.items[static_cast<size_t>(d.focus)]
                                                                            : nullptr;
}

// With duplicate ids the first item in template order wins; -1 when there is none.
int32_t IndexOf(KpDialogData& d, int32_t id) {
    for (size_t i = 0; i < d.items.size(); ++i) {
        if (d.items[i].id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Focusable(const KpDialogItem& item) {
    return (item.style & WS_TABSTOP) != 0 && item.hwnd->enabled && item.itemClass != DialogItemClass::Static;
}

// The start of the character before `pos` (whole characters, walked from the start).
int32_t PrevChar(const std::string& s, int32_t pos) {
    // Stepping back from pos is not possible, because a trail byte can have the value of a lead
    // byte or of plain ASCII. For a one-byte character followed by a two-byte one, pos 3 gives 1;
    // pos 0 gives 0.
    int32_t i = 0, last = 0;
    while (i < pos) {
        last = i;
        i += static_cast<int32_t>(SjisCharLen(s, static_cast<size_t>(i)));
    }
    return last;
}

int32_t NextChar(const std::string& s, int32_t pos) {
    if (pos >= static_cast<int32_t>(s.size())) return pos;
    return pos + static_cast<int32_t>(SjisCharLen(s, static_cast<size_t>(pos)));
}

// The longest prefix of whole characters of at most `limit` bytes.
size_t WholePrefix(const std::string& s, size_t limit) {
    // A double-byte character that would straddle the limit is left out whole: two of them with a
    // limit of 3 give 2.
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = SjisCharLen(s, i);
        if (i + n > limit) break;
        i += n;
    }
    return i;
}

void SetFocusIndex(KpDialogData& d, int32_t index) {
    // Focusing the same item again keeps its caret and a waiting lead byte.
    if (d.focus == index) return;
    d.focus = index;
    // Otherwise a lead byte typed in one edit would be joined to the first byte typed in the next.
    pendingLead = 0;
    if (KpDialogItem* item = FocusedItem(d); item && item->itemClass == DialogItemClass::Edit) {
        item->caret = static_cast<int32_t>(item->text.size());
        ScrollEditToCaret(d, *item);
    }
    DialogChanged(d);
    // The area for text input follows the focused edit, so the backend has to be told of each
    // change of focus.
    UpdateTextInput();
}

void MoveTab(KpDialogData& d, bool back) {
    const int32_t n = static_cast<int32_t>(d.items.size());
    if (n == 0) return;
    int32_t i = d.focus;
    for (int32_t step = 0; step < n; ++step) {
        // Wraps at both ends and also copes with no focus (-1): forward then starts at item 0,
        // back at the last one. After n steps the search is back where it began, so a dialog
        // without a focusable item ends the loop with its focus unchanged.
        i = back ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n;
        if (Focusable(d.items[static_cast<size_t>(i)])) {
            SetFocusIndex(d, i);
            return;
        }
    }
}

// WM_COMMAND for an item, through the dialog procedure (which may destroy the dialog).
void Command(KpDialogData& d, int32_t id) { SendMessage(d.self, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The caret is a byte offset that has to stay on a character boundary, so moves and erasures go by
// PrevChar and NextChar. Keys that are not listed return before the redraw request.
void EditKey(KpDialogData& d, KpDialogItem& e, uint32_t vk) {
    const int32_t size = static_cast<int32_t>(e.text.size());
    switch (vk) {
    case VK_LEFT: e.caret = PrevChar(e.text, e.caret); break;
    case VK_RIGHT: e.caret = NextChar(e.text, e.caret); break;
    case VK_HOME: e.caret = 0; break;
    case VK_END: e.caret = size; break;
    case VK_BACK:
        if (e.caret > 0) {
            const int32_t from = PrevChar(e.text, e.caret);
            e.text.erase(static_cast<size_t>(from), static_cast<size_t>(e.caret - from));
            e.caret = from;
        }
        break;
    case VK_DELETE:
        if (e.caret < size) e.text.erase(static_cast<size_t>(e.caret), static_cast<size_t>(NextChar(e.text, e.caret) - e.caret));
        break;
    default: return;
    }
    ScrollEditToCaret(d, e);
    DialogChanged(d);
}


void EditChar(KpDialogData& d, KpDialogItem& e, uint8_t byte) {
    std::string ch;
    // Checked before anything else, because the second byte of a pair may itself look like a lead
    // byte, a letter or a backslash. Lead 0x82 with 0xA0 makes code 0x82A0 and goes in as two
    // bytes at once.
    if (pendingLead) {
        ch = {static_cast<char>(pendingLead), static_cast<char>(byte)};
        pendingLead = 0;
        const uint32_t code = (static_cast<uint32_t>(static_cast<uint8_t>(ch[0])) << 8) | byte;
        if (code >= 0xF040 && code <= 0xF9FC) return;  // user-defined area: no font draws it
    } else if (IsSjisLead(byte)) {
        pendingLead = byte;
        return;
    } else {
        if (byte < 0x20 || byte == 0x7F) return;  // control bytes are editing keys, never text
        ch = std::string(1, static_cast<char>(byte));
    }
    // The limit counts bytes, and a character that does not fit is dropped whole, so no half of a
    // pair gets into the text.
    if (e.text.size() + ch.size() > static_cast<size_t>(kDialogEditLimit)) return;
    e.text.insert(static_cast<size_t>(e.caret), ch);
    e.caret += static_cast<int32_t>(ch.size());
    ScrollEditToCaret(d, e);
    DialogChanged(d);
}

// Where items overlap, the earliest in the template is hit. Static and disabled items are reported
// too; the caller sorts them out. Right and bottom edges are outside, so items that touch do not
// share a pixel.
int32_t ItemAt(KpDialogData& d, int32_t x, int32_t y) {
    for (size_t i = 0; i < d.items.size(); ++i) {
        const RECT& r = d.items[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int32_t>(i);
    }
    return -1;
}

bool InRect(const RECT& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The caret position nearest to x (client pixels) in an edit.
int32_t CaretAt(KpDialogData& d, KpDialogItem& e, int32_t x) {
    // Turns the window position into a distance from the start of the text: the text begins 3
    // pixels inside the edit and is shifted left by the scroll.
    const int32_t target = x - (e.rect.left + 3) + e.scroll;
    int32_t pos = 0, pen = 0;
    while (pos < static_cast<int32_t>(e.text.size())) {
        const int32_t next = NextChar(e.text, pos);
        const int32_t w = DialogTextWidth(d, e.text, static_cast<size_t>(pos), static_cast<size_t>(next));
        // The caret goes before a character when x is in its left half. With two characters 8
        // pixels wide, target 11 stops after the first (11 < 8 + 4) and target 12 after the
        // second. Left of the text gives 0, right of it the end.
        if (target < pen + w / 2) break;
        pen += w;
        pos = next;
    }
    return pos;
}

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    // Items forward everything to their dialog.
    if (!w->dialog) return Live(w->parent) ? SendMessage(w->parent, message, wParam, lParam) : 0;
    // The dialog procedure may destroy the dialog during any call below; this reference keeps the
    // data, and with it d and its items, valid until the function returns.
    std::shared_ptr<KpDialogData> keep = w->dialog;
    KpDialogData& d = *keep;
    switch (message) {
    case WM_KEYDOWN: {
        const uint32_t vk = wParam;
        if (vk == VK_TAB) {
            MoveTab(d, KeyDown(VK_SHIFT));
            return 0;
        }
        if (vk == VK_RETURN) {
            // Enter works whatever has the focus, even nothing, but needs an enabled IDOK item.
            // Escape below sends IDCANCEL even when the dialog has no such item.
            const int32_t ok = IndexOf(d, IDOK);
            if (ok >= 0 && d.items[static_cast<size_t>(ok)].hwnd->enabled) Command(d, IDOK);
            return 0;
        }
        if (vk == VK_ESCAPE) {
            Command(d, IDCANCEL);
            return 0;
        }
        KpDialogItem* item = FocusedItem(d);
        if (!item) return 0;
        if (item->itemClass == DialogItemClass::Edit) EditKey(d, *item, vk);
        else if (item->itemClass == DialogItemClass::Button && vk == VK_SPACE && item->hwnd->enabled) Command(d, item->id);
        return 0;
    }
    case WM_CHAR: {
        KpDialogItem* item = FocusedItem(d);
        // A double-byte character arrives as two of these messages, one byte each; EditChar joins
        // them.
        if (item && item->itemClass == DialogItemClass::Edit && item->hwnd->enabled) {
            EditChar(d, *item, static_cast<uint8_t>(wParam));
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // The close box lies above the client area, at negative y, so it is tested before the
        // items. The press is just remembered here; the release decides.
        if (InRect(DialogCloseBox(*w), x, y)) {
            d.closePressed = true;
            return 0;
        }
        const int32_t i = ItemAt(d, x, y);
        if (i < 0) return 0;
        KpDialogItem& item = d.items[static_cast<size_t>(i)];
        // Unlike MoveTab, a click does not ask for WS_TABSTOP: an enabled button or edit without
        // it can still take the focus.
        if (!item.hwnd->enabled || item.itemClass == DialogItemClass::Static) return 0;
        SetFocusIndex(d, i);
        if (item.itemClass == DialogItemClass::Edit) {
            item.caret = CaretAt(d, item, x);
            ScrollEditToCaret(d, item);
        } else {
            item.pressed = true;
        }
        // Needed even after SetFocusIndex, which does nothing when the item already had the focus,
        // while the caret or the pressed look has changed.
        DialogChanged(d);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (d.closePressed) {
            d.closePressed = false;
            // Releasing outside the box takes the press back without closing.
            if (InRect(DialogCloseBox(*w), x, y)) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        for (KpDialogItem& item : d.items) {
            if (!item.pressed) continue;
            // Cleared before the command runs, so that a procedure which pumps messages does not
            // find the button still pressed. A release outside the button clears it without a
            // command.
            item.pressed = false;
            DialogChanged(d);
            if (InRect(item.rect, x, y) && item.hwnd->enabled) {
                Command(d, item.id);
                // The procedure may have destroyed the dialog or changed its items, so the loop
                // does not go on after a command.
                break;
            }
        }
        return 0;
    }
    case WM_CLOSE:
        // A close that the procedure leaves alone is a cancel.
        if (!d.proc(hwnd, message, wParam, lParam) && Live(hwnd)) Command(d, IDCANCEL);
        return 0;
    default:
        // WM_COMMAND from Command ends up here, as do messages forwarded from items, which then
        // carry the dialog's handle.
        return d.proc(hwnd, message, wParam, lParam);
    }
}

HWND MakeItemWindow(HWND dialog) {
    // The window list owns the object; the raw pointer stays good when the list grows, since the
    // object itself does not move. Its dialog member stays empty, which is how DialogProc tells an
    // item from a dialog.
    auto owned = std::make_unique<KpWindowObject>();
    KpWindowObject* w = owned.get();
    St().windows.push_back(std::move(owned));
    w->className = "#item";
    w->proc = DialogProc;
    w->parent = dialog;
    w->overlay = true;
    w->visible = true;
    return w;
}

}  // namespace

namespace detail {

// Takes the handle of a dialog or of one of its items. The result is borrowed from the window's
// shared_ptr and must not be kept across calls that may destroy the dialog.
KpDialogData* DialogOf(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return nullptr;
    if (w->dialog) return w->dialog.get();
    if (w->overlay && Live(w->parent) && w->parent->dialog) return w->parent->dialog.get();
    return nullptr;
}

KpDialogItem* ItemOf(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    if (!w || w->dialog) return nullptr;
    KpDialogData* d = DialogOf(hwnd);
    if (!d) return nullptr;
    for (KpDialogItem& item : d->items) {
        if (item.hwnd == hwnd) return &item;
    }
    return nullptr;
}

HWND TopLevelOf(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    // An item needs two steps, to its dialog and on to the owner. The guard ends the walk should
    // the parents form a loop; a dead parent gives null.
    for (int guard = 0; w && w->overlay && guard < 4; ++guard) w = Live(w->parent);
    return w;
}

std::vector<KpWindowObject*> OverlayDialogs(const KpWindowObject& owner) {
    std::vector<KpWindowObject*> out;
    for (auto& w : St().windows) {
        if (w->alive && w->visible && w->dialog && w->parent == &owner) out.push_back(w.get());
    }
    return out;
}

bool OverlayNeedsPresent(HWND owner) {
    KpWindowObject* w = Live(owner);
    return w && w->overlayDirty;
}

void DialogChanged(KpDialogData& d) {
    // Marks the owner, not the dialog, because that is the flag OverlayNeedsPresent reads; nothing
    // is drawn here.
    if (KpWindowObject* owner = Live(d.owner)) owner->overlayDirty = true;
}

RECT DialogCloseBox(const KpWindowObject& dialog) {
    const int32_t width = dialog.rect.right - dialog.rect.left;
    // In client coordinates the outer right edge is the width less the left inset. For a width of
    // 200 and a left inset of 3 the box runs from 175 to 195.
    const int32_t right = width - kDialogInsets.left - 2;
    return RECT{right - 20, -kDialogInsets.top + 3, right, -3};
}

void ClampDialogRect(const KpWindowObject& dialog, RECT& r) {
    KpWindowObject* owner = Live(dialog.parent);
    if (!owner) return;
    const POINT o = ClientOrigin(*owner);
    const SIZE s = ClientSize(*owner);
    const int32_t cx = r.right - r.left, cy = r.bottom - r.top;
    // The upper bound is applied first, so a dialog larger than the owner's client area lines up
    // with its left and top edges. In a client area 640 wide starting at 0, a 200 wide dialog at
    // 500 moves to 440, and a 700 wide one to 0.
    const int32_t x = std::max(o.x, std::min(r.left, o.x + s.cx - cx));
    const int32_t y = std::max(o.y, std::min(r.top, o.y + s.cy - cy));
    r = RECT{x, y, x + cx, y + cy};
}

void UpdateTextInput() {
    Backend& backend = GetBackend();
    KpWindowObject* fg = Live(St().foreground);
    if (!fg) return;
    KpDialogData* d = DialogOf(fg);
    // The IME state is kept on the dialog window, not on its items, so it is shared by all edits
    // of the dialog.
    KpWindowObject* holder = d ? Live(d->self) : fg;
    const bool open = holder && holder->imeOpen;
    RECT area{};
    bool haveArea = false;
    if (d) {
        if (KpDialogItem* item = FocusedItem(*d); item && item->itemClass == DialogItemClass::Edit) {
            KpWindowObject* top = Live(TopLevelOf(d->self));
            if (top) {
                const POINT o = ClientOrigin(*top);
                // A non-null top means that TopLevelOf found d->self live, so it can be
                // dereferenced. The area passed on is relative to the top-level window's client
                // area.
                const POINT c = ClientOrigin(*Live(d->self));
                area = RECT{c.x - o.x + item->rect.left, c.y - o.y + item->rect.top, c.x - o.x + item->rect.right,
                            c.y - o.y + item->rect.bottom};
                haveArea = true;
            }
        }
    }
    backend.SetTextInput(open, haveArea ? &area : nullptr);
}

void CompositionEvent(const std::string& utf8) {
    KpDialogData* d = DialogOf(St().foreground);
    if (!d) return;
    KpDialogItem* item = FocusedItem(*d);
    if (!item || item->itemClass != DialogItemClass::Edit) return;
    std::string sjis;
    if (!utf8.empty() && !Utf8ToSjis(utf8, sjis)) sjis.clear();  // shown once it converts
    if (item->composition == sjis) return;
    // Kept apart from the item's text, so an unfinished composition is not returned by
    // GetDlgItemText. An empty string ends it.
    item->composition = sjis;
    DialogChanged(*d);
}

}  // namespace detail

HWND CreateDialogIndirect(HWND owner, const DialogTemplate* t, DLGPROC proc) {
    // An owner that is itself a dialog or an item is replaced by its top-level window, so dialogs
    // do not nest.
    KpWindowObject* ownerWindow = Live(TopLevelOf(owner));
    if (!ownerWindow || !t || !proc) return nullptr;
    auto owned = std::make_unique<KpWindowObject>();
    KpWindowObject* w = owned.get();
    St().windows.push_back(std::move(owned));
    w->className = "#dialog";
    w->proc = DialogProc;
    // The visible bit is held back and acted on at the end, so that the dialog appears after
    // WM_INITDIALOG has filled it.
    w->style = t->style & ~WS_VISIBLE;
    w->title = t->title;
    w->parent = ownerWindow;
    w->overlay = true;
    w->insets = kDialogInsets;
    auto d = std::make_shared<KpDialogData>();
    d->self = w;
    d->owner = ownerWindow;
    d->proc = proc;
    // Has to come before MapDialogRect, which finds the dialog's base units through this member
    // and would otherwise use its default.
    w->dialog = d;
    OpenDialogFont(*d, *t);
    const RECT client = MapDialogRect(w, RECT{0, 0, t->cx, t->cy});
    const RECT at = MapDialogRect(w, RECT{t->x, t->y, t->x, t->y});
    const POINT o = ClientOrigin(*ownerWindow);
    // The template's position counts from the owner's client area and its size is that of the
    // client area, so the insets are added to get the outer size.
    w->rect = RECT{o.x + at.left, o.y + at.top, o.x + at.left + client.right + kDialogInsets.left + kDialogInsets.right,
                   o.y + at.top + client.bottom + kDialogInsets.top + kDialogInsets.bottom};
    ClampDialogRect(*w, w->rect);
    w->restoreRect = w->rect;
    for (const DialogItemTemplate& it : t->items) {
        KpDialogItem item;
        item.hwnd = MakeItemWindow(w);
        item.itemClass = it.itemClass;
        item.id = it.id;
        item.style = it.style;
        item.text = it.text.substr(0, WholePrefix(it.text, it.itemClass == DialogItemClass::Edit ? kDialogEditLimit : it.text.size()));
        item.rect = MapDialogRect(w, RECT{it.x, it.y, it.x + it.cx, it.y + it.cy});
        item.hwnd->enabled = (it.style & WS_DISABLED) == 0;
        d->items.push_back(std::move(item));
    }
    int32_t first = -1;
    for (size_t i = 0; i < d->items.size() && first < 0; ++i) {
        if (Focusable(d->items[i])) first = static_cast<int32_t>(i);
    }
    // The items exist by now, so the procedure can fill, disable or focus them. A nonzero result
    // asks for the default focus, which is given unless the procedure has already set one.
    const LRESULT init = d->proc(w, WM_INITDIALOG, 0, 0);
    // w is read after the procedure may have destroyed it, so window objects must outlast their
    // destruction. ShowWindow is followed by the same check.
    if (!w->alive) return nullptr;
    if (init && d->focus < 0) d->focus = first;
    if (t->style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return w->alive ? w : nullptr;
}

HWND GetDlgItem(HWND dialog, int32_t id) {
    KpWindowObject* w = Live(dialog);
    if (!w || !w->dialog) return nullptr;
    const int32_t i = IndexOf(*w->dialog, id);
    return i >= 0 ? w->dialog->items[static_cast<size_t>(i)].hwnd : nullptr;
}

UINT GetDlgItemText(HWND dialog, int32_t id, char* buffer, int32_t maxCount) {
    KpDialogItem* item = ItemOf(GetDlgItem(dialog, id));
    if (!buffer || maxCount <= 0) return 0;
    // Done before the item is checked, so an unknown id leaves an empty string and not old
    // contents.
    buffer[0] = '\0';
    if (!item) return 0;
    // One byte is kept for the terminator and the cut falls between characters: two double-byte
    // characters with maxCount 4 give 2 bytes.
    const size_t n = WholePrefix(item->text, static_cast<size_t>(maxCount - 1));
    item->text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL SetDlgItemText(HWND dialog, int32_t id, const char* text) {
    HWND hwnd = GetDlgItem(dialog, id);
    KpDialogItem* item = ItemOf(hwnd);
    if (!item) return 0;
    const std::string t = text ? text : "";
    item->text = t.substr(0, WholePrefix(t, item->itemClass == DialogItemClass::Edit ? kDialogEditLimit : t.size()));
    // The old caret could lie past the end of the new text or inside a character, so it goes to
    // the end.
    item->caret = static_cast<int32_t>(item->text.size());
    item->scroll = 0;
    KpDialogData* d = DialogOf(hwnd);
    ScrollEditToCaret(*d, *item);
    DialogChanged(*d);
    return 1;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    // The result is the state before the call: 1 when the window was disabled. A dead handle also
    // gives 0.
    const BOOL wasDisabled = w->enabled ? 0 : 1;
    if (w->enabled != (enable != 0)) {
        w->enabled = enable != 0;
        if (KpDialogData* d = DialogOf(hwnd)) DialogChanged(*d);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w && w->enabled ? 1 : 0;
}

// Each dialog remembers its own focused item; it counts while the dialog's own window is in the
// foreground. Otherwise the foreground window itself is returned, or null.
HWND GetFocus() {
    HWND fg = St().foreground;
    KpWindowObject* w = Live(fg);
    if (w && w->dialog) {
        if (KpDialogItem* item = FocusedItem(*w->dialog)) return item->hwnd;
    }
    return w;
}

HWND SetFocus(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    const HWND before = GetFocus();
    if (!w) return before;
    KpDialogData* d = DialogOf(hwnd);
    if (d) {
        // ItemOf returns an address inside the items vector, so the difference of the pointers is
        // the index.
        if (KpDialogItem* item = ItemOf(hwnd)) SetFocusIndex(*d, static_cast<int32_t>(item - d->items.data()));
        KpWindowObject* dialog = Live(d->self);
        // A dialog that is still hidden, as during WM_INITDIALOG, just records the item. The same
        // holds while no window is in the foreground.
        if (dialog && dialog->visible && St().foreground != dialog && St().foreground) FocusEvent(dialog);
    } else if (St().foreground != w) {
        FocusEvent(w);
    }
    return before;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    KpWindowObject* w = Live(dialog);
    if (!w || !w->dialog || !msg) return 0;
    if (msg->hwnd != dialog && DialogOf(msg->hwnd) != w->dialog.get()) return 0;
    // The message is dispatched here, with Tab, Enter and Escape handled in DialogProc, so a
    // caller that gets 1 must not dispatch it again.
    DispatchMessage(msg);
    return 1;
}

RECT MapDialogRect(HWND dialog, RECT u) {
    KpDialogData* d = DialogOf(dialog);
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
    // With the default 6 by 13, a width of 100 becomes 150 and a height of 8 becomes 13.
    const SIZE b = d ? d->base : SIZE{6, 13};
    return RECT{MulDivRound(u.left, b.cx, 4), MulDivRound(u.top, b.cy, 8), MulDivRound(u.right, b.cx, 4),
                MulDivRound(u.bottom, b.cy, 8)};
}

// A byte offset into the CP932 text, not a count of characters; -1 when the handle is not a dialog
// item.
int32_t GetEditCaret(HWND hwnd) {
    KpDialogItem* item = ItemOf(hwnd);
    return item ? item->caret : -1;
}

}  // namespace kp
