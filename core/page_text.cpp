// The bounds of the script cells that become pictures (see page_text.h).
#include "core/page_text.h"

#include "core/report.h"
#include "platform/text.h"

// Cuts text to at most limit bytes by stepping over whole Shift_JIS characters from the start, so
// none is split; true means it cut.
bool KestCutText(std::string& text, size_t limit) {
    if (text.size() <= limit) return false;
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + kp::SjisCharLen(text, end);
        // Three two-byte characters with limit 5: end stops at 4, since the next reaches 6.
        if (next > limit) break;
        end = next;
    }
    text.resize(end);
    return true;
}

bool KestCutPageText(std::string& text) { return KestCutText(text, KEST_PAGE_TEXT_LIMIT); }

std::string KestPageTextCutMessage() {
    return KestFormatMessage(kp::Lit("テキストが長すぎるため%uバイトで切りました"), static_cast<unsigned>(KEST_PAGE_TEXT_LIMIT));
}

std::string KestLabelCutMessage(const char* what) {
    // Joined outside the format, so a percent sign in what stays literal.
    return kp::Lit(what) + KestFormatMessage(kp::Lit("が長すぎるため%uバイトで切りました"),
                                             static_cast<unsigned>(KEST_LABEL_TEXT_LIMIT));
}
