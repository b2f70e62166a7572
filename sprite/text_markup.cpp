// KestTextSprite's markup: the escape character, colour tags and ruby tags, in ASCII and in
// full-width brackets.
//
//   a\<b            the three characters a, < and b
//   <#FF0000>       opaque red from here on (also <#FF000080>, ＜＃FF0000＞)
//   <漢字=かんじ>    ruby over a base (also ＜漢字＝かんじ＞ and the two mixed forms)
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/small_types.h"
#include "platform/text.h"
#include "sprite/text_sprite.h"

namespace {

size_t CharLen(const char* s, size_t i) {
    return (kp::IsSjisLead(static_cast<unsigned char>(s[i])) && s[i + 1] != '\0') ? 2 : 1;
}

// The position of the first character of text[from, to) that is `mark` (one or two bytes),
// or npos; characters are read whole, so a trail byte never matches.
size_t FindChar(const std::string& text, const char* mark, size_t from = 0) {
    const size_t n = std::strlen(mark);
    for (size_t i = from; i < text.size(); i += kp::SjisCharLen(text, i)) {
        if (text.compare(i, n, mark) == 0) return i;
    }
    return std::string::npos;
}

// A colour tag's value: up to six digits RRGGBB (alpha FF) or exactly eight RRGGBBAA, as the
// four bytes R, G, B, A in a little-endian word. False for 7 or more than 8 characters.
bool ReadTagColour(const std::string& value, uint32_t* word) {
    unsigned int v = 0;
    uint32_t rgba = 0;
    if (value.size() <= 6) {
        if (std::sscanf(value.c_str(), "%06x", &v) != 1) v = 0xFFFFFF;
        rgba = (static_cast<uint32_t>(v) << 8) | 0xFF;
    } else if (value.size() == 8) {
        if (std::sscanf(value.c_str(), "%08x", &v) != 1) v = 0xFFFFFFFF;
        rgba = v;
    } else {
        return false;
    }
    KestColor colour;
    colour.SetRGBA(rgba);
    *word = uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 | uint32_t(colour.a) << 24;
    return true;
}

}  // namespace

namespace {

// Walks marked-up text as AddText reads it: plain runs to `run`, whole tags (brackets included)
// to `tag`. The offset where the reading stops on a markup error (the bracket of a tag left
// open, a backslash that ends the text), or npos when the text reads whole; the run still
// pending there is not handed on, so what was handed on is the text before `shown`.
template <typename Run, typename Tag>
size_t ScanMarkup(const char* text, Run run, Tag tag, size_t& shown) {
    shown = 0;
    const char* open = kp::Lit("＜");
    const char* close = kp::Lit("＞");
    std::string pending;
    auto flush = [&] {
        if (!pending.empty()) run(pending);
        pending.clear();
    };
    const std::string all(text);
    for (size_t i = 0; i < all.size();) {
        const size_t n = CharLen(text, i);
        if (text[i] == '\\') {
            if (i + 1 >= all.size()) return i;
            const size_t m = CharLen(text, i + 1);
            pending.append(all, i + 1, m);
            i += 1 + m;
            continue;
        }
        const bool ascii = text[i] == '<';
        if (ascii || all.compare(i, 2, open) == 0) {
            flush();
            shown = i;
            const char* closer = ascii ? ">" : close;
            const size_t end = FindChar(all, closer, i + n);
            if (end == std::string::npos) return i;
            const size_t stop = end + std::strlen(closer);
            tag(all.substr(i, stop - i));
            i = stop;
            shown = i;
            continue;
        }
        pending.append(all, i, n);
        i += n;
    }
    flush();
    return std::string::npos;
}

}  // namespace

size_t KestMarkupFault(const char* text, size_t* shown) {
    size_t whole = 0;
    const size_t fault =
        text != nullptr ? ScanMarkup(text, [](const std::string&) {}, [](const std::string&) {}, whole) : std::string::npos;
    if (shown != nullptr) *shown = fault == std::string::npos ? (text != nullptr ? std::strlen(text) : 0) : whole;
    return fault;
}

HRESULT KestTextSprite::AddText(const char* text) {
    if (text == nullptr) return S_OK;
    size_t shown = 0;
    const size_t fault = ScanMarkup(
        text, [this](const std::string& run) { AppendText(run.c_str(), nullptr); },
        [this](const std::string& tag) { HandleTag(tag.c_str()); }, shown);
    if (fault == std::string::npos) return S_OK;
    KestWarning().Print(kp::Lit("タグの閉じ忘れです"));
    return E_FAIL;
}

HRESULT KestTextSprite::AddTextF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) {
        va_end(args);
        return E_FAIL;
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return AddText(buffer.data());
}

bool KestTextSprite::HandleTag(const char* tag) {
    if (tag == nullptr) return true;
    const std::string t(tag);
    const char* fullOpen = kp::Lit("＜");
    const bool ascii = !t.empty() && t[0] == '<';
    if (!ascii && t.compare(0, 2, fullOpen) != 0) return true;
    const size_t openLen = ascii ? 1 : 2;
    const char* closer = ascii ? ">" : kp::Lit("＞");
    size_t end = FindChar(t, closer, openLen);
    if (end == std::string::npos) end = t.size();
    const std::string body = t.substr(openLen, end - openLen);

    const char* hash = ascii ? "#" : kp::Lit("＃");
    if (body.compare(0, std::strlen(hash), hash) == 0) {
        uint32_t word = 0;
        if (ReadTagColour(body.substr(std::strlen(hash)), &word)) SetColor(word);
        return true;
    }
    const char* fullEq = kp::Lit("＝");
    const char* first = ascii ? "=" : fullEq;
    const char* second = ascii ? fullEq : "=";
    size_t sep = FindChar(body, first);
    size_t sepLen = std::strlen(first);
    if (sep == std::string::npos) {
        sep = FindChar(body, second);
        sepLen = std::strlen(second);
    }
    if (sep == std::string::npos) {
        KestWarning().Print(kp::Lit("ルビ指定が異常です"));
        return false;
    }
    const std::string base = body.substr(0, sep);
    const std::string ruby = body.substr(sep + sepLen);
    AppendText(base.c_str(), ruby.c_str());
    return true;
}
