// The sprite's draw state: the compared fields, composition from a parent (2D and matrix
// paths, alpha, visibility, clip, input lock), change detection, hit test, screen-to-sprite
// mapping and the resolved origin. Compositions are driven directly, without a frame pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "sprite/sprite_base.h"

namespace {

using DrawState = KestSprite::DrawState;

// A sprite whose local and world states the test can read.
class Open : public KestSprite {
public:
    // Writable access lets a test plant fields directly in the local state, as the input lock
    // cases do, before a composition reads them.
    DrawState& Local() { return local_; }
    DrawState& World() { return world_; }
};

// The sprite starts at z 0 without a matrix, so it composes on the 2D path until a test calls
// SetMatrix.
ref_ptr<Open> NewSprite(int32_t x, int32_t y, int32_t w, int32_t h) {
    ref_ptr<Open> s(new Open());
    s->SetPosition(x, y, 0);
    s->SetSize(w, h);
    return s;
}

// A translation by zero is the identity, with the whole matrix written.
void SetIdentity(float* m) { KestMatrix4SetTranslation(m, 0, 0, 0); }

// ---------------------------------------------------------------------------------------------

TEST(DrawState, EqualsComparesTheFieldsThatShowOnScreen) {
    // Lends its address as a target that differs from the default. It is not a draw target, so
    // Equals may compare the pointer but must not follow it.
    const int fakeTarget = 0;
    struct Case {
        const char* field;
        std::function<void(DrawState&)> change;
        bool equal;
    };
    // Each change touches one field of one state while the other keeps its defaults. Fields marked
    // true may differ without causing a redraw: z, the corners, the input lock, the origin, and
    // the rectangle or matrix whose flag is off.
    const Case cases[] = {
        {"nothing", [](DrawState&) {}, true},
        {"target", [&](DrawState& s) { s.target = (IKDrawTarget*)&fakeTarget; }, false},
        {"visible", [](DrawState& s) { s.visible = 0; }, false},
        {"position x", [](DrawState& s) { s.position[0] = 1; }, false},
        {"position y", [](DrawState& s) { s.position[1] = 1; }, false},
        {"position z", [](DrawState& s) { s.position[2] = 1; }, true},
        {"center x", [](DrawState& s) { s.center[0] = 1; }, false},
        {"center y", [](DrawState& s) { s.center[1] = 1; }, false},
        {"center z", [](DrawState& s) { s.center[2] = 1; }, true},
        {"alpha", [](DrawState& s) { s.alpha = 7; }, false},
        {"width", [](DrawState& s) { s.width = 7; }, false},
        {"height", [](DrawState& s) { s.height = 7; }, false},
        {"clip flag", [](DrawState& s) { s.clip = 1; }, false},
        {"clip rectangle without the flag", [](DrawState& s) { s.clipRect.right = 9; }, true},
        {"matrix flag", [](DrawState& s) { s.matrixFlag = 1; }, false},
        {"matrix without the flag", [](DrawState& s) { s.matrix[5] = 2; }, true},
        {"corners", [](DrawState& s) { s.corners[3][0] = 9; }, true},
        {"input lock", [](DrawState& s) { s.inputLock = 2; }, true},
        {"origin", [](DrawState& s) { s.origin[0] = 3; }, true},
        {"origin flags", [](DrawState& s) { s.originFlags = 0; }, true},
        {"updated", [](DrawState& s) { s.updated = 0; }, true},
        {"dirty", [](DrawState& s) { s.dirty = 1; }, false},
    };
    for (const Case& c : cases) {
        DrawState a, b;
        // Both start at 1 so that the "updated" case, which writes 0, really makes a difference.
        a.updated = b.updated = 1;
        c.change(a);
        EXPECT_EQ(a.Equals(b), c.equal) << c.field;
    }

    // With the flags set, the rectangle and the matrix are compared; the matrix byte for byte.
    struct FlagCase {
        const char* field;
        std::function<void(DrawState&)> change;
        bool equal;
    };
    // The -0.0 case is equal as a number but not in its bits, so replacing the byte comparison
    // with a float comparison would break it.
    const FlagCase flagged[] = {
        {"same", [](DrawState&) {}, true},
        {"clip rectangle", [](DrawState& s) { s.clipRect.bottom = 9; }, false},
        {"matrix entry", [](DrawState& s) { s.matrix[12] = 4; }, false},
        {"matrix -0.0 against 0.0", [](DrawState& s) { s.matrix[1] = -0.0f; }, false},
    };
    for (const FlagCase& c : flagged) {
        DrawState a, b;
        // Both states get the same full contents first, because with the flags on every byte of
        // the rectangle and matrix counts.
        for (DrawState* s : {&a, &b}) {
            s->clip = 1;
            s->clipRect = RECT{1, 2, 3, 4};
            s->matrixFlag = 1;
            SetIdentity(s->matrix);
        }
        c.change(a);
        EXPECT_EQ(a.Equals(b), c.equal) << c.field;
    }

    // Both invisible: equal whatever else differs, the dirty byte included.
    DrawState a, b;
    a.visible = b.visible = 0;
    a.position[0] = 50;
    a.dirty = 1;
    // Visibility is decided before the dirty byte: the same dirty byte makes two visible states
    // differ in the table above.
    EXPECT_TRUE(a.Equals(b));
}

// A reset returns the fields to their defaults but must not swallow a pending dirty mark. The old
// matrix can stay because Equals ignores it once matrixFlag is 0, and the corners are not compared
// at all.
TEST(DrawState, ResetKeepsDirtyMatrixAndCorners) {
    DrawState s;
    s.dirty = 1;
    s.updated = 1;
    s.visible = 0;
    s.alpha = 3;
    s.position[1] = 5;
    s.matrixFlag = 1;
    s.matrix[0] = 7;
    s.corners[1][1] = 8;
    s.inputLock = 2;
    s.originFlags = 0;
    s.Reset();
    EXPECT_EQ(s.dirty, 1);
    EXPECT_EQ(s.matrix[0], 7);
    EXPECT_EQ(s.corners[1][1], 8);
    EXPECT_EQ(s.updated, 0);
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.alpha, 255);
    EXPECT_EQ(s.position[1], 0);
    EXPECT_EQ(s.matrixFlag, 0);
    EXPECT_EQ(s.inputLock, 0);
    // 0x22 is the default that places the origin in the middle on both axes.
    EXPECT_EQ(s.originFlags, 0x22);

