// KestSpriteBox: composition and drawing.
#include "sprite/sprite_box.h"

#include "core/float_int.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "render/bg.h"
#include "render/rect_ops.h"

// Fills the sprite's area with a single colour, working in two stages. The setters and getters
// touch only the pending colour and fill type; UpdateWorldState moves these into the pair that
// Draw reads and reports whether they differ. A new colour therefore shows only once an update has
// run before Draw. Draw then picks a rectangle or polygon fill from the composed world state.
KestSpriteBox::KestSpriteBox() { flags_ = kFlagDrawable | kFlagPaints; }

KestSpriteBox::~KestSpriteBox() = default;

bool KestSpriteBox::UpdateWorldState(DrawState* parent, IKDrawTarget* target) {
    // The old values must be saved before the pending ones overwrite them, or the comparison below
    // would find no change.
    const KestColor before = colour_;
    const int32_t typeBefore = fillType_;
    colour_ = pendingColour_;
    fillType_ = pendingFillType_;
    const bool changed = KestSprite::UpdateWorldState(parent, target);
    return changed || fillType_ != typeBefore || colour_.r != before.r || colour_.g != before.g ||
           colour_.b != before.b || colour_.a != before.a;
}

void KestSpriteBox::Draw(IKBg* picture, DrawState* world, const RECT* rect) {
    if (picture == nullptr || world == nullptr || rect == nullptr) return;
    RECT clip = *rect;
    if (world->clip && !KestRectIntersect(clip, world->clipRect, *rect)) return;

    // Packs the colour as 0xRRGGBB, so r 255, g 128, b 0 becomes 0xFF8000. Alpha is left out here
    // and goes into the opacity instead.
    const uint32_t colour = uint32_t(colour_.r) << 16 | uint32_t(colour_.g) << 8 | colour_.b;
    const int32_t opacity = KestMulAlpha8(world->alpha, colour_.a);

    if (!world->matrixFlag) {
        const int32_t left = KestTruncToInt32(world->position[0] - world->center[0]);
        const int32_t top = KestTruncToInt32(world->position[1] - world->center[1]);
        // The far edges saturate, so a box near the 32-bit limit ends at that limit instead of
        // wrapping to a negative edge.
        const RECT area{left, top, KestAddSat32(left, world->width), KestAddSat32(top, world->height)};
        picture->FillArea(colour, opacity, &area, &clip, fillType_);
        return;
    }
    const float(&c)[4][3] = world->corners;  // top-left, top-right, bottom-left, bottom-right
    // Exact comparisons: only a box that projects to an upright, unmirrored rectangle is a
    // plain fill; anything else goes through the polygon fill.
    const bool upright = c[0][0] == c[2][0] && c[0][1] == c[1][1] && c[1][0] == c[3][0] && c[2][1] == c[3][1] &&
                         c[1][0] >= c[0][0] && c[2][1] >= c[0][1];
    // Corners 0 and 3 are enough to describe an upright box. One turned by 180 degrees has its
    // top-right corner left of its top-left one, fails the >= test and goes to the polygon.
    if (upright) {
        const RECT area{KestTruncToInt32(c[0][0]), KestTruncToInt32(c[0][1]), KestTruncToInt32(c[3][0]),
                        KestTruncToInt32(c[3][1])};
        picture->FillArea(colour, opacity, &area, &clip, fillType_);
        return;
    }
    POINT points[4];
    for (int i = 0; i < 4; ++i) points[i] = POINT{KestTruncToInt32(c[i][0]), KestTruncToInt32(c[i][1])};
    picture->FillPolygon(points, colour, opacity, &clip, fillType_);
}

HRESULT KestSpriteBox::SetColor(KestColor colour) {
    pendingColour_ = colour;
    return S_OK;
}

HRESULT KestSpriteBox::GetColor(KestColor* out) {
    if (out != nullptr) *out = pendingColour_;
    return S_OK;
}

HRESULT KestSpriteBox::SetFillType(int32_t type) {
    pendingFillType_ = type;
    return S_OK;
}

int32_t KestSpriteBox::GetFillType() { return pendingFillType_; }

ref_ptr<KestSpriteBox> KestCreateSpriteBox() {
    ref_ptr<IUnknown> made;
    if (FAILED(KestCreateInstance(CLSID_KestSpriteBox, made)) || !made) return ref_ptr<KestSpriteBox>();
    // The factory of the class makes KestSpriteBox objects (core/class_registry.cpp).
    return ref_ptr<KestSpriteBox>(static_cast<KestSpriteBox*>(made.get()));
}
