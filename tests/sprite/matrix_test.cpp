// The 4x4 helpers (product order, perspective divide, inverse) and KestSpriteMatrix: identity,
// rotation about the origin, axis orders, scales, skew and the two depth modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "sprite/sprite_base.h"

namespace {

// A reference matrix in double, built from the elementary matrices by hand.
using Ref = std::array<double, 16>;

// Ref m{} zeroes the entries, so setting the diagonal is enough. Rot, Trans and Scale start from
// this matrix and overwrite just the entries they need.
Ref Identity() {
    Ref m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}
// Row-major product for row vectors: a point is multiplied from the left, so a acts first and b
// second. Mul(Mul(A, B), C) therefore reads in the order of application. The sums rely on r
// starting at zero.
Ref Mul(const Ref& a, const Ref& b) {
    Ref r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}
// The rows are the images of the axes: about z, (1, 0, 0) goes to (cos a, sin a, 0). A transposed
// matrix would turn the other way, so the signs must stay in step with the row-vector rule of Mul.
// An axis letter other than x, y or z gives the identity.
Ref Rot(char axis, double a) {
    const double c = std::cos(a), s = std::sin(a);
    Ref m = Identity();
    // The comma operator joins the four assignments into one statement, so the if governs them
    // together; semicolons would let the last three run for the other axes too.
    if (axis == 'x') m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    if (axis == 'y') m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    if (axis == 'z') m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    return m;
}
// With row vectors the offset sits in the fourth row, entries 12 to 14, where the point's w of 1
// picks it up.
Ref Trans(double x, double y, double z) {
    Ref m = Identity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}
Ref Scale(double x, double y) {
    Ref m = Identity();
    m[0] = x, m[5] = y;
    return m;
}

// got must point to 16 floats. A tolerance of 0 demands equal values, and a failing entry doesn't
// stop the loop, so one run shows the whole pattern of wrong entries.
void ExpectNear(const float* got, const Ref& want, double tolerance, const std::string& what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " entry " << i;
}

// A sprite of 100 x 50 at (10, 20, 0) with the default origin (its middle).
ref_ptr<KestSprite> NewSprite() {
    ref_ptr<KestSprite> s(new KestSprite());
    s->SetPosition(10, 20, 0);
    s->SetSize(100, 50);
    return s;
}

// The point p through m, perspective divide included.
std::array<float, 3> Through(const float* m, float x, float y, float z) {
    const float p[3] = {x, y, z};
    std::array<float, 3> out{};
    KestMatrix4Transform(out.data(), m, p);
    return out;
}

// The table is not symmetric: a first factor of 255 returns the second unchanged (255 x 77 gives
// 77), but a second factor of 255 still lowers the first (127 x 255 gives 126, 1 x 255 gives 0).
// The other rows fit a product divided by 256 and cut down: 128 x 128 = 16384, and 16384 / 256 =
// 64.
TEST(Matrix4, AlphaProduct) {
    struct Case {
        uint8_t a, b, out;
    };
    const Case cases[] = {{128, 128, 64}, {255, 77, 77}, {0, 200, 0}, {255, 255, 255}, {127, 255, 126}, {1, 255, 0}};
    for (const Case& c : cases) EXPECT_EQ(KestMulAlpha8(c.a, c.b), c.out) << int(c.a) << " x " << int(c.b);
}

TEST(Matrix4, ProductOrderAndDivide) {
    float t[16], s[16], ts[16];
    KestMatrix4SetTranslation(t, 1, 0, 0);
    const Ref sRef = Scale(2, 3);
    for (int i = 0; i < 16; ++i) s[i] = static_cast<float>(sRef[i]);
    // T x S: the translation first, then the scale.
    KestMatrix4Multiply(ts, t, s);
    // (1, 1) is moved to (2, 1) and then scaled to (4, 3). In the opposite order x would be 1 * 2
    // + 1 = 3, so this pins the order of the factors.
    EXPECT_FLOAT_EQ(Through(ts, 1, 1, 0)[0], 4);
    EXPECT_FLOAT_EQ(Through(ts, 1, 1, 0)[1], 3);
    // out may alias an operand.
    KestMatrix4Multiply(t, t, s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], ts[i]);
    // x, y and z are divided by w.
    float p[16];
    KestMatrix4SetTranslation(p, 0, 0, 0);
    // Entry 11 is row 2, column 3, through which z feeds w. For z = 2, w is 2, and (6, 9, 2)
    // becomes (3, 4.5, 1).
    p[11] = 0.5f;  // w = 1 + z / 2
    const auto q = Through(p, 6, 9, 2);
    EXPECT_FLOAT_EQ(q[0], 3);
    EXPECT_FLOAT_EQ(q[1], 4.5f);
    EXPECT_FLOAT_EQ(q[2], 1);
}

