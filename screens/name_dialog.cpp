// The name dialog and the name checks (see name_dialog.h).
#include "screens/name_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/text_window.h"
#include "game/ui_events.h"
#include "platform/dialog.h"
#include "platform/ime.h"
#include "platform/text.h"
#include "platform/window.h"
#include "scenario/sc_player.h"

namespace {

// Lets the player edit a family and a given name in a small platform dialog and tests both against
// character rules and refusal lists. The names travel through two file-level buffers:
// AvgSetNameDialogNames fills them, the dialog procedure copies them into the edits when the
// dialog is made, and an accepted OK writes them back for AvgGetNameDialogNames. The buffers must
// therefore be set before AvgOpenNameDialog. AvgWaitNameDialog then runs frames until
// dialogWindow, the shared handle, becomes null, and cleans up after it.
constexpr int32_t kFamilyEdit = 1001;
constexpr int32_t kGivenEdit = 1002;
// Bytes the wait reads to enable OK, bytes OK reads, bytes a name may have (three full-width
// characters).
constexpr int32_t kWaitRead = 9;
// More than the limit is read on purpose: with a read of only 6 bytes an overlong name would look
// like one that just fits, and the limit message could not appear.
constexpr int32_t kOkRead = 15;
constexpr size_t kNameLimit = 6;

// The last names set or accepted. Cancel leaves them alone, and a refused OK puts them back into
// the edits.
std::string familyBuffer;
std::string givenBuffer;
// Null means no dialog is open, which is what ends the wait loop. The procedure clears it when it
// destroys the window itself.
HWND dialogWindow = nullptr;
// The entry in the application's dialog table, 0 while nothing is registered.
int32_t dialogId = 0;
int32_t lastId = 0;

// The longest prefix of whole characters of at most `limit` bytes: a cut never leaves a lone
// lead byte.
std::string WholePrefix(const std::string& s, size_t limit) {
    // Counts a character in only if it ends within the limit. With limit 6, one single-byte
    // character followed by three double-byte ones takes 1, 3 and 5 bytes; the next would reach 7,
    // so the cut falls at 5.
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = kp::SjisCharLen(s, i);
        if (i + n > limit) break;
        i += n;
    }
    return s.substr(0, i);
}

std::string ReadItem(HWND dialog, int32_t id, int32_t bytes) {
    // One byte more than asked for, zeroed, so the text ends with a terminator even when the
    // control is empty. The return copies up to that terminator.
    std::vector<char> buffer(static_cast<size_t>(bytes) + 1, '\0');
    kp::GetDlgItemText(dialog, id, buffer.data(), bytes + 1);
    return buffer.data();
}

void Warn(HWND owner, const char* text, const char* caption) {
    kp::MessageBox(owner, text, caption, kp::MB_OK | kp::MB_ICONWARNING);
}

// The limit message of a name: the program's own format with the number of characters.
void WarnLimit(HWND owner, const char* format) {
    // The 3 is kNameLimit in full-width characters, 6 bytes at two bytes each; the two have to
    // change together.
    char text[128];
    std::snprintf(text, sizeof text, format, 3);
    Warn(owner, text, kp::Lit("制限文字数を超えています"));
}

// Converts a UTF-8 table and appends the null entry at which AvgCheckNameText stops. The pointers
// from Lit are stored as they are, so their strings must live as long as the list.
std::vector<const char*> Converted(const char* const* utf8, size_t count) {
    std::vector<const char*> out;
    for (size_t i = 0; i < count; ++i) out.push_back(kp::Lit(utf8[i]));
    out.push_back(nullptr);
    return out;
}

HWND MainWindow() {
    IKWindow* window = KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance);
    return window != nullptr ? window->GetHandle() : nullptr;
}

// Message hook for the dialog table: it offers each message to the dialog first, which is how Tab,
// Enter and Escape work in a modeless dialog. With no dialog open it reports the message as not
// handled.
bool Receive(void*, kp::MSG* msg) { return dialogWindow != nullptr && kp::IsDialogMessage(dialogWindow, msg); }

