// The data of a dialog drawn by the platform (platform/dialog_box.h): its items, focus,
// font and base units. Included only by platform/ sources.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/dialog_box.h"
#include "platform/font.h"
#include "platform/internal.h"

struct KpDialogItem {
    HWND hwnd = nullptr;
    kp::DialogItemClass itemClass = kp::DialogItemClass::Static;
    int32_t id = -1;
    DWORD style = 0;
    std::string text;         // CP932
    RECT rect{};              // client pixels of the dialog
    int32_t caret = 0;        // edits: byte offset, always at a character boundary
    int32_t scroll = 0;       // edits: pixels of text scrolled out on the left
    std::string composition;  // edits: the input method's text in progress (CP932)
    bool pressed = false;     // buttons: held down by the mouse
};

// One glyph as the dialog draws it: a 1-bit mask unpacked to bytes.
struct KpDialogGlyph {
    int32_t advance = 0;
    int32_t left = 0, top = 0;  // from the pen: left of the box, top above the baseline
    int32_t width = 0, height = 0;
    std::vector<uint8_t> mask;
};

struct KpDialogData {
    HWND self = nullptr;
    HWND owner = nullptr;
    kp::DLGPROC proc = nullptr;
    std::vector<KpDialogItem> items;
    int32_t focus = -1;          // index of the focused item, -1 for none
    SIZE base{6, 13};            // dialog base units of the font
    HFONT font = nullptr;
    HDC dc = nullptr;
    int32_t ascent = 10, lineHeight = 13;
    std::map<uint32_t, KpDialogGlyph> glyphs;
    bool closePressed = false;
    ~KpDialogData();
};

namespace kp::detail {

// The dialog of a dialog window or of one of its items (null for other windows).
KpDialogData* DialogOf(HWND hwnd);
// The item record of an item window, else null.
KpDialogItem* ItemOf(HWND hwnd);
// Fonts and measuring (platform/dialog_draw.cpp).
void OpenDialogFont(KpDialogData& d, const kp::DialogTemplate& t);
const KpDialogGlyph& DialogGlyph(KpDialogData& d, uint32_t code);
int32_t DialogTextWidth(KpDialogData& d, const std::string& sjis, size_t from, size_t to);
// The close box in client coordinates of the dialog (above the client: negative top).
RECT DialogCloseBox(const KpWindowObject& dialog);
// Keeps the caret of a focused edit in view.
void ScrollEditToCaret(KpDialogData& d, KpDialogItem& item);
// Marks the owner so that the next frame is presented with the dialog's change.
void DialogChanged(KpDialogData& d);

// The frame around a dialog's client area.
constexpr RECT kDialogInsets{3, 24, 3, 3};

}  // namespace kp::detail
