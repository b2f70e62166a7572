// KestTextSprite: line breaking, placement, the reveal and rendering into a picture.
#include <algorithm>
#include <cstdint>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/text.h"
#include "render/bg.h"
#include "sprite/text_sprite.h"

// Turns the character records into placed lines, times their reveal and paints them into a
// picture. Layout breaks the records into lines_, gives each base character its rectangle and
// start time, hangs ruby over its base, then shifts each line down and hands the rectangles to the
// containers. UpdateReveal runs Layout first when dirty_ is set, because RevealPass works from the
// start times and placed flags it leaves. Both sides share the shown flag: Layout gives no waiting
// time to characters already shown, and RevealOne sets the flag once a fade ends. RenderToBg lays
// out too, but ignores the reveal.
void KestTextSprite::Justify(const lineRecord& line, int32_t available) {
    if (line.count <= 0) return;
    const int32_t extra = available - line.width;
    // The remainder goes one pixel at a time to the first gaps. With 4 characters and 5 pixels to
    // spare, q and m are both 1 and the shifts are 0, 2, 3 and 4. Dividing by the count, not by
    // the gaps, leaves a little room at the right, and a lone character does not move.
    const int32_t q = extra / line.count;
    const int32_t m = extra % line.count;
    int32_t k = 0;
    for (size_t p = line.first; p <= line.last && p < chars_.size(); ++p) {
        charRecord& c = chars_[p];
        if (!c.IsBase()) continue;
        c.x += k * q + std::min(k, m);
        ++k;
    }
}

