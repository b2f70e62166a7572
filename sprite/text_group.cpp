// KestTextGroup: a group of character sprites that paints them itself while it sleeps (see
// text_group.h).
#include "sprite/text_group.h"

#include <algorithm>

#include "core/float_int.h"
#include "render/draw_target.h"
#include "render/multi_rects.h"
#include "render/rect_ops.h"

namespace {

bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Out of the tree a sprite is ours to compose and paint; back in it, the frame pass's.
bool OutOfTree(KestSprite* sprite) { return sprite->GetRoot() == nullptr; }

}  // namespace

KestTextGroup::KestTextGroup() = default;

KestTextGroup::~KestTextGroup() = default;

void KestTextGroup::Sleep() {
    // A wake still under way: its sprites are not all back yet.
    if (asleep_ || !held_.empty()) return;
    std::vector<Held> held;
    KestJobEnumHandle handle = BeginEnum();
    bool flat = true;
    while (KestJob* child = NextEnum(handle)) {
        auto* sprite = dynamic_cast<KestSprite*>(child);
        // Only childless sprites: the group composes one level, as their parent.
        KestJobEnumHandle inner = child->BeginEnum();
        const bool leaf = child->NextEnum(inner) == nullptr;
        child->EndEnum(inner);
        if (sprite == nullptr || !leaf) {
            flat = false;
            break;
        }
        Held h;
        h.sprite = ref_ptr<KestSprite>(sprite);
        h.order = child->GetOrder();
        h.paints = (child->GetFlags() & kFlagPaints) != 0;
        held.push_back(h);
    }
    EndEnum(handle);
    if (!flat || held.empty()) return;
    held_.swap(held);
    // Set before the frame pass collects the group, so that it is drawn in this very frame,
    // in which its sprites leave the tree at its step.
    flags_ |= kFlagPaints;
    for (Held& h : held_) h.sprite->RemoveFromParent();
    asleep_ = true;
    recompose_ = true;
}

void KestTextGroup::Wake() {
    if (!asleep_) return;
    asleep_ = false;
    flags_ &= ~kFlagPaints;
    // Same orders, same sequence: the child list comes back as it was. Until a sprite is back
    // in the tree (at the group's next step) the group still composes and paints it.
    for (Held& h : held_) AddChild(h.sprite.get(), h.order);
}

void KestTextGroup::Compose(IKDrawTarget* target) {
    recompose_ = false;
    composedFor_ = target;
    boundsExact_ = true;
    bool any = false;
    for (Held& h : held_) {
        KestSprite* s = h.sprite.get();
        if (!OutOfTree(s)) continue;
        // What the frame pass does for a drawable whose parent is this group.
        const bool changed = s->UpdateWorldState(&world_, target);
        DrawState* w = s->GetWorldState();
        if (changed && h.paints) {
            if (w->target != nullptr) w->target->GetDirtyRects()->AddDrawState(w);
            DrawState* prev = s->GetPrevWorldState();
            if (prev->target != nullptr) prev->target->GetDirtyRects()->AddDrawState(prev);
        }
        if (!h.paints || !w->visible) continue;
        h.cull = !w->matrixFlag;
        if (h.cull) {
            const int32_t x = KestTruncToInt32(w->position[0] - w->center[0]);
            const int32_t y = KestTruncToInt32(w->position[1] - w->center[1]);
            h.area = RECT{x, y, KestAddSat32(x, w->width), KestAddSat32(y, w->height)};
            if (!any) {
                bounds_ = h.area;
                any = true;
            } else {
                bounds_ = RECT{std::min(bounds_.left, h.area.left), std::min(bounds_.top, h.area.top),
                               std::max(bounds_.right, h.area.right), std::max(bounds_.bottom, h.area.bottom)};
            }
        } else {
            boundsExact_ = false;
        }
    }
    if (!any) bounds_ = RECT{0, 0, 0, 0};
}

bool KestTextGroup::UpdateWorldState(DrawState* parent, IKDrawTarget* target) {
    const bool changed = KestSprite::UpdateWorldState(parent, target);
    if (held_.empty()) return changed;
    if (!asleep_) {
        bool out = false;
        for (Held& h : held_) out = out || OutOfTree(h.sprite.get());
        if (!out) {
            held_.clear();  // the wake is over: the frame pass has them all again
            return changed;
        }
        recompose_ = true;
    }
    // The sprites' local states do not change while they are out of the tree (a change wakes
    // the group first), so only a new world state of the group can move, fade or hide them.
    if (changed || recompose_ || target != composedFor_) Compose(target);
    return changed;
}

void KestTextGroup::Draw(IKBg* picture, DrawState*, const RECT* rect) {
    if (held_.empty() || rect == nullptr) return;
    if (boundsExact_ && !Meets(bounds_, *rect)) return;
    // The frame pass's order and test: each painting sprite in child order, when visible.
    // (A glyph sprite does nothing in BeginDraw and EndDraw, so they are not repeated here.)
    for (Held& h : held_) {
        if (!h.paints) continue;
        KestSprite* s = h.sprite.get();
        if (!OutOfTree(s)) continue;
        DrawState* w = s->GetWorldState();
        if (!w->visible || (h.cull && !Meets(h.area, *rect))) continue;
        s->Draw(picture, w, rect);
    }
}

void KestTextGroup::ReleaseDrawState(bool reset) {
    // Leaving the tree: the areas of the sprites painted here must be repainted too.
    if (GetRoot() != nullptr) {
        for (Held& h : held_) {
            KestSprite* s = h.sprite.get();
            if (!h.paints || !OutOfTree(s)) continue;
            DrawState* w = s->GetWorldState();
            if (w->visible && w->target != nullptr) w->target->GetDirtyRects()->AddDrawState(w);
        }
    }
    if (reset) {
        for (Held& h : held_) {
            if (OutOfTree(h.sprite.get())) h.sprite->ReleaseDrawState(true);
        }
        recompose_ = true;
    }
    KestSprite::ReleaseDrawState(reset);
}
