// KestApp: the start-up record and the frame's keys in the settings file.
#include <climits>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/config_info.h"
#include "core/report.h"
#include "core/setting_value.h"

namespace {

// A setting of the file as the log names it: "config.cfg [setting] screen".
std::string SettingName(const std::string& fileName, const char* key) {
    std::string section;
    std::string name;
    ConfigInfo::SplitKey(key, section, name);
    return KestSettingName(fileName, section, name);
}

constexpr const char* kModes[] = {"window", "full16", "full32"};
constexpr const char* kSwitch[] = {"true", "false"};

const char* ModeWord(const KestAppPlacement& placement) {
    return !placement.fullScreen ? "window" : (placement.bitsPerPixel == 16 ? "full16" : "full32");
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One "%d" conversion at `pos`: blanks, an optional sign, at least one digit (a value beyond
// the 32-bit range is held at its limit, and `held` set). False, with pos unchanged, when there
// is no number.
bool ScanInt(std::string_view text, size_t& pos, int32_t& out, bool& held) {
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
    held = held || value > INT32_MAX || value < INT32_MIN;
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

    // A value the game cannot use is named once, with what the game makes of it.
    const std::string file = info.GetPath();
    const std::string mode = ModeWord(placement_);
    const std::string screen =
        KestSettingWord(SettingName(file, KEST_KEY_SCREEN), info.ReadSetting(KEST_KEY_SCREEN),
                        kModes, "", true, "the screen mode in use (\"" + mode + "\")");
    if (!screen.empty()) {
        placement_.fullScreen = screen != "window";
        placement_.bitsPerPixel = screen == "full16" ? 16 : 32;
    }

    // Only "true" turns a switch on, and only "false" turns use_sse off.
    const auto flag = [&](const char* key, bool unset) {
        return KestSettingWord(SettingName(file, key), info.ReadSetting(key), kSwitch,
                               unset ? "true" : "false", true) == "true";
    };
    config_.useSse = flag(KEST_KEY_USE_SSE, true);
    config_.useD3d = flag(KEST_KEY_USE_D3D, false);
    config_.noResolutionChangeFullscreen = flag(KEST_KEY_NO_RESOLUTION_CHANGE, false);

    // "x,y": both start from 0, and the scan stops at the first thing that does not fit; a value
    // that is not two whole numbers is named with where the window opens and what is written
    // back: what the scan made of it, pulled onto the screen.
    const std::string pos = info.ReadSetting(KEST_KEY_POS);
    int32_t x = 0;
    int32_t y = 0;
    size_t at = 0;
    bool held = false;
    bool both = false;
    if (ScanInt(pos, at, x, held) && at < pos.size() && pos[at] == ',') {
        ++at;
        both = ScanInt(pos, at, y, held);
    }
    while (at < pos.size() && IsSpace(pos[at])) ++at;
    if (!pos.empty() && (!both || held || at != pos.size())) {
        const POINT used = OnScreen(x, y);
        KestNameUnusableSetting(SettingName(file, KEST_KEY_POS), pos, "is not two whole numbers x,y",
                                std::to_string(used.x) + "," + std::to_string(used.y));
    }
    placement_.x = x;
    placement_.y = y;
    return S_OK;
}

HRESULT KestApp::SaveSettings(const char* fileName) {
    const ConfigInfo info(fileName);
    info.WriteSetting(KEST_KEY_POS, KestFormatMessage("%d,%d", placement_.x, placement_.y));
    info.WriteSetting(KEST_KEY_SCREEN, ModeWord(placement_));
    return S_OK;
}
