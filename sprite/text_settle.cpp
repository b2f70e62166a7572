// KestTextSprite: which groups of character sprites may sleep (see text_group.h).
//
// A group sleeps when every character in it is placed and at rest (shown, opaque and visible,
// or waiting for its reveal, invisible), its glyph sprites are made and in the tree, no effect object animates it, and no character of it has
// changed for two frames of the text sprite: by then each container has copied its final
// position, alpha and visibility onto its glyph sprites and the frame pass has composed them,
// so what the group paints from then on is exactly what the tree drew.
#include "sprite/text_sprite.h"

namespace {

// Frames without a change before a group may sleep. A change made between two frames, or in
// the text sprite's own step, reaches the glyph sprites in the next container step; one made
// later in a frame, in the one after. Two frames cover both.
constexpr uint32_t kQuietFrames = 2;

bool sleepOn = true;

bool InTree(KestJob* job) { return job == nullptr || job->GetRoot() != nullptr; }

}  // namespace

void KestTextSprite::SetGroupSleep(bool on) { sleepOn = on; }

bool KestTextSprite::IsGroupSettled(const KestTextGroup& group) const {
    for (size_t i = group.firstChar; i < group.endChar && i < chars_.size(); ++i) {
        const charRecord& r = chars_[i];
        KestTextSpriteContainer* c = r.container.get();
        if (c == nullptr) continue;
        if (!r.placed) return false;
        // At rest: shown whole, or still waiting for its start (invisible). A waiting one
        // wakes its group when the reveal makes it visible.
        if (r.shown ? (c->GetFadeAlpha() != 255 || !c->IsVisible()) : c->IsVisible()) return false;
        if (r.attrib.get() != nullptr && r.attrib->effect.get() != nullptr) return false;
        if (c->GetGlyphSprite() == nullptr || !InTree(c) || !InTree(c->GetGlyphSprite()) ||
            !InTree(c->GetLayerSprite())) {
            return false;
        }
    }
    return true;
}

void KestTextSprite::SleepSettledGroups() {
    if (!sleepOn) return;
    for (ref_ptr<KestTextGroup>& g : groups_) {
        KestTextGroup& group = *g;
        if (group.IsAsleep() || frame_ - group.lastTouch < kQuietFrames) continue;
        if (IsGroupSettled(group)) {
            group.Sleep();
        } else {
            group.lastTouch = frame_;  // look again after the next quiet frames
        }
    }
}