HRESULT KestTextSprite::Layout() {
    const int32_t* size = GetSize();
    int32_t W = size[0] - margins_[0] - margins_[2];
    int32_t H = size[1] - margins_[1] - margins_[3];
    if (chars_.empty()) return S_OK;

    // Cleared before anything can fail, so that after an early E_FAIL no record counts as placed;
    // a whole RevealPass skips such records.
    for (charRecord& r : chars_) r.placed = false;
    lines_.clear();
    std::vector<RubyGroup> groups;
    std::vector<int32_t> groupOf(chars_.size(), -1);  // group of a ruby or last base character
    int32_t open = -1;                                // the open ruby group
    bool grown = false;

    lineRecord line;  // first = last = 0
    size_t breakPos = 0;
    lineRecord saved = line;  // the line as it stood before the character at breakPos
    uint32_t prevFlags = 0;

    for (size_t i = 0; i < chars_.size(); ++i) {
        charRecord* r = &chars_[i];
        if ((r->flags & KEST_TC_LINEBREAK) != 0) {
            lines_.push_back(line);
            line = lineRecord{};
            // The new line begins at the break record itself, which the vertical pass leaves
            // unplaced. The saved line has no base character, so a later overflow cannot go back
            // across this break.
            line.first = line.last = i;
            breakPos = i;
            saved = line;
            prevFlags = 0;
            continue;
        }
        if ((r->flags & KEST_TC_RUBY) != 0) {
            if (open >= 0) {
                RubyGroup& g = groups[static_cast<size_t>(open)];
                if ((r->flags & KEST_TC_RUBY_FIRST) != 0) g.firstRuby = i;
                // For ruby, x is the offset inside its group: advances of 8 and 8 give 0 and 8,
                // and a group width of 16. The line's width and height stay as they are, and
                // prevFlags is kept, so a no-break-after on the last base still holds for the next
                // base character.
                r->x = g.width;
                g.width = static_cast<int16_t>(g.width + r->metrics.advance);
                groupOf[i] = open;
                if ((r->flags & KEST_TC_RUBY_LAST) != 0) {
                    g.lastRuby = i;
                    open = -1;
                }
            }
            // Keeps the ruby within its line's range, so that the vertical pass moves it along
            // with its base.
            line.last = i;
            continue;
        }
        int32_t width = line.width + r->metrics.advance;
        if ((r->flags & KEST_TC_NO_BREAK_BEFORE) == 0 && (prevFlags & KEST_TC_NO_BREAK_AFTER) == 0) {
            breakPos = i;
            saved = line;
        }
        // With automatic width the line widens and only break records end it. Otherwise a
        // character that exactly fills the line also breaks: at W 100 and advances of 20, the
        // fifth reaches 100 and moves down, leaving four.
        if (autoWidth_) {
            if (width > W) {
                W = width;
                grown = true;
            }
        } else if (width >= W) {
            if (W == 0) {
                KestWarning().Print(kp::Lit("テキストスプライトの幅が設定されていません"));
                return E_FAIL;
            }
            // A line without a base character never breaks for width, so a character as wide
            // as the line sits alone on it; and when going back would leave the line without
            // a base character, the break falls before this character instead. Either way
            // every character is placed once and the pass ends.
            if (line.count > 0) {
                // Say 5 overflows but may not be parted from 4: the line returns to its state
                // before 4, and 4 becomes the first character of the next line in this same pass.
                // The loop then comes to 5 again.
                if (breakPos < i && saved.count > 0) {
                    line = saved;
                    i = breakPos;
                    r = &chars_[i];
                    r->x = 0;
                    open = -1;  // a group from here on is opened again below
                }
                // Only lines ended by the width are justified; one ended by a break record, and
                // the last one, keep their natural spacing.
                if (justify_) Justify(line, W);
                lines_.push_back(line);
                line = lineRecord{};
                line.first = line.last = i;
                width = r->metrics.advance;
                breakPos = i;
                // Saved without a base character, so the next overflow cannot go back to this same
                // place and loop forever.
                saved = line;
            }
        }
        if ((r->flags & KEST_TC_BASE_FIRST) != 0) {
            groups.push_back(RubyGroup{});
            open = static_cast<int32_t>(groups.size() - 1);
            groups.back().firstBase = i;
            groups.back().lastBase = i;
        }
        if ((r->flags & KEST_TC_BASE_LAST) != 0 && open >= 0) {
            groups[static_cast<size_t>(open)].lastBase = i;
            groupOf[i] = open;
        }
        r->x = line.width;
        line.width = width;
        line.last = i;
        line.ascent = std::max<int32_t>(line.ascent, r->metrics.ascent);
        line.height = line.ascent + std::max<int32_t>(line.height - line.ascent, r->metrics.height - r->metrics.ascent);
        if (r->attrib.get() != nullptr) line.spacing = std::max(line.spacing, r->attrib->main.lineSpacing);
        prevFlags = r->flags;
        ++line.count;
    }
    lines_.push_back(line);

    // Placement.
    const uint32_t fade = current_.fade;
    const uint32_t delay = current_.delay;
    int32_t t = 0;
    for (const lineRecord& ln : lines_) {
        for (size_t p = ln.first; p <= ln.last && p < chars_.size(); ++p) {
            charRecord& r = chars_[p];
            if (!r.IsBase()) continue;
            r.left = r.x - r.centring + margins_[0];
            r.right = r.left + r.metrics.advance;
            // Characters of different sizes share a baseline: in a line of ascent 14, one of
            // ascent 10 starts 4 lower.
            r.top = margins_[1] + ln.ascent - r.metrics.ascent;
            r.bottom = r.top + r.metrics.height;
            r.fade = fade;
            r.delay = delay;
            r.start = static_cast<uint32_t>(t);
            if (fade == 0 && delay == 0) r.shown = true;
            // The delay is the time for 20 units of advance: an advance of 24 at delay 50 holds
            // the next character back by 60. Shown characters add nothing, so text added after
            // them does not wait for them again. t runs on across lines.
            if (!r.shown) t += static_cast<int32_t>(r.metrics.advance * static_cast<int32_t>(delay)) / 20;
            if ((r.flags & KEST_TC_BASE_LAST) != 0 && groupOf[p] >= 0) {
                const RubyGroup& g = groups[static_cast<size_t>(groupOf[p])];
                const charRecord& f = chars_[g.firstBase];
                // Ruby waits for the last base character because it needs both ends of the base.
                // For a base from 100 to 140 and ruby 24 wide, the origin is 120 - 12 = 108.
                const int32_t origin = (r.right + f.left) / 2 - g.width / 2;
                // The whole ruby starts halfway between the first and last base characters: for
                // starts of 0 and 120, at 60.
                const int32_t mid = (static_cast<int32_t>(r.start) - static_cast<int32_t>(f.start)) / 2;
                for (size_t q = p + 1; q < chars_.size() && groupOf[q] == groupOf[p]; ++q) {
                    charRecord& c = chars_[q];
                    if ((c.flags & KEST_TC_RUBY) == 0) break;
                    c.left = origin + c.x;
                    c.right = c.left + c.metrics.advance;
                    // The ruby's baseline lies on the top edge of the line, so it reaches up into
                    // the spacing or the top margin; no line height is reserved for it.
                    c.top = margins_[1] - c.metrics.ascent;
                    c.bottom = c.top + c.metrics.height;
                    c.fade = fade;
                    c.delay = delay;
                    c.start = f.start + static_cast<uint32_t>(mid);
                    if (fade == 0 && delay == 0) c.shown = true;
                }
            }
        }
    }

    // Vertical pass. The next reveal looks at every record again.
    wholePass_ = true;
    overflow_ = false;
    int32_t y = 0;
    for (const lineRecord& ln : lines_) {
        // Spacing after the last line does not count: two lines of 20 with spacing 4 fit a height
        // of 44.
        if (y + ln.height > H) {
            overflow_ = true;
            if (autoHeight_) {
                H = y + ln.height;
                grown = true;
            }
        }
        for (size_t p = ln.first; p <= ln.last && p < chars_.size(); ++p) {
            charRecord& r = chars_[p];
            if ((r.flags & KEST_TC_LINEBREAK) != 0) continue;
            // Until here the rectangles were measured as if each line were the first.
            r.top += y;
            r.bottom += y;
            r.placed = true;
            if (r.container.get() != nullptr) {
                const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
                r.container->SetLayoutRect(rect);
                r.container->SetVisible(r.shown);
            }
        }
        y += ln.spacing + ln.height;
    }

    // End position: where the next character would go.
    const lineRecord& L = lines_.back();
    const charRecord& c = chars_[L.last];
    // Takes the next character to be as wide as the last record: with W 100, a line of 84 and a
    // width of 20, it would go to the next line.
    if ((c.right - c.left) + L.width > W) {
        endPos_[0] = margins_[0];
        endPos_[1] = c.bottom + L.spacing;
    } else {
        endPos_[0] = margins_[0] + L.width;
        endPos_[1] = c.top;
    }

    if (grown) {
        // W and H exclude the margins, so these are added back. Both began at the current size and
        // only grew, so automatic sizing never shrinks the sprite here.
        const int32_t next[2] = {W + margins_[0] + margins_[2], H + margins_[1] + margins_[3]};
        SetSizeFrom(next);
    }
    return S_OK;
}