// The inverse is checked by multiplying it back, so no expected inverse has to be written down.
// The cases range from plain translations to matrices that are hard on elimination.
TEST(Matrix4, InverseTimesMatrixIsTheIdentity) {
    struct Case {
        const char* name;
        Ref m;
    };
    Ref perspective = Identity();
    perspective[11] = 0.001;
    Ref rowSwap = Identity();  // the first pivot must come from another row
    rowSwap[0] = 0, rowSwap[1] = 1, rowSwap[4] = 1, rowSwap[5] = 0;
    // In the row with very different magnitudes the first column holds 0.001 above 500; dividing
    // by the tiny entry first would magnify float rounding. In the perspective case, 390 and 280
    // are the distances from (10, 20) to (400, 300).
    const Case cases[] = {
        {"translation", Trans(-400, 300, 12)},
        {"rotation, scale and translation", Mul(Mul(Rot('z', 0.7), Scale(2, 0.5)), Trans(40, -8, 0))},
        {"three axes", Mul(Mul(Rot('x', 0.3), Rot('y', -1.1)), Rot('z', 2.5))},
        {"perspective about the screen centre", Mul(Mul(Trans(-390, -280, 0), perspective), Trans(390, 280, 0))},
        {"rows of very different magnitude", {1e-3, 2e-3, 0, 0, 500, 20, 1, 0, 0, 3, 7000, 0, 1, 2, 3, 1}},
        {"zero first pivot", rowSwap},
    };
    for (const Case& c : cases) {
        float m[16], inv[16], product[16];
        for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(c.m[i]);
        KestMatrix4Invert(inv, m);
        KestMatrix4Multiply(product, inv, m);
        ExpectNear(product, Identity(), 1e-4, c.name);
        // In place gives the same.
        KestMatrix4Invert(m, m);
        // The in-place call comes last because it overwrites m, which the product above still
        // needs. The comparison is exact: aliasing may not change even the rounding.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], inv[i]) << c.name;
    }
}

