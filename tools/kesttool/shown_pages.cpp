// ShownPages: a preview's pages numbered in the order they show (see shown_pages.h).
#include "tools/kesttool/shown_pages.h"

namespace kesttool {

void ShownPages::Begin(uint32_t now) { playing_.push_back(Playing{++begun_, 0, now, 0}); }

uint32_t ShownPages::Number() {
    if (playing_.empty()) return 0;
    Playing& page = playing_.back();
    if (page.number == 0) page.number = ++count_;
    return page.number;
}

ShownPages::Ended ShownPages::End(uint32_t now) {
    if (playing_.empty()) return {};
    // Numbered before the copy and the pop, so a page that was never captured still gets its
    // number.
    const uint32_t number = Number();
    const Playing page = playing_.back();
    playing_.pop_back();
    const uint32_t played = now - page.start;
    // The parent is charged the full time, nested pages included: an outer page from 0 to 100 with
    // an inner one from 30 to 70 reports 60 ms.
    if (!playing_.empty()) playing_.back().inner += played;
    return Ended{page.begun, number, played >= page.inner ? played - page.inner : 0};
}

void ShownPages::Leave() {
    if (!playing_.empty()) playing_.pop_back();
}

}  // namespace kesttool
