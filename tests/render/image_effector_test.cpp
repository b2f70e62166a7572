// The image effector: size and placement of shadow, outline and body, the grown mask, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "render/image_effector.h"
#include "tests/render/bg_fixture.h"

namespace {

using kest_bg_test::MakeBg;

// Runs the image effector on a tiny picture with two visible pixels and checks where body, outline
// and shadow end up. Apply hands back a new picture that the test owns and has to release. The
// output grows with outline width and shadow offset, so expected positions are the source position
// plus the shift this growth causes. Failure cases call the effector directly, since the helper
// expects success. The mask routine is tested apart, against a slow direct sum.
class ImageEffectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KestCreateInstance<IKImageEffector>(CLSID_KestImageEffector, effector), S_OK);
        ASSERT_NE(effector.get(), nullptr);
    }

    // A 6 x 5 picture with alpha: one opaque red pixel at (2, 1), one half-transparent pixel at
    // (4, 3), the rest transparent black.
    ref_ptr<IKBg> Source()
    {
        ref_ptr<IKBg> bg = MakeBg(6, 5, true, 0);
        bg->GetRowTable()[1][2] = 0xFFFF0000u;
        bg->GetRowTable()[3][4] = 0x80123456u;
        return bg;
    }

    IKBg* Apply(const KestImageEffectParams& p, IKBg* source)
    {
        // Starts as null so that the callers' null check notices an effector that reports success
        // without giving a picture.
        IKBg* out = nullptr;
        EXPECT_EQ(effector->Apply(&p, source, &out), S_OK);
        return out;
    }

    static uint32_t At(IKBg* bg, int32_t x, int32_t y) { return bg->GetRowTable()[y][x]; }

    KestInterfaceMng mng;
    ref_ptr<IKImageEffector> effector;
};

TEST_F(ImageEffectorTest, AllModesZeroGivesTheSource)
{
    ref_ptr<IKBg> src = Source();
    KestImageEffectParams p{};
    p.edgeWidth = 5, p.shadowX = 4, p.shadowY = -3;  // ignored while their modes are 0
    IKBg* out = Apply(p, src.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSize()->cx, 6);
    EXPECT_EQ(out->GetSize()->cy, 5);
    EXPECT_TRUE(out->GetAlphaChannel());
    EXPECT_EQ(kest_bg_test::Pixels(out), kest_bg_test::Pixels(src.get()));
    out->Release();
}

TEST_F(ImageEffectorTest, EdgeGrowsTheOutlineAroundEveryOpaquePixel)
{
    ref_ptr<IKBg> src = Source();
    // A second visible pixel would cast its own outline and break the single square expected
    // below.
    src->GetRowTable()[3][4] = 0;  // the opaque pixel alone
    KestImageEffectParams p{};
    // Colour members run red, green, blue, alpha, so this is opaque blue, 0xFF0000FF as a pixel.
    p.edgeMode = 1, p.edgeWidth = 2, p.edgeColour1 = {0, 0, 255, 255};
    IKBg* out = Apply(p, src.get());
    ASSERT_NE(out, nullptr);
    // The outline adds its width on both sides: 6 + 2 * 2 is 10 and 5 + 2 * 2 is 9.
    ASSERT_EQ(out->GetSize()->cx, 10);
    ASSERT_EQ(out->GetSize()->cy, 9);
    // The source at (2, 2): the red pixel lands at (4, 3); the outline covers 4-2..4+2, 3-2..3+2.
    EXPECT_EQ(At(out, 4, 3), 0xFFFF0000u);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool outline = x >= 2 && x <= 6 && y >= 1 && y <= 5;
            if (x == 4 && y == 3) continue;
            if (outline) {
                EXPECT_EQ(At(out, x, y), 0xFF0000FFu) << x << "," << y;
            } else {
                EXPECT_EQ(At(out, x, y) >> 24, 0u) << x << "," << y;
            }
        }
    out->Release();
}

TEST_F(ImageEffectorTest, ShadowOffsetsPlaceSourceAndShadow)
{
    struct Case {
        int32_t sx, sy;
        int32_t width, height;
        int32_t srcX, srcY, shadowX, shadowY;
    };
    // The picture grows by the size of the offset. A positive offset moves the shadow, a negative
    // one moves the source instead: with (3, -2) the result is 9 x 7, the source sits at (0, 2)
    // and the shadow at (3, 0).
    const Case cases[] = {
        {3, -2, 9, 7, 0, 2, 3, 0},
        {-1, 4, 7, 9, 1, 0, 0, 4},
        {0, 0, 6, 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ref_ptr<IKBg> src = Source();
        KestImageEffectParams p{};
        p.shadowMode = 2, p.shadowX = c.sx, p.shadowY = c.sy;
        // Both colours are equal, so the expected green does not depend on how the mode combines
        // them.
        p.shadowColour1 = {0, 255, 0, 255}, p.shadowColour2 = {0, 255, 0, 255};
        IKBg* out = Apply(p, src.get());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetSize()->cx, c.width);
        EXPECT_EQ(out->GetSize()->cy, c.height);
        // The red pixel (2, 1) of the source and its shadow.
        EXPECT_EQ(At(out, c.srcX + 2, c.srcY + 1), 0xFFFF0000u) << c.sx << "," << c.sy;
        // Without an offset the opaque red pixel lies over its own shadow, so there is no green to
        // find.
        if (c.sx != 0 || c.sy != 0) {
            EXPECT_EQ(At(out, c.shadowX + 2, c.shadowY + 1), 0xFF00FF00u);
        }
        out->Release();
    }
}