// Neither matrix has an inverse: one is all zeros, and in the other row 1 is twice row 0, so
// elimination runs into a zero pivot. The call must still fill inv with numbers, at least one of
// them huge.
TEST(Matrix4, SingularMatrixDoesNotFail) {
    const float zero[16] = {};
    const float rank2[16] = {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const float* m : {zero, rank2}) {
        float inv[16];
        KestMatrix4Invert(inv, m);
        // NaN is checked in its own loop because std::fmax ignores a NaN operand, so the search
        // for the largest entry would hide it. An infinity passes both checks.
        for (float v : inv) EXPECT_FALSE(std::isnan(v));
        double largest = 0;
        for (float v : inv) largest = std::fmax(largest, std::fabs(v));
        EXPECT_GT(largest, 1e6);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SpriteMatrix, DefaultGivesTheIdentityWithTheFlagSet) {
    ref_ptr<KestSprite> s = NewSprite();
    KestSpriteMatrix matrix;
    ExpectNear(matrix.GetResult(), Identity(), 0, "before");
    EXPECT_EQ(matrix.ApplyTo(s.get()), S_OK);
    // ASSERT, not EXPECT: the next line reads 16 floats through this pointer, so the test has to
    // stop on null.
    ASSERT_NE(s->GetMatrix(), nullptr);
    ExpectNear(s->GetMatrix(), Identity(), 0, "applied");
    // The sprite now hit-tests through its corners.
    s->UpdateWorldState(nullptr, nullptr);
    // The flag is set although the matrix is the identity, so it records that a matrix was
    // applied, not that it changes anything.
    EXPECT_EQ(s->GetWorldState()->matrixFlag, 1);
    // Corner 3 is the one opposite the position: 10 + 100 = 110 and 20 + 50 = 70. The outside
    // point below, at y = 71, is just past that edge.
    EXPECT_FLOAT_EQ(s->GetWorldState()->corners[3][0], 110);
    EXPECT_FLOAT_EQ(s->GetWorldState()->corners[3][1], 70);
    const POINT inside{60, 40}, outside{60, 71};
    EXPECT_TRUE(s->HitTest(&inside));
    EXPECT_FALSE(s->HitTest(&outside));
}

TEST(SpriteMatrix, BuildsTheProductAboutTheOrigin) {
    // Three different angles, one of them negative, so that a swapped axis, angle or sign gives
    // another matrix.
    const double a0 = 0.4, a1 = -0.9, a2 = 1.3;
    struct Case {
        const char* name;
        std::function<void(KestSpriteMatrix&, KestSprite&)> setup;
        Ref expect;
    };
    // The default origin of a 100 x 50 sprite is (50, 25). The first translation brings it to
    // zero, the turn happens there, and back restores it.
    const Ref aboutMiddle = Trans(-50, -25, 0);
    const Ref back = Trans(50, 25, 0);
    Ref skew = Identity();
    // This is the x shear followed by the y shear: x' = x + 0.5y, then y' = y + 0.25x' = 0.25x +
    // 1.125y. The second shear works on the already sheared x, hence the 0.5 * 0.25 in entry 5.
    skew[1] = 0.25, skew[4] = 0.5, skew[5] = 0.5 * 0.25 + 1;
    const Case cases[] = {
        {"SetRotation (z, 0, 0) turns about the middle",
         [&](KestSpriteMatrix& m, KestSprite&) { m.SetRotation(float(a2), 0, 0); },
         Mul(Mul(aboutMiddle, Rot('z', a2)), back)},
        {"default order: RotZ(angle 2) x RotX(angle 0) x RotY(angle 1)",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             s.SetOriginFlags(0x11);
             // The arguments come as z, x, y: the first is stored in angle[2], the second in
             // angle[0] and the third in angle[1].
             m.SetRotation(float(a2), float(a0), float(a1));
         },
         Mul(Mul(Rot('z', a2), Rot('x', a0)), Rot('y', a1))},
        {"order zxy: the letters decide the axes",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             s.SetOriginFlags(0x11);
             // With an explicit order the angles go by position, not by axis: angle[0] belongs to
             // the first letter, so here it turns about z, while in the default order it turns
             // about x.
             m.params.angle[0] = float(a0), m.params.angle[1] = float(a1), m.params.angle[2] = float(a2);
             m.params.axisOrder = "zxy";
         },
         Mul(Mul(Rot('z', a0), Rot('x', a1)), Rot('y', a2))},
        {"order yz uses angles 0 and 1 only",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             // angle[2] is set as well, so that an unwanted third rotation would show in the
             // result.
             s.SetOriginFlags(0x11);
             m.params.angle[0] = float(a0), m.params.angle[1] = float(a1), m.params.angle[2] = float(a2);
             m.params.axisOrder = "yz";
         },
         Mul(Rot('y', a0), Rot('z', a1))},
        {"order stops at another character",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             // Reading ends at the dash, so the y after it is not reached and angle[1], though
             // set, has no effect.
             s.SetOriginFlags(0x11);
             m.params.angle[0] = float(a0), m.params.angle[1] = float(a1);
             m.params.axisOrder = "x-y";
         },
         Rot('x', a0)},
        {"order beginning with another letter: the default order",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             // Here no letter is read before the stop. That counts as no order given, and the
             // default order applies rather than no rotation.
             s.SetOriginFlags(0x11);
             m.params.angle[0] = float(a0), m.params.angle[1] = float(a1), m.params.angle[2] = float(a2);
             m.params.axisOrder = "qxy";
         },
         Mul(Mul(Rot('z', a2), Rot('x', a0)), Rot('y', a1))},
        {"scale (2, 2) about origin (10, 20)",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             s.SetOrigin(10, 20, 0);
             m.SetScale(2, 2);
         },
         Mul(Mul(Trans(-10, -20, 0), Scale(2, 2)), Trans(10, 20, 0))},
        {"scale, skew, rotation, second scale in that order",
         [&](KestSpriteMatrix& m, KestSprite& s) {
             s.SetOriginFlags(0x11);
             m.SetScale(2, 3);
             m.params.skew[0] = 0.5f, m.params.skew[1] = 0.25f;
             m.SetRotation(float(a2), 0, 0);
             m.params.scale2[0] = 0.5f, m.params.scale2[1] = 4;
         },
         Mul(Mul(Mul(Scale(2, 3), skew), Rot('z', a2)), Scale(0.5, 4))},
    };
    // A fresh sprite and matrix for each case, since the setups change just some of the settings
    // and the rest must have their defaults.
    for (const Case& c : cases) {
        ref_ptr<KestSprite> s = NewSprite();
        KestSpriteMatrix m;
        c.setup(m, *s);
        m.ApplyTo(s.get());
        ExpectNear(s->GetMatrix(), c.expect, 2e-5, c.name);
        ExpectNear(m.GetResult(), c.expect, 2e-5, c.name);
    }

    // The origin stays where it is.
    ref_ptr<KestSprite> s = NewSprite();
    s->SetOrigin(10, 20, 0);
    KestSpriteMatrix m;
    m.SetScale(2, 2);
    m.ApplyTo(s.get());
    const auto fixed = Through(s->GetMatrix(), 10, 20, 0);
    EXPECT_FLOAT_EQ(fixed[0], 10);
    EXPECT_FLOAT_EQ(fixed[1], 20);
    // One unit right of the origin becomes two: 10 + (11 - 10) * 2 = 12.
    const auto moved = Through(s->GetMatrix(), 11, 20, 0);
    EXPECT_FLOAT_EQ(moved[0], 12);
}

