// hash_string: a text with its 32-bit hash, the string key of the interface caches. The same
// hash names the buckets of the configuration database's tables, so it must stay bit-exact:
// start at 0x4dba7a9, then for every byte c taken as a signed 8-bit value,
// hash = hash * 97 + c - 32 (mod 2^32).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr uint32_t KestStringHash(std::string_view text) {
    uint32_t h = 0x4dba7a9u;
    for (char ch : text) {
        const int32_t c = static_cast<int8_t>(static_cast<unsigned char>(ch));
        h = h * 97u + static_cast<uint32_t>(c - 32);
    }
    return h;
}

struct hash_string {
    std::string text;
    uint32_t hash = KestStringHash({});

    hash_string() = default;
    hash_string(std::string_view t) : text(t), hash(KestStringHash(t)) {}  // NOLINT: implicit on purpose
    hash_string(const char* t) : hash_string(std::string_view(t ? t : "")) {}  // NOLINT

    // Keys compare by their full text; the hash only picks the bucket.
    friend bool operator==(const hash_string& a, const hash_string& b) {
        return a.hash == b.hash && a.text == b.text;
    }
};

template <>
struct std::hash<hash_string> {
    size_t operator()(const hash_string& k) const noexcept { return k.hash; }
};