void SetImeOpen(HWND hwnd, bool open) {
    // A window may have no input context, in which case nothing changes. A context that was
    // obtained must be released again.
    if (HIMC context = kp::ImmGetContext(hwnd)) {
        kp::ImmSetOpenStatus(context, open ? 1 : 0);
        kp::ImmReleaseContext(hwnd, context);
    }
}

// Whatever way the wait ends (a quit leaves it with the quit exception), nothing of the dialog
// stays behind: the window, its entry in the dialog table and the keys that route to it.
struct DialogGuard {
    ~DialogGuard() {
        // After OK or cancel the procedure has already cleared the handle, so this destroys a
        // window only when the wait was left early.
        if (dialogWindow != nullptr) kp::DestroyWindow(dialogWindow);
        dialogWindow = nullptr;
        // Clearing the id after unregistering keeps a later guard from removing the same entry
        // twice.
        if (dialogId != 0) AvgUnregisterDialog(dialogId);
        dialogId = 0;
        if (IKScPlayer* player = AvgGetScPlayer()) {
            if (IKCDBNode* settings = player->GetSettingsNode()) {
                if (IKCDBDataLong* v = settings->FindLong("win_dialog/active")) v->Set(0);
                if (IKCDBDataLong* v = settings->FindLong("win_dialog/hwnd")) v->Set(0);
            }
        }
    }
};

}  // namespace

const kp::DialogTemplate& AvgNameDialogTemplate() {
    // Built once on the first call and kept, so the reference, and the address AvgCreateNameDialog
    // passes on, stay valid.
    static const kp::DialogTemplate t = [] {
        using kp::DialogItemClass;
        kp::DialogTemplate d;
        d.style = kp::DS_SETFONT | kp::DS_MODALFRAME | kp::WS_POPUP | kp::WS_CAPTION | kp::WS_SYSMENU;
        d.title = "Dialog";
        // The position does not matter here, because AvgOpenNameDialog moves the window before
        // showing it.
        d.x = 0;
        d.y = 0;
        d.cx = 160;
        d.cy = 69;
        d.faceName = "MS UI Gothic";
        d.pointSize = 9;
        d.weight = 400;
        d.charSet = 128;
        const DWORD edit = kp::WS_VISIBLE | kp::WS_BORDER | kp::WS_TABSTOP | kp::ES_AUTOHSCROLL;
        // The labels share the id -1 since no code addresses them; the edits and buttons need
        // their own ids for ReadItem and the WM_COMMAND branches.
        d.items = {
            {DialogItemClass::Static, -1, kp::Lit("姓"), 12, 7, 9, 8, kp::WS_VISIBLE | kp::WS_GROUP},
            {DialogItemClass::Static, -1, kp::Lit("名"), 83, 7, 9, 8, kp::WS_VISIBLE | kp::WS_GROUP},
            {DialogItemClass::Edit, kFamilyEdit, "", 7, 18, 60, 15, edit},
            {DialogItemClass::Edit, kGivenEdit, "", 78, 18, 60, 15, edit},
            {DialogItemClass::Button, kp::IDOK, "OK", 47, 48, 50, 14,
             kp::WS_VISIBLE | kp::WS_TABSTOP | kp::BS_DEFPUSHBUTTON},
            {DialogItemClass::Button, kp::IDCANCEL, kp::Lit("キャンセル"), 103, 48, 50, 14,
             kp::WS_VISIBLE | kp::WS_TABSTOP | kp::BS_PUSHBUTTON},
        };
        return d;
    }();
    return t;
}

const char* const* AvgRefusedGivenNames() {
    // Converted on the first call and not changed afterwards, so the returned pointer stays valid
    // for later callers.
    static const std::vector<const char*> list =
        Converted(AVG_REFUSED_GIVEN_NAMES, sizeof AVG_REFUSED_GIVEN_NAMES / sizeof AVG_REFUSED_GIVEN_NAMES[0]);
    return list.data();
}

const char* const* AvgRefusedFamilyNames() {
    static const std::vector<const char*> list =
        Converted(AVG_REFUSED_FAMILY_NAMES, sizeof AVG_REFUSED_FAMILY_NAMES / sizeof AVG_REFUSED_FAMILY_NAMES[0]);
    return list.data();
}

