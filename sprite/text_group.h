// KestTextGroup: one group of a text sprite's character sprites (containers with their glyph
// and second-layer sprites beside them), and the way a settled group leaves the frame walk.
//
// While its characters reveal, a group is a plain sprite and its character sprites are its
// children in the job tree, walked, composed and drawn one by one by the frame pass. Once every
// character of the group is at rest (shown whole, or still invisible, waiting for its turn)
// and nothing has touched it for a while, the text sprite puts the group to sleep: the character sprites leave the job tree (kept, in their child order)
// and the group paints them itself, in that same order and with the same draw states, so the
// frame looks the same. A sleeping group recomposes its sprites only when its own world state
// changes (the window moves, fades or hides) and draws only those that meet a dirty rectangle,
// so a still page costs a few jobs per frame instead of three per character. Anything that
// changes a character wakes the group first: the sprites go back into the tree in their order.
//
//   group->Sleep();   // every character shown and at rest
//   group->Wake();    // before a character of the group changes
#pragma once
#include <cstdint>
#include <vector>

#include "sprite/sprite_base.h"

class KestTextGroup : public KestSprite {
public:
    KestTextGroup();
    ~KestTextGroup() override;

    // Takes the committed children out of the tree and paints them from now on.
    void Sleep();
    // Puts the children back into the tree in their order; they paint themselves again from
    // the frame in which they are back.
    void Wake();
    bool IsAsleep() const { return asleep_; }

    // The frame counter of the owner at the last change of a character of the group.
    uint32_t lastTouch = 0;
    // Characters of the owner's list in this group: [firstChar, endChar).
    size_t firstChar = 0;
    size_t endChar = 0;

    bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) override;
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override;
    void ReleaseDrawState(bool reset) override;

private:
    struct Held {
        ref_ptr<KestSprite> sprite;
        int32_t order = 0;
        bool paints = false;
        bool cull = false;  // area below is exact (no matrix in force)
        RECT area{0, 0, 0, 0};
    };
    void Compose(IKDrawTarget* target);

    std::vector<Held> held_;
    bool asleep_ = false;
    bool recompose_ = false;
    IKDrawTarget* composedFor_ = nullptr;  // compared only, never used
    RECT bounds_{0, 0, 0, 0};
    bool boundsExact_ = true;
};
