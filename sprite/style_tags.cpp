// The style-tag reader and KestRegisterFontSet.
#include "sprite/style_tags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/small_types.h"
#include "platform/text.h"

namespace {

// Turns a style string into tags, the tags into a KestFontStyle, and registers that style with the
// font maker. StyleReader makes one forward pass with a single cursor, and the first syntax fault
// discards the whole list, so a half-read style is never registered. Characters are taken whole,
// one or two bytes at a time, so the second byte of a Shift_JIS character is not mistaken for a
// delimiter. Missing or unreadable numbers and colours are no fault: they fall back to defaults.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Borrows the text, which must be non-null and outlive the reader. The cursor is never rewound, so
// a reader serves for one Read.
class StyleReader {
public:
    explicit StyleReader(const char* text) : s_(text), n_(std::strlen(text)) {}

    // Succeeds only when the text ends between tags. On failure, out may still hold the tags read
    // before the fault; KestParseStyleTags clears them.
    bool Read(std::vector<KestTag>& out) {
        for (;;) {
            SkipBlanks();
            if (i_ == n_) return true;
            if (s_[i_] != '<') return false;
            ++i_;
            SkipBlanks();
            if (i_ == n_ || s_[i_] == '>') return false;
            KestTag tag;
            while (i_ < n_ && s_[i_] != ' ' && s_[i_] != '>') TakeChar(tag.word);
            if (i_ == n_) return false;
            for (;;) {
                SkipBlanks();
                if (i_ == n_) return false;
                if (s_[i_] == '>') {
                    ++i_;
                    break;
                }
                std::string name;
                while (i_ < n_ && s_[i_] != '=' && s_[i_] != ' ' && s_[i_] != '>') TakeChar(name);
                if (i_ == n_) return false;
                // Blanks may stand on both sides of the equals sign, so "size = 1" reads like
                // "size=1".
                SkipBlanks();
                if (i_ == n_) return false;
                std::string value = "true";
                if (s_[i_] == '=') {
                    ++i_;
                    SkipBlanks();
                    if (i_ == n_ || !ReadValue(value)) return false;
                }
                // A name repeated within one tag keeps its last value.
                tag.params[name] = value;
            }
            out.push_back(std::move(tag));
        }
    }

private:
    void SkipBlanks() {
        while (i_ < n_ && IsBlank(s_[i_])) ++i_;
    }
    // Appends the character at the cursor (one or two bytes) and steps over it.
    void TakeChar(std::string& to) {
        // In Shift_JIS a second byte can equal a backslash (0x83 0x5C, for example), so stepping
        // by single bytes would start a false escape.
        const size_t len = kp::SjisCharLen(std::string_view(s_, n_), i_);
        to.append(s_ + i_, len);
        i_ += len;
    }
    bool ReadValue(std::string& value) {
        // Drops the caller's default "true", so "name=" directly followed by the closing bracket
        // yields an empty value. The caller guarantees that the cursor is not at the end.
        value.clear();
        const char quote = (s_[i_] == '"' || s_[i_] == '\'') ? s_[i_] : '\0';
        if (quote != '\0') ++i_;
        for (;;) {
            if (i_ == n_) return false;
            const char c = s_[i_];
            // Tested before the quote, so an escaped quote becomes part of the value instead of
            // ending it.
            if (c == '\\') {
                ++i_;
                if (i_ == n_) return false;
                TakeChar(value);
                continue;
            }
            if (quote != '\0' && c == quote) {
                ++i_;
                return true;
            }
            // The delimiter is left unread, because the tag loop in Read must still see a closing
            // bracket to finish the tag.
            if (quote == '\0' && (c == ' ' || c == '>')) return true;
            TakeChar(value);
        }
    }

