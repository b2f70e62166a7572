// Accelerator tables: key combinations turned into WM_COMMAND before translation.
#pragma once
#include <cstdint>
#include "platform/message.h"
#include "platform/types.h"

namespace kp {

// ACCEL.fVirt flags.
constexpr uint8_t FVIRTKEY = 0x01;
constexpr uint8_t FNOINVERT = 0x02;
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;

struct ACCEL {
    uint8_t fVirt;  // FVIRTKEY with key a virtual-key code (the only kind the platform matches)
    uint16_t key;
    uint16_t cmd;   // the command id sent as WM_COMMAND wParam = MAKEWPARAM(cmd, 1)
};

// Null for count < 1 or a null array.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int32_t count);
// Copies up to `count` entries into dst and returns how many it copied; with dst null
// returns the number of entries of the table. 0 for a null table.
int32_t CopyAcceleratorTable(HACCEL table, ACCEL* dst, int32_t count);
BOOL DestroyAcceleratorTable(HACCEL table);
// When msg is WM_KEYDOWN / WM_SYSKEYDOWN matching an entry (the modifiers FSHIFT, FCONTROL,
// FALT must be exactly those held as of the message (GetKeyState); Alt is held for WM_SYSKEYDOWN), SENDS WM_COMMAND with
// MAKEWPARAM(cmd, 1) to hwnd and returns 1; else 0.
int32_t TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

}  // namespace kp
