// Window icons (see icon.h).
#include "platform/icon.h"

#include <memory>

#include "platform/internal.h"

struct KpIconObject {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

namespace kp {

namespace {

std::vector<std::unique_ptr<KpIconObject>>& Icons() {
    static std::vector<std::unique_ptr<KpIconObject>> icons;  // never freed: handles stay valid
    return icons;
}

bool IsIcon(HICON icon) {
    if (icon == nullptr) return false;
    for (const auto& known : Icons()) {
        if (known.get() == icon) return true;
    }
    return false;
}

}  // namespace

HICON CreateIconFromPixels(const uint32_t* argb, int32_t width, int32_t height) {
    if (argb == nullptr || width < 1 || width > 256 || height < 1 || height > 256) return nullptr;
    auto icon = std::make_unique<KpIconObject>();
    icon->width = width;
    icon->height = height;
    icon->pixels.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
    Icons().push_back(std::move(icon));
    return Icons().back().get();
}

bool GetIconPixels(HICON icon, int32_t& width, int32_t& height, std::vector<uint32_t>* argb) {
    if (!IsIcon(icon)) return false;
    width = icon->width;
    height = icon->height;
    if (argb != nullptr) *argb = icon->pixels;
    return true;
}

HICON GetWindowIcon(HWND hwnd, WPARAM which) {
    KpWindowObject* w = detail::Live(hwnd);
    if (w == nullptr) return nullptr;
    return which == ICON_BIG ? w->bigIcon : which == ICON_SMALL ? w->smallIcon : nullptr;
}

namespace detail {

// WM_SETICON as the default window procedure handles it: the icon goes into its slot and
// the backend shows it. Returns 0 (the previous icon is not handed back: LRESULT is 32 bits).
LRESULT SetWindowIconSlot(HWND hwnd, WPARAM which, HICON icon) {
    KpWindowObject* w = Live(hwnd);
    if (w == nullptr || (which != ICON_BIG && which != ICON_SMALL)) return 0;
    if (icon != nullptr && !IsIcon(icon)) return 0;
    (which == ICON_BIG ? w->bigIcon : w->smallIcon) = icon;
    HICON shown = w->bigIcon != nullptr ? w->bigIcon : w->smallIcon;
    if (shown != nullptr) GetBackend().ShowIcon(*w, shown->width, shown->height, shown->pixels);
    return 0;
}

}  // namespace detail

}  // namespace kp
