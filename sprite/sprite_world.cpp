// KestSprite: composition of the world state, hit test, screen-to-sprite mapping and release
// of the draw state.
#include <cmath>
#include <cstring>

#include "core/float_int.h"
#include "render/draw_target.h"
#include "render/multi_rects.h"
#include "render/rect_ops.h"
#include "sprite/sprite_base.h"

namespace {

// Derives a sprite's world draw state from its own local state and its parent's world state, and
// answers hit tests and coordinate queries from the result. UpdateWorldState needs the parent
// composed first, because it reads the parent's finished matrix, corners, alpha and clip. HitTest
// and ScreenToLocal read only world_, so they reflect the last update and not later changes to
// local_. The previous world state is kept beside the new one so that a caller can repaint both
// the old and the new area.
RECT Offset(const RECT& r, int32_t dx, int32_t dy) {
    return RECT{KestAddSat32(r.left, dx), KestAddSat32(r.top, dy), KestAddSat32(r.right, dx),
                KestAddSat32(r.bottom, dy)};
}

// world = local x T(position) (x P when given).
void ComposeMatrix(float* world, const float* local, const float* position, const float* parent) {
    // The translation is the right-hand factor, so the local matrix acts around the sprite's
    // origin before the position moves it.
    float t[16];
    KestMatrix4SetTranslation(t, position[0], position[1], position[2]);
    if (local != nullptr) {
        KestMatrix4Multiply(world, local, t);
    } else {
        std::memcpy(world, t, sizeof(t));
    }
    if (parent != nullptr) KestMatrix4Multiply(world, world, parent);
}

bool CornersFinite(const float corners[4][3]) {
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(corners[i][k])) return false;
        }
    }
    return true;
}

}  // namespace

bool KestSprite::UpdateWorldState(DrawState* parent, IKDrawTarget* target) {
    prevWorld_ = world_;
    world_ = local_;
    local_.dirty = 0;
    world_.target = target;
    // Without a parent the flags become 0, which is what keeps every flag-guarded read of parent
    // below from touching a null pointer.
    const int32_t flags = parent != nullptr ? inheritFlags_ : 0;

    if (flags & kInheritVisible) world_.visible = (world_.visible && parent->visible) ? 1 : 0;

    // This tests the sprite's own visibility, so one hidden only by its parent is still composed
    // in full.
    if (local_.visible) {
        if (flags & kInheritAlpha) world_.alpha = KestMulAlpha8(local_.alpha, parent->alpha);
        const float* localMatrix = local_.matrixFlag ? local_.matrix : nullptr;
        if (flags & (kInheritPosition | kInheritMatrix)) {
            // A parent with a matrix forces one on the child even when the child has none, since
            // adding positions could not express rotation or scale.
            if (parent->matrixFlag) {
                ComposeMatrix(world_.matrix, localMatrix, local_.position, parent->matrix);
                world_.matrixFlag = 1;
            } else if (localMatrix == nullptr) {
                // Plain 2D: positions add (x and y; z stays the sprite's own).
                if (flags & kInheritPosition) {
                    world_.position[0] += parent->position[0];
                    world_.position[1] += parent->position[1];
                }
            } else {
                // Only the child has a matrix here, so the parent's position, z included, is
                // turned into a translation matrix.
                float p[16];
                KestMatrix4SetTranslation(p, parent->position[0], parent->position[1], parent->position[2]);
                ComposeMatrix(world_.matrix, localMatrix, local_.position, p);
                world_.matrixFlag = 1;
            }
        } else if (localMatrix != nullptr) {
            ComposeMatrix(world_.matrix, localMatrix, local_.position, nullptr);
        }
    }

    // A nonzero lock of the sprite's own wins; otherwise the parent's is taken, whatever the
    // inherit flags say.
    if (parent != nullptr && world_.inputLock == 0) world_.inputLock = parent->inputLock;

    if (world_.matrixFlag) {
        const float cx = world_.center[0], cy = world_.center[1], cz = world_.center[2];
        const float w = static_cast<float>(world_.width), h = static_cast<float>(world_.height);
        // Corners are stored row by row (top left, top right, bottom left, bottom right) relative
        // to the centre: a 100 x 40 sprite with centre (50, 20) gives x of -50 or 50 and y of -20
        // or 20.
        const float points[4][3] = {{-cx, -cy, -cz}, {w - cx, -cy, -cz}, {-cx, h - cy, -cz}, {w - cx, h - cy, -cz}};
        for (int i = 0; i < 4; ++i) KestMatrix4Transform(world_.corners[i], world_.matrix, points[i]);
    }

    if (local_.visible) {
        int32_t dx = 0, dy = 0;
        if (parent != nullptr) {
            // A local clip rectangle is relative to the parent's top left. With a plain parent at
            // (100.7, 50), a clip of (0, 0, 20, 10) becomes (100, 50, 120, 60).
            const float* at = parent->matrixFlag ? parent->corners[0] : parent->position;
            dx = KestTruncToInt32(at[0]);
            dy = KestTruncToInt32(at[1]);
        }
        if ((flags & kInheritClip) && parent->clip) {
            if (local_.clip) {
                // An empty intersection leaves (0, 0, 0, 0): nothing is drawn or hit.
                KestRectIntersect(world_.clipRect, Offset(local_.clipRect, dx, dy), parent->clipRect);
            } else {
                world_.clipRect = parent->clipRect;
            }
            world_.clip = 1;
        } else if (local_.clip) {
            world_.clipRect = Offset(local_.clipRect, dx, dy);
        }
    }

    world_.updated = 1;
    return !world_.Equals(prevWorld_);
}

