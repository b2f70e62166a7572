// The input actions of the scenario: the player binds them to keys from the configuration;
// the director, the game's windows and the screens query them through the input service.
#pragma once
#include <cstdint>

constexpr uint32_t KEST_SC_ACTION_NEXT = 0x10000010;          // advance the page (repeats)
constexpr uint32_t KEST_SC_ACTION_SKIP = 0x10000011;          // skip while held
constexpr uint32_t KEST_SC_ACTION_MESSAGE_SKIP = 0x10000012;  // skip read text while held
constexpr uint32_t KEST_SC_ACTION_RCSYS = 0x10000013;         // the request "RCsys"
constexpr uint32_t KEST_SC_ACTION_HISTORY = 0x10000014;       // the request "history"
constexpr uint32_t KEST_SC_ACTION_HISTORY_UP = 0x10000015;    // history scrolling (repeats)
constexpr uint32_t KEST_SC_ACTION_HISTORY_DOWN = 0x10000016;  // history scrolling (repeats)
constexpr uint32_t KEST_SC_ACTION_WIN_HIDE = 0x10000017;      // the request "win_hide"
constexpr uint32_t KEST_SC_ACTION_SKIP_TO_MENU = 0x10000018;  // the request "skip_to_menu"
constexpr uint32_t KEST_SC_ACTION_AUTOPLAY = 0x10000019;      // the request "autoplay"
constexpr uint32_t KEST_SC_ACTION_MUTE = 0x1000001a;          // the request "mute"
constexpr uint32_t KEST_SC_ACTION_SYSTEM = 0x1000001b;        // the request "system"
constexpr uint32_t KEST_SC_ACTION_CANCEL = 0x10000020;        // cancel in dialogs and screens
