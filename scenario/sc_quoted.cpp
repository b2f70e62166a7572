// The one quoting of names and values in the check's findings and the log's lines (see
// sc_cell_loss.h, KestScQuoted).
#include <string>
#include <vector>

#include "platform/text.h"
#include "scenario/sc_cell_loss.h"

namespace {

// KestScQuoted recognises this kind by comparing pointers, not text, so KestScBlankKind must
// return this very object.
const char* const kFullWidthSpace = "a full-width space";

}  // namespace

// `at` must be where a character begins: a trail byte paired with the byte after it could pass for
// a full-width space. Null means not blank.
const char* KestScBlankKind(const std::string& text, size_t at) {
    if (text[at] == ' ') return "a blank";
    if (text[at] == '\t') return "a tab";
    if (kp::IsSjisWideSpace(text, at)) return kFullWidthSpace;
    return nullptr;
}

std::string KestScQuoted(const std::string& text) {
    const std::string quoted = "\"" + text + "\"";
    if (text.empty()) return quoted;
    // Stepping by whole characters makes the last entry the start of the final character, even a
    // double-byte one.
    std::vector<size_t> starts;  // where each character begins
    for (size_t at = 0; at < text.size(); at += kp::SjisCharLen(text, at)) starts.push_back(at);
    std::vector<std::string> notes;
    const char* first = KestScBlankKind(text, starts.front());
    const char* last = KestScBlankKind(text, starts.back());
    // A lone blank is both first and last, so it gets one note instead of two.
    if (first != nullptr && starts.size() == 1) {
        return quoted + " (" + first + " only)";
    }
    if (first != nullptr) notes.push_back(std::string(first) + " at its start");
    if (last != nullptr) notes.push_back(std::string(last) + " at its end");
    // The ends are already noted; blanks and tabs inside go unmentioned.
    for (size_t k = 1; k + 1 < starts.size(); ++k) {
        const char* kind = KestScBlankKind(text, starts[k]);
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