    // A new sprite has its local state not yet updated, while the world state and the previous
    // world state already count as updated. Inherit flags of -1 have every bit set, so a new child
    // inherits everything.
    ref_ptr<Open> fresh(new Open());
    EXPECT_EQ(fresh->Local().updated, 0);
    EXPECT_EQ(fresh->World().updated, 1);
    EXPECT_EQ(fresh->GetPrevWorldState()->updated, 1);
    EXPECT_EQ(fresh->GetFlags(), 1u);
    EXPECT_EQ(fresh->GetInheritFlags(), -1);
}

// ---------------------------------------------------------------------------------------------
// Composition from a parent.

TEST(SpriteCompose, TwoDimensionalInheritance) {
    // What the child's world state must hold after composition. The rectangle is compared only
    // when clip is nonzero.
    struct Expect {
        float x, y, z;
        uint8_t alpha;
        uint8_t visible;
        uint8_t clip;
        RECT clipRect;
        int32_t inputLock;
    };
    struct Case {
        const char* name;
        std::function<void(Open& parent, Open& child)> setup;
        Expect expect;
    };
    // Unless a case changes it, the parent is at (100, 50, 7) and the child at (10, 20, 3).
    // Positions add to (110, 70), but z stays 3 and not 10. Flag 2 carries the position here, flag
    // 4 the alpha, flag 1 the visibility and flag 0x10 the parent's clip.
    const Case cases[] = {
        {"all flags: x and y add, z does not", [](Open&, Open&) {}, {110, 70, 3, 255, 1, 0, {}, 0}},
        {"flag 8 without 2 adds nothing", [](Open&, Open& c) { c.SetInheritFlags(8); }, {10, 20, 3, 255, 1, 0, {}, 0}},
        {"no flags", [](Open&, Open& c) { c.SetInheritFlags(0); }, {10, 20, 3, 255, 1, 0, {}, 0}},
        {"alpha 128 under 128 gives 64",
         [](Open& p, Open& c) {
             // Alphas multiply as fractions of 255: 128 x 128 / 255 is 64.25, stored as 64.
             p.SetAlpha(128);
             c.SetAlpha(128);
         },
         {110, 70, 3, 64, 1, 0, {}, 0}},
        {"alpha without flag 4",
         [](Open& p, Open& c) {
             p.SetAlpha(128);
             c.SetAlpha(200);
             // 0x1B is 0x1F without bit 4, so the child keeps alpha 200 and still inherits the
             // position.
             c.SetInheritFlags(0x1B);
         },
         {110, 70, 3, 200, 1, 0, {}, 0}},
        {"invisible parent", [](Open& p, Open&) { p.SetVisible(false); }, {110, 70, 3, 255, 0, 0, {}, 0}},
        {"invisible parent without flag 1",
         [](Open& p, Open& c) {
             p.SetVisible(false);
             // 0x1E is 0x1F without bit 1, so the child stays visible under a hidden parent.
             c.SetInheritFlags(0x1E);
         },
         {110, 70, 3, 255, 1, 0, {}, 0}},
        {"own clip moves with the parent and meets the parent's",
         [](Open& p, Open& c) {
             // The child's clip moves by the parent's position (100, 50), not by its own, to (110,
             // 60, 200, 150). Cutting that with the parent's clip leaves (110, 60, 150, 130).
             const RECT pc{0, 0, 150, 130}, cc{10, 10, 100, 100};
             p.SetClipRect(&pc);
             c.SetClipRect(&cc);
         },
         {110, 70, 3, 255, 1, 1, {110, 60, 150, 130}, 0}},
        {"disjoint clips give an empty rectangle",
         [](Open& p, Open& c) {
             // The child's clip moves to (300, 250, 400, 350), which misses the parent's. The clip
             // flag must stay set with the empty rectangle, otherwise the child would be drawn
             // unclipped.
             const RECT pc{0, 0, 100, 100}, cc{200, 200, 300, 300};
             p.SetClipRect(&pc);
             c.SetClipRect(&cc);
         },
         {110, 70, 3, 255, 1, 1, {0, 0, 0, 0}, 0}},
        {"no own clip takes the parent's",
         [](Open& p, Open&) {
             // An inherited clip is already in world coordinates, so it is taken over without
             // being moved.
             const RECT pc{5, 6, 7, 8};
             p.SetClipRect(&pc);
         },
         {110, 70, 3, 255, 1, 1, {5, 6, 7, 8}, 0}},
        {"own clip without flag 0x10 is only moved",
         [](Open& p, Open& c) {
             const RECT pc{0, 0, 100, 100}, cc{200, 200, 300, 300};
             p.SetClipRect(&pc);
             c.SetClipRect(&cc);
             // 0x0F is 0x1F without bit 0x10. The clip is still moved by the parent's position,
             // but the parent's rectangle no longer cuts it.
             c.SetInheritFlags(0x0F);
         },
         {110, 70, 3, 255, 1, 1, {300, 250, 400, 350}, 0}},
        {"offsets saturate",
         [](Open& p, Open& c) {
             // The left edge INT32_MAX - 10 plus 2000000000 does not fit in 32 bits, so both x
             // edges must stop at INT32_MAX instead of wrapping to negative values. The y edges
             // move by 0 and stay as they are.
             p.SetPositionVector(2.0e9f, 0, 0);
             const RECT cc{INT32_MAX - 10, 0, INT32_MAX, 10};
             c.SetClipRect(&cc);
             c.SetInheritFlags(0x0F);
         },
         {2.0e9f + 10, 20, 3, 255, 1, 1, {INT32_MAX, 0, INT32_MAX, 10}, 0}},
        {"input lock from the parent whatever the flags",
         [](Open& p, Open& c) {
             // The lock is written into the parent's local state, reaches its world state by
             // composition and passes to the child from there, even with inherit flags 0.
             p.Local().inputLock = 2;
             c.SetInheritFlags(0);
         },
         {10, 20, 3, 255, 1, 0, {}, 2}},
        {"own input lock kept",
         [](Open& p, Open& c) {
             // A child's own nonzero lock wins even when the parent's value is larger, so the two
             // are not combined by a maximum.
             p.Local().inputLock = 2;
             c.Local().inputLock = 1;
         },
         {110, 70, 3, 255, 1, 0, {}, 1}},
    };
    for (const Case& c : cases) {
        ref_ptr<Open> parent = NewSprite(100, 50, 200, 100);
        ref_ptr<Open> child = NewSprite(10, 20, 30, 40);
        // Sets z, which NewSprite leaves at 0. This comes before the setup so that a case can
        // still replace the position.
        parent->SetPositionVector(100, 50, 7);
        child->SetPositionVector(10, 20, 3);
        c.setup(*parent, *child);
        // The parent must be composed first, because the child reads the parent's world state and
        // not its local one.
        parent->UpdateWorldState(nullptr, nullptr);
        child->UpdateWorldState(parent->GetWorldState(), nullptr);
        const DrawState& w = *child->GetWorldState();
        const Expect& e = c.expect;
        EXPECT_FLOAT_EQ(w.position[0], e.x) << c.name;
        EXPECT_FLOAT_EQ(w.position[1], e.y) << c.name;
        EXPECT_FLOAT_EQ(w.position[2], e.z) << c.name;
        EXPECT_EQ(w.alpha, e.alpha) << c.name;
        EXPECT_EQ(w.visible, e.visible) << c.name;
        // Guards the table itself: none of these cases may slip onto the matrix path.
        EXPECT_EQ(w.matrixFlag, 0) << c.name;
        EXPECT_EQ(w.clip, e.clip) << c.name;
        if (e.clip) {
            EXPECT_EQ(w.clipRect.left, e.clipRect.left) << c.name;
            EXPECT_EQ(w.clipRect.top, e.clipRect.top) << c.name;
            EXPECT_EQ(w.clipRect.right, e.clipRect.right) << c.name;
            EXPECT_EQ(w.clipRect.bottom, e.clipRect.bottom) << c.name;
        }
        EXPECT_EQ(w.inputLock, e.inputLock) << c.name;
    }
}

