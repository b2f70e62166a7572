#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kp {
namespace {

// What the lossy conversion shows for a character that does not convert: U+FFFD.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The two converters, opened once and kept for the process. Opening one loads the C library's
// conversion module and its tables, which needs memory: opened while the program starts, they
// are there when memory later runs short, and an error line or a box can still be put into
// words then. A converter that cannot be had at all (memory was short from the start) is tried
// again at each use.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

class Converters {
public:
    Converters() {
        for (Direction& d : directions_) Open(d);
    }
    ~Converters() {
        for (Direction& d : directions_) {
            if (d.cd != kNone) iconv_close(d.cd);
        }
    }

    // The converter of one direction, locked for the caller; null when it cannot be opened.
    struct Held {
        std::unique_lock<std::mutex> guard;
        iconv_t cd;
    };
    Held Take(bool toUtf8) {
        Direction& d = directions_[toUtf8 ? 0 : 1];
        std::unique_lock<std::mutex> guard(d.lock);
        if (d.cd == kNone) Open(d);
        if (d.cd != kNone) iconv(d.cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
        return {std::move(guard), d.cd};
    }

private:
    struct Direction {
        Direction(const char* toName, const char* fromName) : to(toName), from(fromName) {}
        const char* to;
        const char* from;
        std::mutex lock;
        iconv_t cd = kNone;
    };
    static void Open(Direction& d) { d.cd = iconv_open(d.to, d.from); }

    Direction directions_[2] = {{"UTF-8", "CP932"}, {"CP932", "UTF-8"}};
};

// Function-local, so that a text converted by another file's start-up finds it made; touched
// at start-up, so that it is opened while memory is there.
Converters& TheConverters() {
    static Converters converters;
    return converters;
}
[[maybe_unused]] const bool g_openedAtStart = (TheConverters(), true);

// What a display form shows when no converter can be had: the ASCII of the text, each other
// byte (a lead byte with its trail byte) as one U+FFFD, so that a line still has its words.
std::string AsciiOnly(std::string_view in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i += SjisCharLen(in, i)) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += kReplacement;
        }
    }
    return out;
}

// Converts with iconv; `lossy` (CP932 sources only) replaces each character that does not
// convert with kReplacement. A lead byte takes its trail byte with it, as everywhere in the
// engine: skipping the lead alone would read its trail byte as the start of the next character
// and put the rest of the line out of step. Without a converter the text is not judged: the
// strict forms end as memory that cannot be had (std::bad_alloc), never as a text that does not
// convert, and the lossy one keeps the text's ASCII.
bool Convert(bool toUtf8, std::string_view in, std::string& out, bool lossy) {
    out.clear();
    Converters::Held held = TheConverters().Take(toUtf8);
    if (held.cd == kNone) {
        if (!lossy) throw std::bad_alloc();
        out = AsciiOnly(in);
        return true;
    }
    iconv_t cd = held.cd;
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
    if (!ok) return false;
    out = std::move(result);
    return true;
}

}  // namespace

bool SjisToUtf8(std::string_view sjis, std::string& out) { return Convert(true, sjis, out, false); }

bool Utf8ToSjis(std::string_view utf8, std::string& out) { return Convert(false, utf8, out, false); }

std::string SjisToUtf8Lossy(std::string_view sjis) {
    std::string out;
    Convert(true, sjis, out, true);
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