HRESULT KestTextSprite::UpdateReveal() {
    if (dirty_) {
        Layout();
        dirty_ = false;
    }
    const auto now = static_cast<uint32_t>(counter_.GetTime());
    // Zero means that no reveal is running. It returns to zero once nothing waits, so text added
    // later is timed from a fresh clock, matching the start times Layout counts from 0.
    if (revealStart_ == 0) revealStart_ = now;
    const uint32_t t = now - revealStart_;
    bool all = true;
    // A clock that went back could hide characters already fading in: see them all again.
    RevealPass(t, wholePass_ || t < lastT_, &all);
    wholePass_ = false;
    lastT_ = t;
    if (all) revealStart_ = 0;
    return S_OK;
}

void KestTextSprite::RevealOne(charRecord& r, uint32_t t, bool* all) {
    KestTextSpriteContainer* c = r.container.get();
    if (r.shown) {
        if (c != nullptr) {
            c->SetFadeAlpha(255);
            c->SetVisible(true);
        }
        return;
    }
    if (t < r.start) {
        if (c != nullptr) c->SetVisible(false);
        *all = false;
    } else if (t < r.start + r.fade) {
        if (c != nullptr) {
            c->SetVisible(true);
            // At 50 into a fade of 200 the alpha is 63. A fade of 0 never reaches this division,
            // since the branch needs t below start + fade.
            c->SetFadeAlpha(static_cast<int32_t>(((t - r.start) * 255u / r.fade) & 0xFF));
        }
        *all = false;
    } else {
        if (c != nullptr) {
            c->SetFadeAlpha(255);
            c->SetVisible(true);
        }
        r.shown = true;
    }
}