TEST(SpriteCompose, MatrixPathAndCorners) {
    // Corners are listed as top-left, top-right, bottom-left, bottom-right.
    struct Case {
        const char* name;
        std::function<void(Open& parent, Open& child)> setup;
        bool withParent;
        float corners[4][2];
    };
    const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float identity[16];
    SetIdentity(identity);
    // Under the scaled parent, the child's position (10, 20) doubles to (20, 40), and adding (100,
    // 50) gives (120, 90). The child's own 30 x 40 size doubles too, so the far corner is at (180,
    // 170).
    const Case cases[] = {
        {"own identity under a 2D parent: both positions",
         [&](Open&, Open& c) { c.SetMatrix(identity); }, true, {{110, 70}, {140, 70}, {110, 110}, {140, 110}}},
        {"2D child under a scaled parent: child position scaled, then the parent's added",
         [&](Open& p, Open&) { p.SetMatrix(scale2); }, true, {{120, 90}, {180, 90}, {120, 170}, {180, 170}}},
        {"flag 8 alone with an own matrix adds the parent's position",
         [&](Open&, Open& c) {
             c.SetMatrix(identity);
             // On this path flag 8 is enough to take the parent's position, unlike the 2D path,
             // where 8 without 2 adds nothing.
             c.SetInheritFlags(8);
         },
         true, {{110, 70}, {140, 70}, {110, 110}, {140, 110}}},
        {"neither 2 nor 8: own matrix and position only",
         [&](Open&, Open& c) {
             c.SetMatrix(scale2);
             // Without flags 2 and 8 the parent has no part in the result: the size doubles to 60
             // x 80 and starts at the child's own (10, 20).
             c.SetInheritFlags(1);
         },
         true, {{10, 20}, {70, 20}, {10, 100}, {70, 100}}},
        {"without parent: own matrix then position",
         [&](Open&, Open& c) { c.SetMatrix(scale2); }, false, {{10, 20}, {70, 20}, {10, 100}, {70, 100}}},
        {"the center sits at the position",
         [&](Open&, Open& c) {
             c.SetMatrix(identity);
             // The center is taken off before the matrix applies, so the left edge is 10 - 15 = -5
             // and the top is 20 - 20 = 0.
             c.SetCenter(15, 20);
         },
         false, {{-5, 0}, {25, 0}, {-5, 40}, {25, 40}}},
    };
    for (const Case& c : cases) {
        ref_ptr<Open> parent = NewSprite(100, 50, 200, 100);
        ref_ptr<Open> child = NewSprite(10, 20, 30, 40);
        c.setup(*parent, *child);
        parent->UpdateWorldState(nullptr, nullptr);
        child->UpdateWorldState(c.withParent ? parent->GetWorldState() : nullptr, nullptr);
        const DrawState& w = *child->GetWorldState();
        // Stops here on failure, since the corner values below belong to the matrix path.
        ASSERT_EQ(w.matrixFlag, 1) << c.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(w.corners[i][0], c.corners[i][0]) << c.name << " corner " << i;
            EXPECT_FLOAT_EQ(w.corners[i][1], c.corners[i][1]) << c.name << " corner " << i;
        }
    }

    // A clipped child of a transformed parent is offset by the parent's projected top-left.
    ref_ptr<Open> parent = NewSprite(100, 50, 200, 100);
    // At (0, 0) the child adds no offset of its own, so the clip shows the parent's offset alone.
    ref_ptr<Open> child = NewSprite(0, 0, 30, 40);
    parent->SetMatrix(scale2);
    parent->SetCenter(10, 10);
    const RECT clip{0, 0, 5, 5};
    child->SetClipRect(&clip);
    parent->UpdateWorldState(nullptr, nullptr);
    child->UpdateWorldState(parent->GetWorldState(), nullptr);
    const RECT& r = child->GetWorldState()->clipRect;
    // The parent's top-left is (-10, -10) from its center, doubled to (-20, -20), then moved by
    // (100, 50) to (80, 30). The clip is shifted there but keeps its 5 x 5 size: the parent's
    // scale does not reach it.
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 85);
    EXPECT_EQ(r.bottom, 35);
}

