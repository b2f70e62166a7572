// The CP932 code -> Unicode table of the glyph family, built once from iconv "CP932" (the
// name that keeps 0x5C a backslash and knows the vendor extensions).
#include <iconv.h>

#include <array>
#include <memory>
#include <mutex>

#include "platform/font.h"

namespace kp {
namespace {

// One CP932 character (1 or 2 bytes) to its code point; 0 when iconv does not take all of
// the bytes as exactly one character.
uint32_t ConvertOne(iconv_t cd, const unsigned char* bytes, size_t n) {
    char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(n > 1 ? bytes[1] : 0)};
    unsigned char out[8] = {};
    char* src = in;
    size_t srcLeft = n;
    char* dst = reinterpret_cast<char*>(out);
    size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 ||
        sizeof out - dstLeft != 4)
        return 0;
    return uint32_t{out[0]} | (uint32_t{out[1]} << 8) | (uint32_t{out[2]} << 16) | (uint32_t{out[3]} << 24);
}

std::unique_ptr<std::array<uint32_t, 65536>> BuildTable() {
    auto table = std::make_unique<std::array<uint32_t, 65536>>();
    table->fill(0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (uint32_t code = 1; code < 0x100; ++code) {
        const unsigned char b = static_cast<unsigned char>(code);
        (*table)[code] = ConvertOne(cd, &b, 1);
    }
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned char b[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            (*table)[lead * 256 + trail] = ConvertOne(cd, b, 2);
        }
    }
    iconv_close(cd);
    return table;
}

}  // namespace

uint32_t Cp932ToUnicode(uint32_t code) {
    static std::once_flag once;
    static std::unique_ptr<std::array<uint32_t, 65536>> table;
    std::call_once(once, [] { table = BuildTable(); });
    return code < 65536 ? (*table)[code] : 0;
}

}  // namespace kp