bool KestSprite::HitTest(const POINT* point) {
    const DrawState& w = world_;
    // The 64-bit coordinates keep x0 + width from overflowing near the int32 limits. Right and
    // bottom edges are exclusive: x0 = 10 with width 5 hits 10 to 14.
    const int64_t x = point->x, y = point->y;
    if (w.clip && !(w.clipRect.left <= x && x < w.clipRect.right && w.clipRect.top <= y && y < w.clipRect.bottom)) {
        return false;
    }
    if (!w.matrixFlag) {
        const int64_t x0 = KestTruncToInt32(w.position[0]);
        const int64_t y0 = KestTruncToInt32(w.position[1]);
        return x0 <= x && x < x0 + w.width && y0 <= y && y < y0 + w.height;
    }
    // With NaN or infinite corners (w = 0 in the perspective divide) no product would be
    // negative and the count rule would report a hit everywhere.
    if (!CornersFinite(w.corners)) return false;
    // The outline runs 0, 1, 3, 2 because the corners are stored by rows; taking them in index
    // order would cross the quad.
    static constexpr int kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    const double px = static_cast<double>(point->x), py = static_cast<double>(point->y);
    int negative = 0;
    for (const auto& edge : kEdges) {
        const float* a = w.corners[edge[0]];
        const float* b = w.corners[edge[1]];
        const double cross = (px - a[0]) * (py - b[1]) - (py - a[1]) * (px - b[0]);
        if (static_cast<float>(cross) < 0.0f) ++negative;
    }
    // Equal signs on all four edges mean inside, and accepting 0 or 4 covers mirrored sprites too.
    // For a square from (0, 0) to (10, 10), point (5, 5) gives four positive products, while (15,
    // 5) gives one negative and misses.
    return negative == 0 || negative == 4;
}

float* KestSprite::ScreenToLocal(float* out, const float* in) {
    if (world_.matrixFlag) {
        float inverse[16];
        KestMatrix4Invert(inverse, world_.matrix);
        KestMatrix4Transform(out, inverse, in);
    } else {
        for (int i = 0; i < 3; ++i) out[i] = in[i] - world_.position[i];
    }
    return out;
}

// The area is reported before the reset, which would wipe the target and rectangle it depends on,
// and only while the sprite still has a root.
void KestSprite::ReleaseDrawState(bool reset) {
    if (world_.visible && GetRoot() != nullptr && world_.target != nullptr) {
        world_.target->GetDirtyRects()->AddDrawState(&world_);
    }
    // The states are reset also for an invisible sprite: the target they name belongs to the
    // tree the sprite leaves and may be gone when it is added elsewhere.
    if (reset) {
        world_.Reset();
        prevWorld_.Reset();
    }
}
