// KestApp: the start-up record and the frame's keys in the settings file.
#include <climits>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/config_info.h"
#include "core/report.h"

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One "%d" conversion at `pos`: blanks, an optional sign, at least one digit (a value beyond
// the 32-bit range is held at its limit). False, with pos unchanged, when there is no number.
bool ScanInt(std::string_view text, size_t& pos, int32_t& out) {
    size_t i = pos;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits = i;
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value <= int64_t{INT32_MAX} + 1) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits) return false;
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    out = static_cast<int32_t>(value);
    pos = i;
    return true;
}

}  // namespace

HRESULT KestApp::SetAppConfig(const KestAppConfig* config, const int32_t* placement) {
    if (config != nullptr) config_ = *config;
    if (placement != nullptr) {
        placement_.x = placement[0];
        placement_.y = placement[1];
        placement_.width = placement[2];
        placement_.height = placement[3];
        placement_.fullScreen = placement[4] != 0;
        placement_.bitsPerPixel = placement[5];
    }
    return S_OK;
}

HRESULT KestApp::LoadSettings(const char* fileName) {
    const ConfigInfo info(fileName);

    // The key replaces the module folder whatever it holds: without it (or without the file)
    // the folder is empty and the modules are looked up by their bare names in the game folder.
    config_.moduleFolder = info.ReadSetting(KEST_KEY_MODULE);

    const std::string screen = info.ReadSetting(KEST_KEY_SCREEN);
    if (EqualsNoCase(screen, "window")) {
        placement_.fullScreen = false;
        placement_.bitsPerPixel = 32;
    } else if (EqualsNoCase(screen, "full16")) {
        placement_.fullScreen = true;
        placement_.bitsPerPixel = 16;
    } else if (EqualsNoCase(screen, "full32")) {
        placement_.fullScreen = true;
        placement_.bitsPerPixel = 32;
    }

    config_.useSse = !EqualsNoCase(info.ReadSetting(KEST_KEY_USE_SSE), "false");
    config_.useD3d = EqualsNoCase(info.ReadSetting(KEST_KEY_USE_D3D), "true");
    config_.noResolutionChangeFullscreen = EqualsNoCase(info.ReadSetting(KEST_KEY_NO_RESOLUTION_CHANGE), "true");

    // "x,y": both start from 0, and the scan stops at the first thing that does not fit.
    const std::string pos = info.ReadSetting(KEST_KEY_POS);
    int32_t x = 0;
    int32_t y = 0;
    size_t at = 0;
    if (ScanInt(pos, at, x) && at < pos.size() && pos[at] == ',') {
        ++at;
        ScanInt(pos, at, y);
    }
    placement_.x = x;
    placement_.y = y;
    return S_OK;
}

HRESULT KestApp::SaveSettings(const char* fileName) {
    const ConfigInfo info(fileName);
    info.WriteSetting(KEST_KEY_POS, KestFormatMessage("%d,%d", placement_.x, placement_.y));
    const char* screen = !placement_.fullScreen ? "window" : (placement_.bitsPerPixel == 16 ? "full16" : "full32");
    info.WriteSetting(KEST_KEY_SCREEN, screen);
    return S_OK;
}
