// Accelerator tables.
#include "platform/accel.h"
#include "platform/internal.h"
#include "platform/keyboard.h"

namespace kp {
using namespace detail;

// Keeps tables of key combinations and turns a matching key message into a command. A table holds
// its own copy of the caller's array and lives until it is destroyed. Matching walks the entries
// in order and stops at the first hit, so a later duplicate has no effect.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int32_t count) {
    if (!entries || count < 1) return nullptr;
    auto* table = new KpAccelObject;
    table->entries.assign(entries, entries + count);
    return table;
}

int32_t CopyAcceleratorTable(HACCEL table, ACCEL* dst, int32_t count) {
    if (!table) return 0;
    const int32_t n = static_cast<int32_t>(table->entries.size());
    if (!dst) return n;
    // For a table of 5 entries, a count of 3 copies 3, 9 copies 5 and -1 copies none.
    const int32_t copied = count < n ? (count < 0 ? 0 : count) : n;
    for (int32_t i = 0; i < copied; ++i) dst[i] = table->entries[static_cast<size_t>(i)];
    return copied;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    if (!table) return 0;
    delete table;
    return 1;
}

int32_t TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
    if (!table || !msg || !Live(hwnd)) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    const bool alt = msg->message == WM_SYSKEYDOWN ? (static_cast<uint32_t>(msg->lParam) & (1u << 29)) != 0
                                                   : SyncKeyDown(VK_MENU);
    const bool shift = SyncKeyDown(VK_SHIFT);
    const bool ctrl = SyncKeyDown(VK_CONTROL);
    for (const ACCEL& a : table->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
        if (((a.fVirt & FALT) != 0) != alt) continue;
        if (((a.fVirt & FSHIFT) != 0) != shift) continue;
        if (((a.fVirt & FCONTROL) != 0) != ctrl) continue;
        // The handler runs before this returns; the loop ends right after, so the entries are not
        // read again.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

}  // namespace kp
