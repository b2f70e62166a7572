// Window icons: a picture of 32-bit pixels that the main window shows in its title bar and
// task switcher. An icon is made once from pixels and lives for the rest of the process (a
// program makes a handful), so a handle that a window keeps never dangles. WM_SETICON sent
// to a window (lParam lent through SendMessagePtr) stores the icon in the window's big or
// small slot; the SDL backend gives the window the big icon (else the small one), the
// headless backend only records it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace kp {

// WM_SETICON's wParam: which of the window's two icons is set.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// A new icon from width x height pixels 0xAARRGGBB, top row first. Null when a side is not
// 1 to 256 or the pixels are missing.
HICON CreateIconFromPixels(const uint32_t* argb, int32_t width, int32_t height);
// The size and (when asked) the pixels of an icon; false for a handle that is no icon.
bool GetIconPixels(HICON icon, int32_t& width, int32_t& height, std::vector<uint32_t>* argb = nullptr);
// The icon stored in a window's slot (ICON_BIG or ICON_SMALL); null when none or no window.
HICON GetWindowIcon(HWND hwnd, WPARAM which);

}  // namespace kp
