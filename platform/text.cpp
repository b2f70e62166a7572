#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kp {
namespace {

// What the lossy conversion shows for a character that does not convert: U+FFFD.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Converts with iconv; `lossy` (CP932 sources only) replaces each character that does not
// convert with kReplacement. A lead byte takes its trail byte with it, as everywhere in the
// engine: skipping the lead alone would read its trail byte as the start of the next character
// and put the rest of the line out of step.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out, bool lossy) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result;
    result.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        result.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            if (!lossy) {
                ok = false;
                break;
            }
            result += kReplacement;
            const size_t skip = IsSjisLead(static_cast<unsigned char>(*src)) && srcLeft >= 2 ? 2 : 1;
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (ok) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        result.append(buf, static_cast<size_t>(dst - buf));
    }
    iconv_close(cd);
    if (!ok) return false;
    out = std::move(result);
    return true;
}

}  // namespace

bool SjisToUtf8(std::string_view sjis, std::string& out) { return Convert("UTF-8", "CP932", sjis, out, false); }

bool Utf8ToSjis(std::string_view utf8, std::string& out) { return Convert("CP932", "UTF-8", utf8, out, false); }

std::string SjisToUtf8Lossy(std::string_view sjis) {
    std::string out;
    Convert("UTF-8", "CP932", sjis, out, true);
    return out;
}

const char* Lit(const char* utf8) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::unique_ptr<std::string>> table;
    std::lock_guard<std::mutex> guard(lock);
    auto it = table.find(utf8);
    if (it != table.end()) return it->second->c_str();
    auto converted = std::make_unique<std::string>();
    if (!Utf8ToSjis(utf8, *converted)) *converted = utf8;  // our own literals always convert
    const char* p = converted->c_str();
    table.emplace(utf8, std::move(converted));
    return p;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    // Equal bytes (or two ASCII letters) at the same place also split `b` into the same
    // characters, so only `a` is walked.
    for (size_t i = 0; i < a.size();) {
        const size_t n = SjisCharLen(a, i);
        if (n == 2 ? a.substr(i, 2) != b.substr(i, 2) : fold(a[i]) != fold(b[i])) return false;
        i += n;
    }
    return true;
}

}  // namespace kp
