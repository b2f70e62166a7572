// Rectangle arithmetic shared by the blit and fill loops, the dirty-rectangle set and the
// display. Rectangles are half-open: right and bottom lie outside.
#pragma once
#include <algorithm>

#include "platform/types.h"

inline bool KestRectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

inline bool KestRectSame(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// out = a ∩ b (out may be a or b); when that is empty out becomes all zero and the result is
// false.
inline bool KestRectIntersect(RECT& out, const RECT& a, const RECT& b)
{
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (KestRectEmpty(r)) {
        out = RECT{0, 0, 0, 0};
        return false;
    }
    out = r;
    return true;
}

// The smallest rectangle holding a and b.
inline RECT KestRectUnion(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
