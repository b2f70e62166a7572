// libFuzzer target: the style-tag reader, the face marks and the scenario text marks on
// arbitrary text (the bytes up to the first zero).
//
// Checked: tags that were read, written out again with every value quoted and escaped, read
// back the same; the face marks never lengthen a text; the mark expansion ends, and a
// successful one appends the text's characters at most once each (its output is never longer
// than the input with the line feeds and emphasis dots it adds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sprite/sc_text_marks.h"
#include "sprite/style_tags.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (size_t i = 0; i < value.size(); i += kp::SjisCharLen(value, i)) {
        const size_t n = kp::SjisCharLen(value, i);
        if (n == 1 && (value[i] == '"' || value[i] == '\\')) out += '\\';
        out.append(value, i, n);
    }
    return out + "\"";
}

void FuzzStyleTags(const std::string& text) {
    const std::vector<KestTag> tags = KestParseStyleTags(text.c_str());
    std::string again;
    for (const KestTag& tag : tags) {
        // A word or name that holds a blank, '=', '>' or a quote cannot be written back as is.
        if (tag.word.find_first_of(" >\r\n") != std::string::npos) return;
        again += "<" + tag.word;
        for (const auto& [name, value] : tag.params) {
            if (name.find_first_of(" =>\t\r\n\"'\\") != std::string::npos || name.empty()) return;
            again += " " + name + "=" + Quoted(value);
        }
        again += ">";
    }
    const std::vector<KestTag> back = KestParseStyleTags(again.c_str());
    Check(back.size() == tags.size());
    for (size_t i = 0; i < tags.size(); ++i) Check(back[i].word == tags[i].word && back[i].params == tags[i].params);
    KestStyleFromTags(tags);
}

void FuzzMarks(const std::string& text) {
    std::string faces = text;
    KestScConvertFaceMarks(faces.data());
    Check(std::strlen(faces.c_str()) <= text.size());
    size_t appended = 0;
    KestScExpandMarks([&](const char* t, const char* ruby) { appended += std::strlen(t) + (ruby ? std::strlen(ruby) : 0); },
                      text.c_str(), nullptr);
    Check(appended <= text.size() * 3 + 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.substr(0, bytes.find('\0'));
    FuzzStyleTags(text);
    FuzzMarks(text);
    return 0;
}