// Walks the name character by character, stopping with a message at the first single-byte
// character or reserved symbol, and notes where each character starts for the list search. An
// empty or null name passes.
bool AvgCheckNameText(HWND owner, const char* name, const char* const* refused) {
    const std::string s = name != nullptr ? name : "";
    static const char* const symbols[] = {kp::Lit("＜"), kp::Lit("＞"), kp::Lit("＠"),
                                          kp::Lit("＝"), kp::Lit("≪"), kp::Lit("≫")};
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        const size_t n = kp::SjisCharLen(s, i);
        if (n == 1) {
            Warn(owner, kp::Lit("名前は全角文字で入力してください"), kp::Lit("半角文字が含まれています"));
            return false;
        }
        for (const char* symbol : symbols) {
            // Each symbol is two bytes in CP932, so two bytes are compared from the start of the
            // character.
            if (s.compare(i, 2, symbol) == 0) {
                Warn(owner, kp::Lit("次の記号は名前に使用できません\n  ＜,＞,＠,＝"), kp::Lit("使用できない記号です"));
                return false;
            }
        }
        starts.push_back(i);
        i += n;
    }
    if (refused == nullptr) return true;
    // An entry matches only from the start of a character: bytes that span two characters
    // are not the name.
    for (const char* const* entry = refused; *entry != nullptr; ++entry) {
        // A name of three full-width characters has starts 0, 2 and 4. A four-byte entry can match
        // at 0 or 2; at 4 only two bytes remain, so the comparison fails without reading past the
        // end. Empty entries are passed over, as they would match every name.
        const size_t len = std::strlen(*entry);
        for (size_t at : starts) {
            if (len > 0 && s.compare(at, len, *entry) == 0) {
                Warn(owner, kp::Lit("この名前は使用できません"), kp::Lit("使用できない名前です"));
                return false;
            }
        }
    }
    return true;
}

bool AvgCheckNames(HWND owner, const char* given, const char* family) {
    // The second check does not run when the first fails, so the player sees one refusal box, not
    // two.
    return AvgCheckNameText(owner, given, AvgRefusedGivenNames()) &&
           AvgCheckNameText(owner, family, AvgRefusedFamilyNames());
}

BOOL AvgNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == kp::WM_INITDIALOG) {
        // The edits are filled from the buffers once, here; setting the names while the dialog is
        // open does not change what it shows.
        kp::SetDlgItemText(dialog, kFamilyEdit, familyBuffer.c_str());
        kp::SetDlgItemText(dialog, kGivenEdit, givenBuffer.c_str());
        kp::SetFocus(kp::GetDlgItem(dialog, kFamilyEdit));
        return 1;
    }
    // The close box and the cancel button end the same way: the buffers keep their old names, and
    // the cleared handle lets AvgWaitNameDialog finish.
    if (message == kp::WM_CLOSE || (message == kp::WM_COMMAND && kp::LOWORD(wParam) == kp::IDCANCEL)) {
        AvgReportUiEvent("dialog cancelled");
        kp::DestroyWindow(dialog);
        if (dialog == dialogWindow) dialogWindow = nullptr;
        return 1;
    }
    if (message != kp::WM_COMMAND || kp::LOWORD(wParam) != kp::IDOK) return 0;
    const std::string given = ReadItem(dialog, kGivenEdit, kOkRead);
    const std::string family = ReadItem(dialog, kFamilyEdit, kOkRead);
    // An overlong name does not return at once: both lengths are tested first, so both edits can
    // be shortened by a single OK. The flag then keeps the dialog open, leaving the player to
    // confirm the shortened names.
    bool overLimit = false;
    if (family.size() > kNameLimit) {
        WarnLimit(dialog, kp::Lit("姓は%d文字以内で入力してください"));
        kp::SetDlgItemText(dialog, kFamilyEdit, WholePrefix(family, kNameLimit).c_str());
        overLimit = true;
    }
    if (given.size() > kNameLimit) {
        WarnLimit(dialog, kp::Lit("名は%d文字以内で入力してください"));
        kp::SetDlgItemText(dialog, kGivenEdit, WholePrefix(given, kNameLimit).c_str());
        overLimit = true;
    }
    // The checks run on the text as read, not on the shortened text. If they fail, the buffers
    // overwrite both edits, including one that was just shortened.
    if (AvgCheckNames(dialog, given.c_str(), family.c_str())) {
        AvgReportUiEvent(overLimit ? "dialog refused" : "dialog accepted");
        if (!overLimit) {
            // The buffers change only at this point, once both names have passed the limits and
            // the checks.
            givenBuffer = given;
            familyBuffer = family;
            kp::DestroyWindow(dialog);
            if (dialog == dialogWindow) dialogWindow = nullptr;
        }
    } else {
        AvgReportUiEvent("dialog refused");
        kp::SetDlgItemText(dialog, kGivenEdit, givenBuffer.c_str());
        kp::SetDlgItemText(dialog, kFamilyEdit, familyBuffer.c_str());
    }
    return 1;
}