TEST(SpriteCompose, ReportsChangesThatShowOnly) {
    struct Case {
        const char* name;
        std::function<void(Open&)> before;  // applied before the first composition
        std::function<void(Open&)> change;  // between the first and the second
        bool changed;
    };
    // The result of UpdateWorldState follows the rules of Equals, so a change of z or of the
    // origin alone is composed but not reported.
    const Case cases[] = {
        {"nothing", [](Open&) {}, [](Open&) {}, false},
        {"x", [](Open&) {}, [](Open& s) { s.SetPosition(11, 20, 0); }, true},
        {"z only", [](Open&) {}, [](Open& s) { s.SetPosition(10, 20, 5); }, false},
        {"alpha", [](Open&) {}, [](Open& s) { s.SetAlpha(9); }, true},
        {"hidden", [](Open&) {}, [](Open& s) { s.SetVisible(false); }, true},
        {"invisible to invisible, other fields changed", [](Open& s) { s.SetVisible(false); },
         [](Open& s) {
             // All of these would be reported for a visible sprite. Hidden before and after, it
             // looks the same on screen, so they are not.
             s.SetPosition(300, 300, 0);
             s.SetAlpha(1);
             s.SetSize(1, 1);
         },
         false},
        {"invalidated", [](Open&) {}, [](Open& s) { s.Invalidate(); }, true},
        {"origin only", [](Open&) {}, [](Open& s) { s.SetOrigin(3, 4, 5); }, false},
    };
    for (const Case& c : cases) {
        ref_ptr<Open> s = NewSprite(10, 20, 30, 40);
        c.before(*s);
        // The first composition sets the state that the next one is compared with. Its own result
        // is not checked.
        s->UpdateWorldState(nullptr, nullptr);
        c.change(*s);
        // Each composition is compared with the one just before it, so a reported change is not
        // reported again by the third call.
        EXPECT_EQ(s->UpdateWorldState(nullptr, nullptr), c.changed) << c.name;
        // The dirty byte forces one report only.
        EXPECT_FALSE(s->UpdateWorldState(nullptr, nullptr)) << c.name;
        // Composition marks the world state as updated even when nothing visible changed.
        EXPECT_EQ(s->GetWorldState()->updated, 1) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Hit test and mapping.

TEST(SpriteHitTest, PlainAndTransformed) {
    // 90 degrees exactly: the 100 x 50 sprite at (200, 100) covers x 150..200, y 100..200.
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Cuts the 30 wide sprite, which covers x 10..39, down to x 10..19.
    const RECT clip{0, 0, 20, 600};
    struct Case {
        const char* name;
        std::function<void(Open&)> setup;  // on a 30 x 40 sprite at (10, 20)
        POINT point;
        bool hit;
    };
    // A plain sprite includes its left and top edges but not its right and bottom ones: x 10..39
    // and y 20..59. A transformed sprite is tested against its corners, and a point exactly on an
    // edge counts as inside.
    const Case cases[] = {
        {"top-left corner", [](Open&) {}, {10, 20}, true},
        {"x0 + width", [](Open&) {}, {40, 20}, false},
        {"last pixel", [](Open&) {}, {39, 59}, true},
        {"y0 + height", [](Open&) {}, {10, 60}, false},
        {"left of x0", [](Open&) {}, {9, 30}, false},
        {"fraction truncated toward zero", [](Open& s) { s.SetPositionVector(10.9f, 20.9f, 0); }, {10, 20}, true},
        {"outside the clip", [&](Open& s) { s.SetClipRect(&clip); }, {25, 30}, false},
        {"inside the clip", [&](Open& s) { s.SetClipRect(&clip); }, {15, 30}, true},
        {"turned: inside", [&](Open& s) { s.SetPosition(200, 100, 0), s.SetSize(100, 50), s.SetMatrix(turn); },
         {175, 150}, true},
        {"turned: on one edge, inside the others",
         [&](Open& s) { s.SetPosition(200, 100, 0), s.SetSize(100, 50), s.SetMatrix(turn); }, {200, 150}, true},
        {"turned: outside",
         [&](Open& s) { s.SetPosition(200, 100, 0), s.SetSize(100, 50), s.SetMatrix(turn); }, {210, 150}, false},
        {"turned: where the unturned sprite would be",
         [&](Open& s) { s.SetPosition(200, 100, 0), s.SetSize(100, 50), s.SetMatrix(turn); }, {250, 120}, false},
    };
    for (const Case& c : cases) {
        ref_ptr<Open> s = NewSprite(10, 20, 30, 40);
        c.setup(*s);
        // HitTest works on the world state, so position, matrix and clip changes must be composed
        // before it is called.
        s->UpdateWorldState(nullptr, nullptr);
        EXPECT_EQ(s->HitTest(&c.point), c.hit) << c.name;
    }
}

TEST(SpriteHitTest, EmptyClipAndNonFiniteCornersNeverHit) {
    // Disjoint clips: the world clip is (0, 0, 0, 0) and nothing hits, not even (0, 0).
    ref_ptr<Open> parent = NewSprite(0, 0, 800, 600);
    ref_ptr<Open> child = NewSprite(0, 0, 800, 600);
    // Both sprites are at (0, 0), so the child's clip does not move and the two rectangles stay
    // apart.
    const RECT pc{0, 0, 100, 100}, cc{200, 200, 300, 300};
    parent->SetClipRect(&pc);
    child->SetClipRect(&cc);
    parent->UpdateWorldState(nullptr, nullptr);
    child->UpdateWorldState(parent->GetWorldState(), nullptr);
    // The points lie at the corner of the empty rectangle, inside the parent's clip and inside the
    // child's clip, in that order.
    for (POINT p : {POINT{0, 0}, POINT{50, 50}, POINT{250, 250}}) EXPECT_FALSE(child->HitTest(&p));

    // w = 0 in the perspective divide: everywhere, or at one corner only.
    float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    float edge[16];
    SetIdentity(edge);
    // At x 0 w is 1, and at x 128 it is exactly 0, as 1/128 has no rounding error in a float. The
    // left corners stay finite while both right corners do not.
    edge[3] = -1.0f / 128;  // w = 1 - x / 128: zero along the right edge of a 128 wide sprite
    for (const float* m : {static_cast<const float*>(flat), static_cast<const float*>(edge)}) {
        ref_ptr<Open> s = NewSprite(0, 0, 128, 128);
        s->SetMatrix(m);
        s->UpdateWorldState(nullptr, nullptr);
        // Comparisons with NaN are false, so a test that merely rejects points found outside an
        // edge could accept any point. The list therefore mixes points inside the untransformed
        // square with one far away.
        for (POINT p : {POINT{0, 0}, POINT{10, 10}, POINT{50, 50}, POINT{-500, 900}}) EXPECT_FALSE(s->HitTest(&p));
    }
}

TEST(SpriteHitTest, ScreenToLocal) {
    const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        std::function<void(Open&)> setup;  // on a sprite at (10, 20)
        float in[3];
        float out[3];
    };
    // A plain sprite subtracts its position, z included: 6 - 4 = 2. With a matrix the transform is
    // undone: (30 - 10) / 2 = 10 and (60 - 20) / 2 = 20. That result is measured from the center,
    // so the center (3, 3) is not added back.
    const Case cases[] = {
        {"plain: relative to the top-left", [](Open&) {}, {15, 25, 0}, {5, 5, 0}},
        {"plain: z too", [](Open& s) { s.SetPositionVector(10, 20, 4); }, {15, 25, 6}, {5, 5, 2}},
        {"scaled: relative to the center", [&](Open& s) { s.SetMatrix(scale2), s.SetCenter(3, 3); },
         {30, 60, 0}, {10, 20, 0}},
    };
    for (const Case& c : cases) {
        ref_ptr<Open> s = NewSprite(10, 20, 30, 40);
        c.setup(*s);
        s->UpdateWorldState(nullptr, nullptr);
        float out[3];
        // The function returns its own output pointer, so a call can be passed straight on as an
        // argument.
        EXPECT_EQ(s->ScreenToLocal(out, c.in), out) << c.name;
        // Compared with a tolerance because undoing a matrix in floats can leave small rounding
        // errors.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-4) << c.name << " " << i;
    }

    // A singular world matrix maps to very large values, never to a failure.
    const float zero[16] = {};
    ref_ptr<Open> s = NewSprite(10, 20, 30, 40);
    s->SetMatrix(zero);
    s->UpdateWorldState(nullptr, nullptr);
    const float in[3] = {1, 2, 0};
    float out[3];
    s->ScreenToLocal(out, in);
    // Rules out NaN only; an infinite value would pass this check.
    for (float v : out) EXPECT_FALSE(std::isnan(v));
}

TEST(SpriteOrigin, ResolvedByFlags) {
    struct Case {
        const char* name;
        std::function<void(Open&)> setup;  // on a 100 x 50 sprite, origin (7, 8, 9) set first
        float x, y, z;
    };
    // The low four bits choose x and the next four choose y, with 1, 2 and 4 meaning start, middle
    // and end. An axis with no bit set keeps the explicit value, and z is explicit in every case.
    // With 0x77 all three bits compete on each axis and the lowest wins, giving (0, 0).
    const Case cases[] = {
        {"explicit origin: flags 0", [](Open&) {}, 7, 8, 9},
        {"default flags 0x22: the middle", [](Open& s) { s.SetOriginFlags(0x22); }, 50, 25, 9},
        {"0x11: top-left", [](Open& s) { s.SetOriginFlags(0x11); }, 0, 0, 9},
        {"0x44: bottom-right", [](Open& s) { s.SetOriginFlags(0x44); }, 100, 50, 9},
        {"x only", [](Open& s) { s.SetOriginFlags(0x04); }, 100, 8, 9},
        {"y only", [](Open& s) { s.SetOriginFlags(0x20); }, 7, 25, 9},
        {"lowest bit first", [](Open& s) { s.SetOriginFlags(0x77); }, 0, 0, 9},
        {"odd width halves exactly", [](Open& s) { s.SetSize(101, 51), s.SetOriginFlags(0x22); }, 50.5f, 25.5f, 9},
    };
    for (const Case& c : cases) {
        ref_ptr<Open> s = NewSprite(0, 0, 100, 50);
        // Setting an explicit origin also clears the default flags, as the first case shows by
        // getting (7, 8, 9). The setup must come afterwards, or the flags it sets would be lost.
        s->SetOriginVector(7, 8, 9);
        c.setup(*s);
        const float* o = s->ResolveOrigin();
        EXPECT_FLOAT_EQ(o[0], c.x) << c.name;
        EXPECT_FLOAT_EQ(o[1], c.y) << c.name;
        EXPECT_FLOAT_EQ(o[2], c.z) << c.name;
    }
    // Without an explicit origin the default flags apply, and the middle follows the size set
    // after construction: 10 / 2 and 20 / 2.
    ref_ptr<Open> fresh(new Open());
    fresh->SetSize(10, 20);
    EXPECT_FLOAT_EQ(fresh->ResolveOrigin()[0], 5);
    EXPECT_FLOAT_EQ(fresh->ResolveOrigin()[1], 10);
}

TEST(SpriteOrigin, IntegerReadsTruncateAndSaturate) {
    struct Case {
        float v;
        int32_t expect;
    };
    // Truncation goes toward zero, so -3.7 gives -3 and not -4. Converting a float outside the
    // int32_t range, or a NaN, is undefined in C++, so the getters must handle those values before
    // the cast.
    const Case cases[] = {{-3.7f, -3}, {3.7f, 3}, {1.0e20f, INT32_MAX}, {-1.0e20f, INT32_MIN},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        ref_ptr<Open> s(new Open());
        s->SetCenterVector(c.v, c.v, 0);
        s->SetOriginVector(c.v, c.v, c.v);
        // Starts at 1, which no case expects, so an output that a getter forgets to write is
        // caught.
        int32_t cx = 1, cy = 1, ox = 1, oy = 1, oz = 1;
        s->GetCenterTo(&cx, &cy);
        s->GetOriginXYZ(&ox, &oy, &oz);
        for (int32_t got : {cx, cy, ox, oy, oz}) EXPECT_EQ(got, c.expect) << c.v;
    }
}

}  // namespace
