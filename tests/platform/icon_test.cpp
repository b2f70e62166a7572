// Window icons: made from pixels within their size limits, stored in a window's big and small
// slots by WM_SETICON through the default window procedure, and read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/icon.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

// Each side may run from 1 to 256: the cases hold both ends and the values just outside, 0, -1 and
// 257. The one pixel buffer is larger than any of them needs.
TEST(Icon, SizesThatMakeAnIcon) {
    const std::vector<uint32_t> px(300 * 300, 0xFF102030u);
    const struct {
        int32_t w, h;
        bool made;
    } cases[] = {{32, 32, true}, {16, 16, true}, {1, 256, true}, {0, 16, false}, {16, -1, false}, {257, 16, false}};
    for (const auto& c : cases) {
        HICON icon = kp::CreateIconFromPixels(px.data(), c.w, c.h);
        EXPECT_EQ(icon != nullptr, c.made) << c.w << "x" << c.h;
        int32_t w = 0, h = 0;
        std::vector<uint32_t> back;
        // A refused size leaves `icon` null, and reading a null icon must fail too, so one flag
        // gives both expected results.
        EXPECT_EQ(kp::GetIconPixels(icon, w, h, &back), c.made);
        if (c.made) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(back, std::vector<uint32_t>(static_cast<size_t>(c.w) * c.h, 0xFF102030u));
        }
    }
    EXPECT_EQ(kp::CreateIconFromPixels(nullptr, 16, 16), nullptr);
}

TEST(Icon, SetIconFillsTheWindowsSlots) {
    kp::WNDCLASS wc;
    wc.className = "IconTest";
    wc.proc = DefaultProc;
    ASSERT_NE(kp::RegisterClass(wc), 0);
    HWND hwnd = kp::CreateWindowEx(0, "IconTest", "t", kp::WS_CAPTION, 0, 0, 100, 100, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // One buffer serves both icons; the small one needs only the first 256 of its 1024 pixels.
    const std::vector<uint32_t> px(32 * 32, 0xFFFFFFFFu);
    HICON big = kp::CreateIconFromPixels(px.data(), 32, 32);
    HICON small = kp::CreateIconFromPixels(px.data(), 16, 16);
    // The message carries a bare pointer, and the slot keeps that same handle rather than a copy,
    // as the comparisons below show.
    kp::SendMessagePtr(hwnd, kp::WM_SETICON, kp::ICON_BIG, big);
    kp::SendMessagePtr(hwnd, kp::WM_SETICON, kp::ICON_SMALL, small);
    EXPECT_EQ(kp::GetWindowIcon(hwnd, kp::ICON_BIG), big);
    EXPECT_EQ(kp::GetWindowIcon(hwnd, kp::ICON_SMALL), small);
    // Something that is no icon changes nothing; a null icon clears the slot.
    int32_t notAnIcon = 0;
    // The address of a plain int reaches the same handler, which must tell it from a real icon and
    // keep the old one.
    kp::SendMessagePtr(hwnd, kp::WM_SETICON, kp::ICON_BIG, &notAnIcon);
    EXPECT_EQ(kp::GetWindowIcon(hwnd, kp::ICON_BIG), big);
    kp::SendMessagePtr(hwnd, kp::WM_SETICON, kp::ICON_SMALL, nullptr);
    EXPECT_EQ(kp::GetWindowIcon(hwnd, kp::ICON_SMALL), nullptr);
    kp::DestroyWindow(hwnd);
    // The big slot was still filled when the window was destroyed, so the null comes from the
    // window being gone. The query must accept such a handle.
    EXPECT_EQ(kp::GetWindowIcon(hwnd, kp::ICON_BIG), nullptr);
}

}  // namespace
