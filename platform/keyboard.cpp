// The virtual-key state table.
#include <array>
#include "platform/internal.h"
#include "platform/keyboard.h"

namespace kp {
using namespace detail;

namespace {
// Three separate views of the 256 codes. KeyEvent and SetButtonKey change down and latch at once,
// while sync follows messages leaving the queue, so a quick tap can already be up in down and
// still be down in sync.
struct KeyTable {
    std::array<bool, 256> down{};
    std::array<bool, 256> latch{};
    std::array<bool, 256> sync{};  // as of the key messages taken from the queue
};
KeyTable& Keys() {
    static KeyTable keys;
    return keys;
}
// The generic modifier codes report either side.
bool SideDown(uint32_t generic) {
    // Both sides and the generic slot are combined, so releasing left Shift while right Shift is
    // held still reads as Shift down. A side code such as VK_LSHIFT falls to the default and
    // reports only itself.
    const KeyTable& k = Keys();
    switch (generic) {
    case VK_SHIFT: return k.down[VK_SHIFT] || k.down[VK_LSHIFT] || k.down[VK_RSHIFT];
    case VK_CONTROL: return k.down[VK_CONTROL] || k.down[VK_LCONTROL] || k.down[VK_RCONTROL];
    case VK_MENU: return k.down[VK_MENU] || k.down[VK_LMENU] || k.down[VK_RMENU];
    default: return k.down[generic & 0xFF];
    }
}
uint32_t GenericOf(uint32_t vk) {
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}
}  // namespace

namespace detail {

// The range test comes first because SideDown masks its index: 0x141 would otherwise read the slot
// of 0x41.
bool KeyDown(uint32_t vk) { return vk < 256 && SideDown(vk); }

// Updates the table (called as the backend takes the event in) and queues the message.
void KeyEvent(uint32_t vk, bool down, bool repeat) {
    if (vk == 0 || vk > 0xFE) return;
    KeyTable& k = Keys();
    const uint32_t generic = GenericOf(vk);
    // Must be read before the table changes, since it supplies the previous-state bit of the
    // message.
    const bool wasDown = SideDown(generic);
    k.down[vk] = down;
    if (down && !repeat) {
        // Repeats set no latch, so holding a key counts as one press. Side and generic slots are
        // latched separately because a query clears only the slot it asks for.
        k.latch[vk] = true;
        k.latch[generic] = true;
    }
    State& st = St();
    HWND target = st.foreground;
    // The table is already updated here, so without a live foreground window only the message is
    // dropped.
    if (!Live(target)) return;
    const bool alt = SideDown(VK_MENU);
    const bool ctrl = SideDown(VK_CONTROL);
    // Alt (without Ctrl) turns keys into system keys; F10 and Alt itself are system keys.
    const bool sys = (alt && !ctrl) || generic == VK_F10 || (generic == VK_MENU && !ctrl);
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low bits hold a repeat count of 1. Releasing A without Alt sets bits 30 and 31, giving
    // 0xC0000001.
    uint32_t lp = 1;
    if (alt) lp |= 1u << 29;
    if (wasDown || !down) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    Post(target, message, generic, static_cast<LPARAM>(lp));
}

void ClearKeysDown() {
    // The latch survives, so a press made before the clear is still reported once.
    Keys().down.fill(false);
    Keys().sync.fill(false);
}

void SyncKeyMessage(const MSG& m) {
    if (m.wParam > 0xFF) return;
    switch (m.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: Keys().sync[m.wParam] = true; break;
    case WM_KEYUP: case WM_SYSKEYUP: Keys().sync[m.wParam] = false; break;
    default: break;
    }
}

bool SyncKeyDown(uint32_t vk) { return vk < 256 && Keys().sync[vk]; }

void SetButtonKey(uint32_t vk, bool down) {
    // Updates the table without queuing a message or touching sync.
    Keys().down[vk & 0xFF] = down;
    if (down) Keys().latch[vk & 0xFF] = true;
}

}  // namespace detail

int16_t GetAsyncKeyState(int32_t vk) {
    if (vk < 0 || vk > 255) return 0;
    GetBackend();
    KeyTable& k = Keys();
    const uint32_t v = static_cast<uint32_t>(vk);
    uint16_t result = 0;
    // Bit 0x8000 is the sign bit of the result, so a key that is down gives a negative value.
    if (SideDown(v)) result |= 0x8000;
    if (k.latch[v]) result |= 0x0001;
    k.latch[v] = false;
    return static_cast<int16_t>(result);
}

int16_t GetKeyState(int32_t vk) {
    if (vk < 0 || vk > 255) return 0;
    GetBackend();
    return static_cast<int16_t>(Keys().sync[static_cast<uint32_t>(vk)] ? 0x8000 : 0);
}

int16_t VkKeyScanA(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<int16_t>(c - 'a' + 'A');
    // 'A' gives 0x141, while 'a' gives plain 0x41.
    if (c >= 'A' && c <= 'Z') return static_cast<int16_t>(0x100 | c);
    if (c >= '0' && c <= '9') return static_cast<int16_t>(c);
    // The US layout: unshifted / shifted punctuation.
    struct Entry { char plain, shifted; uint32_t vk; };
    static const Entry table[] = {
        {'-', '_', VK_OEM_MINUS}, {'=', '+', VK_OEM_PLUS}, {',', '<', VK_OEM_COMMA}, {'.', '>', VK_OEM_PERIOD},
        {'/', '?', VK_OEM_2}, {';', ':', VK_OEM_1}, {'`', '~', VK_OEM_3}, {'[', '{', VK_OEM_4},
        {'\\', '|', VK_OEM_5}, {']', '}', VK_OEM_6}, {'\'', '"', VK_OEM_7},
    };
    for (const Entry& e : table) {
        if (ch == e.plain) return static_cast<int16_t>(e.vk);
        if (ch == e.shifted) return static_cast<int16_t>(0x100 | e.vk);
    }
    static const char shiftedDigits[] = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i) {
        // The position in the string is the digit: '%' is at index 5 and gives 0x135.
        if (ch == shiftedDigits[i]) return static_cast<int16_t>(0x100 | ('0' + i));
    }
    switch (ch) {
    case ' ': return static_cast<int16_t>(VK_SPACE);
    case '\r': return static_cast<int16_t>(VK_RETURN);
    case '\t': return static_cast<int16_t>(VK_TAB);
    case '\b': return static_cast<int16_t>(VK_BACK);
    case 0x1B: return static_cast<int16_t>(VK_ESCAPE);
    default: return -1;
    }
}

}  // namespace kp
