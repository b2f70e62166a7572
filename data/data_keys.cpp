/*
 * Keeps one process-wide set of key values and fills it from text settings. Both loaders go
 * through LoadKeys, which starts from the defaults, runs one parser per setting and then replaces
 * the whole current set in a single copy. Loading or setting marks the values as present, so
 * KestGetDataKeys reads config.cfg only when neither has happened yet. Because a load starts from
 * the defaults again, it also drops what KestSetDataKeys stored before.
 */
#include "data/data_keys.h"

#include <cstring>
#include <string_view>

#include "core/setting_value.h"
#include "platform/profile.h"

namespace {

// The one place where the default values live. Never change them: every archive and sealed
// file written with them relies on them.
constexpr KestDataKeys kDefaults = {
    {0x5A, 0x1C, 0x93, 0xE7, 0x40, 0xB8, 0x2D, 0x76, 0xC1, 0x0F, 0x68, 0xA4, 0x3B, 0xD9, 0x82, 0x5E},
    {'K', 'S', 'S', '\0'},
    {9, 14, 4, 11, 7, 15, 5, 12, 10, 6, 13, 8},
    0xA5,
    13,
};

KestDataKeys& Current() {
    // Built on the first call, so initializers of other files may ask for the keys before this
    // file's own have run.
    static KestDataKeys keys = kDefaults;
    return keys;
}

// Whether the values were read or set; the first use reads config.cfg otherwise.
bool g_loaded = false;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ParseHexBytes(std::string_view s, uint8_t* out, size_t n) {
    s = Trim(s);
    // The length must match exactly, so neither a prefix such as 0x nor a dropped digit passes;
    // for n = 1, "3F" gives 3 * 16 + 15 = 63.
    if (s.size() != n * 2) return false;
    for (size_t i = 0; i < n; ++i) {
        int hi = HexDigit(s[2 * i]);
        int lo = HexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

bool ParseDecimal(std::string_view s, uint32_t max, uint32_t& out) {
    s = Trim(s);
    // At most ten digits keep v below 10^10, so the 64-bit sum cannot wrap before it is compared
    // with max.
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v > max) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseOrder(std::string_view s, uint8_t* out) {
    uint8_t order[12];
    bool seen[16] = {};
    size_t k = 0;
    while (true) {
        size_t comma = s.find(',');
        std::string_view item = s.substr(0, comma);
        uint32_t v = 0;
        // Testing k first keeps a thirteenth item from being written past order, and the limit of
        // 15 keeps seen[v] in range. An empty item, as after a trailing comma, fails in
        // ParseDecimal.
        if (k >= 12 || !ParseDecimal(item, 15, v) || v < 4 || seen[v]) return false;
        seen[v] = true;
        order[k++] = static_cast<uint8_t>(v);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    // Twelve different values out of the twelve from 4 to 15 use each exactly once, so the count
    // completes the check. Only then is out written.
    if (k != 12) return false;
    std::memcpy(out, order, 12);
    return true;
}

bool ParseTag(std::string_view s, char* out) {
    if (s.size() != 3) return false;
    for (char c : s) {
        // The range leaves out the space, control characters and bytes above 0x7E; the casts keep
        // a high byte from comparing as negative.
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
    }
    std::memcpy(out, s.data(), 3);
    out[3] = '\0';
    return true;
}

}  // namespace

const KestDataKeys& KestDefaultDataKeys() { return kDefaults; }

const KestDataKeys& KestGetDataKeys() {
    if (!g_loaded) KestLoadDataKeysFromConfig();
    return Current();
}

void KestSetDataKeys(const KestDataKeys& keys) {
    g_loaded = true;
    Current() = keys;
}

namespace {

// What a malformed value of each key should have been, as the log says it.
struct KeyForm {
    const char* key;
    const char* form;
};
constexpr KeyForm kForms[] = {
    {"archive/header_key", "is not 32 hexadecimal digits"},
    {"seal/tag", "is not 3 printable characters"},
    {"seal/order", "is not the 12 numbers 4 to 15, each once, separated by commas"},
    {"seal/mask", "is not 2 hexadecimal digits"},
    {"seal/modulus", "is not a number 1 to 65535"},
};

bool LoadKeys(const std::function<std::string(const char* key)>& read,
              const std::function<void(const char* key, const std::string& value, const char* form)>& malformed) {
    // Copied byte for byte, padding included: callers compare the values with memcmp.
    KestDataKeys keys;
    std::memcpy(&keys, &kDefaults, sizeof keys);
    bool ok = true;
    auto apply = [&](const char* key, auto&& parse) {
        std::string text = read(key);
        // A blank value counts as absent, so the default stays and ok is not cleared.
        if (Trim(text).empty()) return;
        if (parse(text)) return;
        ok = false;
        if (!malformed) return;
        // The names in kForms must match those passed to apply: a key missing there would still
        // fail the load, but without being named.
        for (const KeyForm& f : kForms)
            if (std::string_view(f.key) == key) malformed(key, text, f.form);
    };
    apply("archive/header_key", [&](const std::string& t) { return ParseHexBytes(t, keys.archiveHeaderKey, 16); });
    apply("seal/tag", [&](const std::string& t) { return ParseTag(Trim(t), keys.sealTag); });
    apply("seal/order", [&](const std::string& t) { return ParseOrder(t, keys.sealOrder); });
    apply("seal/mask", [&](const std::string& t) { return ParseHexBytes(t, &keys.sealMask, 1); });
    apply("seal/modulus", [&](const std::string& t) {
        uint32_t v = 0;
        if (!ParseDecimal(t, 65535, v) || v == 0) return false;
        keys.sealModulus = v;
        return true;
    });
    // Set even when a value was malformed; otherwise each KestGetDataKeys call would read
    // config.cfg and report the same value again.
    g_loaded = true;
    std::memcpy(&Current(), &keys, sizeof keys);
    return ok;
}

}  // namespace

bool KestLoadDataKeys(const std::function<std::string(const char* key)>& read) { return LoadKeys(read, nullptr); }

bool KestLoadDataKeysFromConfig() {
    const auto split = [](std::string_view name, std::string_view& section, std::string_view& key) {
        const size_t slash = name.find('/');
        section = name.substr(0, slash);
        key = name.substr(slash + 1);
    };
    return LoadKeys(
        [&](const char* name) {
            std::string_view section, key;
            split(name, section, key);
            std::string value;
            kp::ReadProfileString(section, key, "", value, "config.cfg");
            return value;
        },
        // The game reads these once, at their first use: a malformed value is named then.
        [&](const char* name, const std::string& value, const char* form) {
            std::string_view section, key;
            split(name, section, key);
            KestNameUnusableSetting(KestSettingName("config.cfg", section, key), value, form,
                                    "the built-in value");
        });
}