TEST(SpriteMatrix, DepthModes) {
    // Mode 1 alone, origin at 0: w = 1 + 0.001 z.
    ref_ptr<KestSprite> s = NewSprite();
    s->SetOriginFlags(0x11);
    KestSpriteMatrix m;
    m.params.depthMode = 1;
    m.ApplyTo(s.get());
    Ref expect = Identity();
    expect[11] = 0.001;
    // Storing 0.001 as a float shifts it by about 5e-11, so even this tight tolerance leaves room
    // for the rounding.
    ExpectNear(s->GetMatrix(), expect, 1e-9, "depth 1");
    // At z = 100 w is 1.1, and 110 / 1.1 = 100.
    const auto q = Through(s->GetMatrix(), 110, 0, 100);
    EXPECT_FLOAT_EQ(q[0], 100);

    // Mode 2 alone: not the identity, yet a sprite at z 0 stays where it was.
    ref_ptr<KestSprite> flat = NewSprite();
    // The flat sprite gets an identity matrix instead of none, so the corners of both sprites are
    // computed by way of a matrix.
    flat->SetPosition(120, 80, 0);
    ref_ptr<KestSprite> deep = NewSprite();
    deep->SetPosition(120, 80, 0);
    KestSpriteMatrix identity;
    identity.ApplyTo(flat.get());
    KestSpriteMatrix depth;
    depth.params.depthMode = 2;
    depth.ApplyTo(deep.get());
    bool isIdentity = true;
    for (int i = 0; i < 16; ++i) isIdentity = isIdentity && deep->GetMatrix()[i] == flat->GetMatrix()[i];
    EXPECT_FALSE(isIdentity);
    flat->UpdateWorldState(nullptr, nullptr);
    deep->UpdateWorldState(nullptr, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(deep->GetWorldState()->corners[i][0], flat->GetWorldState()->corners[i][0]) << i;
        EXPECT_FLOAT_EQ(deep->GetWorldState()->corners[i][1], flat->GetWorldState()->corners[i][1]) << i;
    }

    // Away from the eye, points draw toward the screen centre (400, 300); the centre stays.
    ref_ptr<KestSprite> far = NewSprite();
    // At z = 1000 w is 1 + 0.001 * 1000 = 2, which halves distances from the centre. For the first
    // corner y is (0 - 300) / 2 + 300 = 150.
    far->SetSize(800, 600);
    far->SetPosition(0, 0, 1000);
    depth.ApplyTo(far.get());
    far->UpdateWorldState(nullptr, nullptr);
    const float* corners = far->GetWorldState()->corners[0];
    EXPECT_FLOAT_EQ(corners[0], 200);  // (0 - 400) / 2 + 400
    EXPECT_FLOAT_EQ(corners[1], 150);
    const auto centre = Through(far->GetWorldState()->matrix, 400, 300, 0);
    EXPECT_FLOAT_EQ(centre[0], 400);
    EXPECT_FLOAT_EQ(centre[1], 300);
}

