// The small shared records: the colour word's byte order, the float point's truncation with
// saturation, and a sized picture that cannot be made.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "core/interface_mng.h"
#include "core/small_types.h"
#include "render/bg.h"

namespace {

TEST(SmallUtilities, ColourPointAndSizedPicture) {
    const struct {
        uint32_t word;
        KestColor colour;
    } colours[] = {
        {0x01020304u, {1, 2, 3, 4}},
        {0xFF000080u, {255, 0, 0, 128}},
        {0x000000FFu, {0, 0, 0, 255}},
    };
    for (const auto& c : colours) {
        KestColor got{9, 9, 9, 9};
        got.SetRGBA(c.word);
        EXPECT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}),
                  (std::array<int, 4>{c.colour.r, c.colour.g, c.colour.b, c.colour.a}))
            << std::hex << c.word;
    }

    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        KestPointF in;
        POINT out;
    } points[] = {
        {{2.9f, -2.9f}, {2, -2}},
        {{0.5f, -0.5f}, {0, 0}},
        {{3e9f, -3e9f}, {INT32_MAX, INT32_MIN}},
        {{inf, -inf}, {INT32_MAX, INT32_MIN}},
        {{std::nanf(""), 7.0f}, {0, 7}},
    };
    for (const auto& p : points) {
        POINT got{1, 1};
        EXPECT_EQ(p.in.ToPoint(&got), &got);
        EXPECT_EQ(got.x, p.out.x) << p.in.x;
        EXPECT_EQ(got.y, p.out.y) << p.in.y;
    }

    // A size below 1 leaves the picture object without pixels; it is still handed out.
    KestInterfaceMng mng;
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 4}}) {
        ref_ptr<IKBg> bg = KestCreateBgSized(w, h, true, false);
        ASSERT_NE(bg.get(), nullptr) << w << "x" << h;
        EXPECT_EQ(bg->GetBits(), nullptr) << w << "x" << h;
    }
}

}  // namespace