    const char* s_;
    size_t n_;
    size_t i_ = 0;
};

// The returned pointer refers into the tag, so it is valid only while the tag and that entry
// exist.
const std::string* Find(const KestTag& tag, const char* name) {
    const auto it = tag.params.find(name);
    return it == tag.params.end() ? nullptr : &it->second;
}

KestFontColor ColourOf(uint32_t v) {
    KestColor c;
    c.SetRGBA(v);
    return KestFontColor{c.r, c.g, c.b, c.a};
}

// Reads c1 from "color" and c2 from "color2" (c2 defaults to c1); true when they differ.
bool ReadColours(const KestTag& tag, uint32_t fallback, KestFontColor* c1, KestFontColor* c2) {
    unsigned int first = fallback;
    if (const std::string* v = Find(tag, "color")) {
        unsigned int read = 0;
        if (std::sscanf(v->c_str(), "%x", &read) == 1) first = read;
    }
    // The second colour falls back to the first one as read, not to the fallback, so a tag with
    // only "color" yields an equal pair and returns false.
    unsigned int second = first;
    if (const std::string* v = Find(tag, "color2")) {
        unsigned int read = 0;
        if (std::sscanf(v->c_str(), "%x", &read) == 1) second = read;
    }
    *c1 = ColourOf(first);
    *c2 = ColourOf(second);
    return first != second;
}

// A missing or non-numeric value gives 0, and trailing text is ignored: "12px" gives 12.
int32_t IntOf(const KestTag& tag, const char* name) {
    const std::string* v = Find(tag, name);
    return v == nullptr ? 0 : static_cast<int32_t>(std::strtol(v->c_str(), nullptr, 10));
}

// Sets `one` (and `two` when the colours differ) and clears the rest of the four-bit group.
void SetGroup(uint32_t& flags, uint32_t one, bool two) {
    // `one` must be the lowest bit of its group. With 0x10, the mask clears 0xF0 and then 0x10 or
    // 0x30 is set, so a later one-colour tag also removes the second-colour bit of an earlier one.
    flags &= ~(one * 0xF);
    flags |= two ? one * 3 : one;
}

}  // namespace

std::vector<KestTag> KestParseStyleTags(const char* text) {
    std::vector<KestTag> out;
    if (text == nullptr) return out;
    StyleReader reader(text);
    if (!reader.Read(out)) out.clear();
    return out;
}

// A repeated word replaces all its fields rather than merging: a second "shadow" without dx sets
// shadowX back to 0.
KestFontStyle KestStyleFromTags(const std::vector<KestTag>& tags) {
    KestFontStyle style;
    for (const KestTag& tag : tags) {
        if (tag.word == "font") {
            SetGroup(style.flags, KEST_FONTSTYLE_FILL, ReadColours(tag, 0xFFFFFFFF, &style.fill, &style.fill2));
        } else if (tag.word == "shadow") {
            style.shadowX = IntOf(tag, "dx");
            style.shadowY = IntOf(tag, "dy");
            // The default 0x7F is black with alpha 127 in the RRGGBBAA layout; the second shadow
            // and the edge use it too.
            SetGroup(style.flags, KEST_FONTSTYLE_SHADOW, ReadColours(tag, 0x7F, &style.shadow, &style.shadow2));
        } else if (tag.word == "shadow2") {
            style.secondShadowX = IntOf(tag, "dx");
            style.secondShadowY = IntOf(tag, "dy");
            SetGroup(style.flags, KEST_FONTSTYLE_SECOND_SHADOW,
                     ReadColours(tag, 0x7F, &style.secondShadow, &style.secondShadow2));
        } else if (tag.word == "edge") {
            style.edgeSize = IntOf(tag, "size");
            SetGroup(style.flags, KEST_FONTSTYLE_EDGE, ReadColours(tag, 0x7F, &style.edge, &style.edge2));
        } else if (tag.word == "blur") {
            style.blurX = IntOf(tag, "x");
            style.blurY = IntOf(tag, "y");
            SetGroup(style.flags, KEST_FONTSTYLE_BLUR, false);
        }
    }
    return style;
}

HRESULT KestRegisterFontSet(const GUID& id, IKFont* font, const char* tags) {
    const std::vector<KestTag> list = KestParseStyleTags(tags);
    // Only an empty list is refused here. A string with nothing but unknown words passes and
    // registers a default style.
    if (list.empty()) return E_FAIL;
    const KestFontStyle style = KestStyleFromTags(list);
    ref_ptr<IKFontMaker> maker;
    if (FAILED(KestQueryInstance<IKFontMaker>(IID_KestFontMakerInstance, maker)) || maker.get() == nullptr) {
        return E_FAIL;
    }
    maker->RegisterFontSet(id, font, &style);
    return S_OK;
}