TEST(SpriteMatrix, CopyAndReapply) {
    KestSpriteMatrix a;
    a.SetRotation(0.5f, 0.25f, 0.125f);
    // Must follow SetRotation, which would empty the order again.
    a.params.axisOrder = "xz";
    a.params.scale2[1] = 3;
    a.params.depthMode = 1;
    ref_ptr<KestSprite> s = NewSprite();
    a.ApplyTo(s.get());
    // Copied after ApplyTo, so that the computed result has to come along with the parameters; a
    // copy with a fresh identity result would fail the loop below.
    KestSpriteMatrix b(a);
    EXPECT_EQ(b.params.axisOrder, "xz");
    EXPECT_EQ(b.params.angle[2], 0.5f);
    EXPECT_EQ(b.params.scale2[1], 3);
    EXPECT_EQ(b.params.depthMode, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.GetResult()[i], a.GetResult()[i]);
    // SetRotation empties the order; applying again rewrites the sprite's matrix.
    b.SetRotation(0, 0, 0);
    EXPECT_TRUE(b.params.axisOrder.empty());
    // SetRotation leaves the second scale and the depth mode alone, so both are put back by hand
    // before the identity can be expected.
    b.params.scale2[1] = 1;
    b.params.depthMode = 0;
    b.ApplyTo(s.get());
    ExpectNear(s->GetMatrix(), Identity(), 0, "reapplied");
}

// The sprite's own description: settings add up until ResetMatrix(true) starts afresh, and
// nothing changes the matrix in force before the description is applied.
TEST(SpriteMatrix, OwnDescriptionResetAndScale) {
    ref_ptr<KestSprite> s = NewSprite();
    const Ref aboutMiddle = Trans(-50, -25, 0);
    const Ref back = Trans(50, 25, 0);
    s->GetSpriteMatrix()->SetRotation(0.5f, 0, 0);
    s->SetScale(2, 3);
    s->ApplySpriteMatrix();
    // The scale stands before the rotation although SetScale was called after SetRotation: the
    // order of the product is fixed and doesn't follow the calls.
    const Ref turned = Mul(Mul(Mul(aboutMiddle, Scale(2, 3)), Rot('z', 0.5)), back);
    ExpectNear(s->GetMatrix(), turned, 1e-4, "scale and rotation");
    s->ResetMatrix(false);
    s->ApplySpriteMatrix();
    ExpectNear(s->GetMatrix(), turned, 1e-4, "reset(false) keeps the description");
    s->ResetMatrix(true);
    ExpectNear(s->GetMatrix(), turned, 1e-4, "reset alone leaves the matrix in force");
    EXPECT_EQ(s->GetSpriteMatrix()->params.angle[2], 0.0f);
    // Without the fresh start the old half-radian turn would still be in the product.
    s->SetScale(4, 4);
    s->ApplySpriteMatrix();
    ExpectNear(s->GetMatrix(), Mul(Mul(aboutMiddle, Scale(4, 4)), back), 1e-4, "fresh scale only");
}

}  // namespace
