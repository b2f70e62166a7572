// KestScPageSet: the player's three page nodes. The current page is the page being built or
// played, the previous page a copy of the current one as it was before the last roll-over
// (the director draws a page's changes from it), and the page-setting defaults become the
// "page_setting" group of every new page.
//
//   pages.NextPage();                  // keep what lasts, drop what belongs to one page
//   player->BuildPage(cur, cur);       // fill the current page from the current row
#pragma once
#include "core/object.h"
#include "data/cdb.h"
#include "platform/types.h"

struct KestScPageSet {
    ref_ptr<IKCDBNode> current;
    ref_ptr<IKCDBNode> previous;
    ref_ptr<IKCDBNode> defaults;

    // Rolls the set over to a new page: the previous page becomes a copy of the current one;
    // the current page drops "info", "sequence", "effect/line", "text", "page_setting" and
    // "plane/cg", moves "plane/stand" to "plane/last_stand" and drops "plane/overlap", and
    // takes a copy of the defaults as its "page_setting". The background, the music, the
    // costumes, the effect count and the continual effects stay. 0 (E_FAIL without a current
    // page).
    HRESULT NextPage();
};