void AvgSetNameDialogNames(const char* last, const char* first) {
    familyBuffer = last != nullptr ? last : "";
    givenBuffer = first != nullptr ? first : "";
}

void AvgGetNameDialogNames(std::string& last, std::string& first) {
    last = familyBuffer;
    first = givenBuffer;
}

HWND AvgNameDialogWindow() {
    // The window can also be destroyed from outside the procedure, which leaves a stale handle;
    // dropping it here lets callers rely on a non-null result.
    if (dialogWindow != nullptr && !kp::IsWindow(dialogWindow)) dialogWindow = nullptr;
    return dialogWindow;
}

HWND AvgCreateNameDialog(HWND owner) {
    // One dialog at a time, since the procedure, the message hook and the wait share a single
    // handle.
    if (AvgNameDialogWindow() != nullptr) kp::DestroyWindow(dialogWindow);
    dialogWindow = kp::CreateDialogIndirect(owner, &AvgNameDialogTemplate(), AvgNameDialogProc);
    return dialogWindow;
}

int32_t AvgOpenNameDialog() {
    HWND main = MainWindow();
    HWND dialog = main != nullptr ? AvgCreateNameDialog(main) : nullptr;
    if (dialog == nullptr) return 0;
    RECT mainRect{}, dialogRect{};
    kp::GetWindowRect(main, &mainRect);
    kp::GetWindowRect(dialog, &dialogRect);
    // Centres the dialog on the point 400, 300 from the main window's corner. For a main window at
    // 100, 50 and a dialog of 300 by 150, the corner lands at 350, 275.
    const int32_t w = dialogRect.right - dialogRect.left, h = dialogRect.bottom - dialogRect.top;
    kp::SetWindowPos(dialog, nullptr, mainRect.left + 400 - w / 2, mainRect.top + 300 - h / 2, 0, 0,
                     kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    kp::SetWindowText(dialog, kp::Lit("名前を入力してください"));
    kp::ShowWindow(dialog, kp::SW_SHOW);
    SetImeOpen(dialog, true);
    // A small id in the dialog table, never the handle: it is what the settings keep.
    lastId = lastId >= 0x7FFF ? 1 : lastId + 1;
    // Ids run from 1 to 0x7FFF and then start again at 1, so 0 stays free to mean that no dialog
    // was opened.
    dialogId = lastId;
    AvgRegisterDialog(dialogId, Receive, nullptr);
    return dialogId;
}

void AvgWaitNameDialog() {
    {
        // The inner block makes the guard clean up before the input method is switched off and the
        // last frames run.
        DialogGuard guard;
        while (AvgNameDialogWindow() != nullptr) {
            // Tested again each frame, so OK follows the typing. Here it only matters whether the
            // edits are empty; length and characters are judged when OK is pressed.
            const bool both = !ReadItem(dialogWindow, kFamilyEdit, kWaitRead).empty() &&
                              !ReadItem(dialogWindow, kGivenEdit, kWaitRead).empty();
            kp::EnableWindow(kp::GetDlgItem(dialogWindow, kp::IDOK), both ? 1 : 0);
            KestRunFrame();
        }
    }
    // Reached only when the wait ends normally; a quit exception unwinds through the guard and
    // skips the rest.
    if (HWND main = MainWindow()) SetImeOpen(main, false);
    for (int32_t i = 0; i < 3; ++i) KestRunFrame();
}
