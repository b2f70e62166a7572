// Settings keys over INI files.
#include "core/config_info.h"

#include <cstdint>

#include "core/setting_value.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxNamePart = 255;   // bytes of an INI section or key name
constexpr uint32_t kValueBuffer = 1024;  // a value is at most 1023 bytes

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first `limit` bytes of text at most, never ending inside a double-byte character.
std::string_view CutTo(std::string_view text, size_t limit) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t width = kp::SjisCharLen(text, end);
        if (end + width > limit) break;
        end += width;
    }
    return text.substr(0, end);
}

}  // namespace

ConfigInfo::ConfigInfo(const char* fileName) : path_(fileName != nullptr ? fileName : "") {}

ConfigInfo::~ConfigInfo() = default;

bool ConfigInfo::SplitKey(std::string_view key, std::string& section, std::string& name) {
    // The separator is the first single-byte "/" (a trail byte never is one).
    size_t slash = std::string_view::npos;
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (kp::IsSjisLead(c) && i + 1 < key.size()) {
            ++i;
            continue;
        }
        if (c == '/') {
            slash = i;
            break;
        }
    }
    if (slash == std::string_view::npos) return false;
    std::string_view rest = key.substr(slash + 1);
    size_t nameEnd = 0;
    while (nameEnd < rest.size() && !IsBlank(static_cast<unsigned char>(rest[nameEnd]))) {
        nameEnd += kp::SjisCharLen(rest, nameEnd);
    }
    section = std::string(CutTo(key.substr(0, slash), kMaxNamePart));
    name = std::string(CutTo(rest.substr(0, nameEnd), kMaxNamePart));
    return true;
}

std::string ConfigInfo::ReadSetting(const char* key) const {
    std::string value;
    std::string section;
    std::string name;
    if (path_.empty() || key == nullptr || !SplitKey(key, section, name)) return value;
    // Read whole, so that a value past the bound is named rather than cut without a word.
    kp::ReadProfileString(section, name, "", value, path_, UINT32_MAX);
    if (value.size() < kValueBuffer) return value;
    const std::string cut(CutTo(value, kValueBuffer - 1));
    KestNameUnusableSetting(KestSettingName(path_, section, name), value,
                            "is longer than " + std::to_string(kValueBuffer - 1) + " bytes",
                            "its first " + std::to_string(cut.size()) + " bytes");
    return cut;
}

void ConfigInfo::WriteSetting(const char* key, std::string_view value) const {
    std::string section;
    std::string name;
    if (path_.empty() || key == nullptr || !SplitKey(key, section, name)) return;
    kp::WriteProfileString(section, name, value, path_);
}

void KestAddPathSeparator(std::string& path) {
    if (path.empty()) return;
    // Find the last character: a lead byte and its trail byte form one character.
    size_t last = 0;
    for (size_t i = 0; i < path.size();) {
        last = i;
        i += kp::SjisCharLen(path, i);
    }
    const bool single = last + 1 == path.size();
    if (single && (path[last] == '/' || path[last] == '\\')) return;
    path += '\\';
}
