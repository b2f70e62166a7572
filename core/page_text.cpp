// The bound of one page's text (see page_text.h).
#include "core/page_text.h"

#include "core/report.h"
#include "platform/text.h"

bool KestCutPageText(std::string& text) {
    if (text.size() <= KEST_PAGE_TEXT_LIMIT) return false;
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + kp::SjisCharLen(text, end);
        if (next > KEST_PAGE_TEXT_LIMIT) break;
        end = next;
    }
    text.resize(end);
    return true;
}

std::string KestPageTextCutMessage() {
    return KestFormatMessage(kp::Lit("テキストが長すぎるため%uバイトで切りました"), static_cast<unsigned>(KEST_PAGE_TEXT_LIMIT));
}
