// Keyboard: virtual-key codes (their usual values) and the key-state table.
//
// The backends feed a 256-entry table from key events as the events are taken in (so the
// table runs ahead of the messages in the queue, as a hardware key state does). Each entry
// has a down bit and a pressed-since-last-query latch.
//
// SDL key map (one layout, a US-style keyboard by scancode, so the keys keep their place on
// other layouts): letters A-Z -> 0x41-0x5A, digits -> 0x30-0x39, F1-F24 -> 0x70-0x87,
// keypad 0-9 -> 0x60-0x69, keypad * + - . / -> 0x6A 0x6B 0x6D 0x6E 0x6F, keypad Enter ->
// VK_RETURN, arrows, Insert/Delete/Home/End/PageUp/PageDown, Backspace, Tab, Return, Escape,
// Space, Pause, CapsLock, Clear, Print Screen (0x2C), Select (0x29), Execute (0x2B), Help
// (0x2F), left/right Shift/Ctrl/Alt -> 0xA0-0xA5 (and the generic 0x10-0x12), ; = , - . / `
// -> 0xBA-0xC0, [ \ ] ' -> 0xDB-0xDE, the non-US backslash -> 0xE2, the Japanese keys
// (international 1 "ro" -> 0xC1, international 3 "yen" -> 0xDC, Henkan 0x1C, Muhenkan 0x1D,
// Kana 0x15). Anything else has no code and produces no message.
#pragma once
#include <cstdint>
#include "platform/types.h"

namespace kp {

constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_CANCEL = 0x03;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;  // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_KANA = 0x15;
constexpr uint32_t VK_CONVERT = 0x1C;
constexpr uint32_t VK_NONCONVERT = 0x1D;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SELECT = 0x29;
constexpr uint32_t VK_EXECUTE = 0x2B;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_HELP = 0x2F;
// '0'-'9' are 0x30-0x39, 'A'-'Z' are 0x41-0x5A.
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_NUMPAD8 = 0x68;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SEPARATOR = 0x6C;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_F24 = 0x87;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_LSHIFT = 0xA0;
constexpr uint32_t VK_RSHIFT = 0xA1;
constexpr uint32_t VK_LCONTROL = 0xA2;
constexpr uint32_t VK_RCONTROL = 0xA3;
constexpr uint32_t VK_LMENU = 0xA4;
constexpr uint32_t VK_RMENU = 0xA5;
constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;   // -_
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
constexpr uint32_t VK_OEM_3 = 0xC0;       // `~
constexpr uint32_t VK_ABNT_C1 = 0xC1;     // international 1 ("ro")
constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
constexpr uint32_t VK_OEM_5 = 0xDC;       // \|
constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;       // '"
constexpr uint32_t VK_OEM_102 = 0xE2;     // the extra key next to left Shift

// Bit 0x8000: the key is down now; bit 0x0001: pressed since the previous query of this key
// (the query clears it). VK_SHIFT, VK_CONTROL, VK_MENU report either side. VK_LBUTTON,
// VK_RBUTTON, VK_MBUTTON report the mouse buttons.
int16_t GetAsyncKeyState(int32_t vk);
// Bit 0x8000 when down as of the key messages taken from the queue so far (the state that
// goes with the message being handled); no latch, nothing cleared.
int16_t GetKeyState(int32_t vk);
// The virtual key that types `ch` on the platform's layout (low byte) and the shift state
// needed (high byte: 1 Shift). -1 when no key types it. VkKeyScanA('-') is VK_OEM_MINUS.
int16_t VkKeyScanA(char ch);

}  // namespace kp