TEST_F(ImageEffectorTest, BodyColourCopiesTheSourceOnlyWhenTranslucent)
{
    struct Case {
        int32_t mode;
        uint8_t alpha1, alpha2;
        bool copied;
    };
    // Mode 1 looks at the first alpha alone: a second alpha of 0 does not cause a copy. In mode 2
    // the second counts too, as 255 with 10 shows.
    const Case cases[] = {{1, 255, 0, false}, {1, 128, 255, true}, {2, 255, 255, false}, {2, 255, 10, true}};
    for (const Case& c : cases) {
        ref_ptr<IKBg> src = Source();
        KestImageEffectParams p{};
        p.bodyMode = c.mode, p.bodyColour1 = {0x10, 0x20, 0x30, c.alpha1}, p.bodyColour2 = {0x10, 0x20, 0x30, c.alpha2};
        IKBg* out = Apply(p, src.get());
        ASSERT_NE(out, nullptr);
        // The half-transparent pixel shows whether the source was copied first: without the
        // copy it holds the body colour alone.
        EXPECT_EQ((At(out, 4, 3) & 0x00FFFFFFu) == 0x102030u, !c.copied) << c.mode << " " << int(c.alpha1);
        if (!c.copied) {
            EXPECT_EQ(At(out, 2, 1), 0xFF102030u);
        }
        out->Release();
    }
}

TEST_F(ImageEffectorTest, FailuresLeaveTheOutPointerAlone)
{
    ref_ptr<IKBg> empty(new KestBg);
    ref_ptr<IKBg> src = Source();
    KestImageEffectParams wide{};
    // Adding the source width of 6 to this offset passes INT32_MAX, so the size has to be checked
    // before it is used.
    wide.shadowMode = 1, wide.shadowX = INT32_MAX - 1;  // width beyond 32 bits
    KestImageEffectParams huge{};
    // Here the sum fits, but the picture would be 80006 x 80005.
    huge.edgeMode = 1, huge.edgeWidth = 40000;  // a picture no surface can hold
    KestImageEffectParams plain{};
    struct Case {
        const KestImageEffectParams* params;
        IKBg* source;
    };
    const Case cases[] = {{&plain, nullptr}, {&plain, empty.get()}, {&wide, src.get()}, {&huge, src.get()}};
    for (const Case& c : cases) {
        // A made-up address that is compared and not followed. Unlike null, it also reveals a
        // failure path that clears the out pointer.
        IKBg* sentinel = reinterpret_cast<IKBg*>(uintptr_t{0x1234});
        IKBg* out = sentinel;
        EXPECT_EQ(effector->Apply(c.params, c.source, &out), KEST_E_EFFECTOR_NO_PICTURE);
        EXPECT_EQ(out, sentinel);
    }
}

TEST(ImageEffectorMask, MatchesTheBruteForceSquareSum)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(115);
    for (int32_t d : {0, 1, 2, 5}) {
        // The pitch counts pixels and exceeds the width by two; the padding holds random values as
        // well, so reading it as picture would spoil the sums.
        const int32_t w = 9, h = 7, pitch = 11;
        std::vector<uint32_t> px(size_t(pitch) * h);
        // Clearing the top four bits keeps most alphas at 15 or less, so sums fall on both sides
        // of the 255 limit.
        for (uint32_t& v : px) v = rng() % 5 == 0 ? rng() : rng() & 0x0FFFFFFFu;  // mostly faint alpha
        const int32_t mw = w + 2 * d, mh = h + 2 * d;
        // The extra last byte is a guard that shows a write past the end of the mask.
        std::vector<uint8_t> mask(size_t(mw) * mh + 1, 0xEE);
        KestGrowAlphaMask(mask.data(), px.data(), pitch, w, h, d);
        for (int32_t y = 0; y < mh; ++y)
            for (int32_t x = 0; x < mw; ++x) {
                uint32_t sum = 0;
                // Mask point (x, y) stands for source point (x - d, y - d), so the square of d
                // around it runs from x - 2d to x. With d = 1, mask point (0, 0) sees just source
                // pixel (0, 0); with d = 0 the mask is the alpha itself.
                for (int32_t v = y - 2 * d; v <= y; ++v)
                    for (int32_t u = x - 2 * d; u <= x; ++u)
                        if (u >= 0 && u < w && v >= 0 && v < h) sum += px[size_t(v) * pitch + u] >> 24;
                ASSERT_EQ(mask[size_t(y) * mw + x], std::min<uint32_t>(sum, 255)) << d << " " << x << "," << y;
            }
        EXPECT_EQ(mask.back(), 0xEE);
    }
}

}  // namespace
