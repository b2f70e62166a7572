// The one quoting of names and values in the check's findings and the log's lines (see
// sc_cell_loss.h, KestScQuoted).
#include <string>
#include <vector>

#include "platform/text.h"
#include "scenario/sc_cell_loss.h"

namespace {

const char* const kFullWidthSpace = "a full-width space";

// The character at `at` as a blank a reader cannot see, or null.
const char* BlankKind(const std::string& text, size_t at) {
    if (text[at] == ' ') return "a blank";
    if (text[at] == '\t') return "a tab";
    // The full-width space of code page 932.
    if (kp::SjisCharLen(text, at) == 2 && static_cast<unsigned char>(text[at]) == 0x81 &&
        static_cast<unsigned char>(text[at + 1]) == 0x40) {
        return kFullWidthSpace;
    }
    return nullptr;
}

}  // namespace

std::string KestScQuoted(const std::string& text) {
    const std::string quoted = "\"" + text + "\"";
    if (text.empty()) return quoted;
    std::vector<size_t> starts;  // where each character begins
    for (size_t at = 0; at < text.size(); at += kp::SjisCharLen(text, at)) starts.push_back(at);
    std::vector<std::string> notes;
    const char* first = BlankKind(text, starts.front());
    const char* last = BlankKind(text, starts.back());
    if (first != nullptr && starts.size() == 1) {
        return quoted + " (" + first + " only)";
    }
    if (first != nullptr) notes.push_back(std::string(first) + " at its start");
    if (last != nullptr) notes.push_back(std::string(last) + " at its end");
    for (size_t k = 1; k + 1 < starts.size(); ++k) {
        const char* kind = BlankKind(text, starts[k]);
        if (kind == kFullWidthSpace) {
            notes.push_back("a full-width space inside");
            break;
        }
    }
    if (notes.empty()) return quoted;
    std::string out = quoted + " (";
    for (size_t k = 0; k < notes.size(); ++k) out += (k > 0 ? ", " : "") + notes[k];
    return out + ")";
}