void KestTextSprite::RevealPass(uint32_t t, bool whole, bool* all) {
    if (whole) {
        pending_.clear();
        for (size_t i = 0; i < chars_.size(); ++i) {
            charRecord& r = chars_[i];
            if (!r.placed) continue;
            RevealOne(r, t, all);
            if (!r.shown) pending_.push_back(i);
        }
        pendingMinStart_.assign(pending_.size(), 0);
        uint32_t least = UINT32_MAX;
        for (size_t k = pending_.size(); k-- > 0;) {
            // Start times do not simply rise, as ruby follows its last base but starts earlier.
            // Starts of 0, 60 and 30 give minimums of 0, 30 and 30, so at t 30 the walk passes the
            // waiting 60 and still reaches the ruby.
            least = std::min(least, chars_[pending_[k]].start);
            pendingMinStart_[k] = least;
        }
        pendingHead_ = 0;
    } else {
        // Past the first waiting record whose start time, and every later one's, lies after
        // t, nothing changes this frame: those records stay invisible.
        for (size_t k = pendingHead_; k < pending_.size() && pendingMinStart_[k] <= t; ++k) {
            charRecord& r = chars_[pending_[k]];
            if (!r.shown) RevealOne(r, t, all);
        }
    }
    while (pendingHead_ < pending_.size() && chars_[pending_[pendingHead_]].shown) ++pendingHead_;
    // The short walk may stop before the later waiting records, so their part in the answer is
    // settled here.
    if (pendingHead_ < pending_.size()) *all = false;
}

HRESULT KestTextSprite::RevealAll() {
    for (charRecord& r : chars_) {
        r.shown = true;
        if (r.container.get() != nullptr) r.container->SetFadeAlpha(255);
    }
    // Visibility is not touched above; the whole pass makes the placed characters visible at the
    // next UpdateReveal.
    wholePass_ = true;
    return S_OK;
}

bool KestTextSprite::IsRevealComplete() {
    // A shown character stays shown until Clear, so the records before the hint need no look.
    for (; completeHint_ < chars_.size(); ++completeHint_) {
        const charRecord& r = chars_[completeHint_];
        if (r.IsBase() && !r.shown) return false;
    }
    return true;
}

HRESULT KestTextSprite::RenderToBg(IKBg** out) {
    ref_ptr<IKBg> bg;
    if (FAILED(KestCreateInstance<IKBg>(CLSID_KestBg, bg)) || bg.get() == nullptr) return E_FAIL;
    Layout();
    // Read after Layout, which may have enlarged the sprite.
    const int32_t* size = GetSize();
    const HRESULT hr = bg->Create(size[0], size[1], true, false);
    if (FAILED(hr)) return hr;
    for (charRecord& r : chars_) {
        KestTextSpriteContainer* c = r.container.get();
        if (c == nullptr) continue;
        const bool made = c->GetGlyphSprite() == nullptr;
        if (made) c->Realize();
        if (c->GetGlyphBg() != nullptr) {
            const int32_t* rect = c->GetLayoutRect();
            bg->Blt(c->GetGlyphBg(), rect[0], rect[1], 255, nullptr, nullptr, nullptr, 0);
        }
        // Only glyphs made for this picture are released; those that already existed stay with
        // their containers.
        if (made) c->ReleaseGlyph();
    }
    if (out != nullptr) bg.copy_to(out);
    return S_OK;
}
