// SfCrossFade: the weight table, the mix of both loops, the rule map (shared, tiled, inverted)
// and pictures of different sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fade_fixture.h"
#include "render/sf_cross_fade.h"

namespace {

using namespace kest_fade_test;
using CrossFadeTest = EngineFixture;

// A weight is the old picture's share, from 32640 (255 * 128) down to 0. The table runs from full
// weight for low rule values to none for high ones, so pixels with high values change first.
TEST(CrossFadeWeights, Tables) {
    struct Range {
        int first, last;  // inclusive
        uint16_t first_value, last_value;
    };
    struct Case {
        uint8_t level, softness;
        std::vector<Range> ranges;
    };
    // For level 128 and softness 32 the ramp drops by 1024 for each rule value: entry 112 is 247 *
    // 128 = 31616, entry 142 is 7 * 128 = 896, and entry 143 would fall below zero and is held at
    // 0. Softness 1 leaves no ramp at all.
    const Case cases[] = {
        {255, 32, {{0, 254, 32640, 32640}, {255, 255, 31616, 31616}}},
        {128, 32, {{0, 111, 32640, 32640}, {112, 142, 31616, 896}, {143, 255, 0, 0}}},
        {0, 32, {{0, 255, 0, 0}}},
        {255, 1, {{0, 254, 32640, 32640}, {255, 255, 0, 0}}},
        {255, 0, {{0, 254, 32640, 32640}, {255, 255, 0, 0}}},  // 0 acts as 1
        {128, 0, {{0, 127, 32640, 32640}, {128, 255, 0, 0}}},
        {255, 255, {{0, 254, 32640, 32640}, {255, 255, 32512, 32512}}},
    };
    for (const Case& c : cases) {
        uint16_t table[256];
        SfCrossFade::BuildWeights(table, c.level, c.softness);
        for (const Range& r : c.ranges) {
            EXPECT_EQ(table[r.first], r.first_value) << int(c.level) << "/" << int(c.softness) << " at " << r.first;
            EXPECT_EQ(table[r.last], r.last_value) << int(c.level) << "/" << int(c.softness) << " at " << r.last;
            // Together with the two end values this pins a plateau completely: if first and last
            // are equal and no entry rises, all between them are equal too.
            for (int i = r.first + 1; i <= r.last; ++i) EXPECT_LE(table[i], table[i - 1]);
        }
    }
}

// Level 255 at elapsed 0, 128 at 498 of 1000 (linear), 0 at the end.
TEST_F(CrossFadeTest, MixValuesOnAllFourBytes) {
    struct Case {
        int32_t elapsed;
        uint8_t level;
        uint32_t expected;  // from 0xC864FF00 over to 0x64C800FF, per byte
    };
    // The shift in the mix rounds down, so the two directions differ. At level 255 the weight is
    // 32640: 100 * 32640 >> 16 is 49, giving 100 + 98 = 198, while -100 * 32640 >> 16 is -50,
    // giving 200 - 100 = 100. From 0 to 255 the result would be -1, which is why it is clamped.
    const Case cases[] = {
        {0, 255, 0xC664FE00},    // 200 over 100: 198; 100 over 200: 100; 255 over 0: 254; 0 over 255 held at 0
        {498, 128, 0x96967E7F},  // 150, 150, 126, 127
        {1000, 0, 0x64C800FF},   // the new picture exactly
    };
    auto from = Solid(9, 2, 0xC864FF00);  // two runs of four pixels and an odd last one
    auto to = Solid(9, 2, 0x64C800FF);
    for (const Case& c : cases) {
        ref_ptr<SfCrossFade> fade(new SfCrossFade(0));
        // BeginFrom supplies the old picture, Step turns the elapsed time into a level, and Draw
        // mixes at that level, so the calls must come in this order.
        fade->BeginFrom(1000, from.get());
        fade->Step(1000, c.elapsed, to.get());
        EXPECT_EQ(fade->GetLevel(), c.level);
        auto target = Solid(9, 2, 0x12345678);
        const RECT all{0, 0, 9, 2};
        fade->Draw(target.get(), &all, to.get());
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(At(target.get(), x, 1), c.expected) << std::hex << c.expected << " at " << x;
    }
}

// Varied pixels and rule values through both loops, against the mix written out per byte.
TEST_F(CrossFadeTest, MixOfVariedPixels) {
    std::mt19937 rng(11);
    auto random = [&](int32_t w, int32_t h) {
        auto bg = Solid(w, h, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) bg->GetRowTable()[y][x] = rng();
        return bg;
    };
    auto from = random(23, 5);
    auto to = random(23, 5);
    // The map has the size of the pictures and is not inverted, so the fade uses these values as
    // they are and the check below can look them up directly.
    auto map = MakeMap(23, 5, [&](int, int) { return rng() & 0xFF; });
    for (bool rule : {false, true}) {
        ref_ptr<SfCrossFade> fade(rule ? new SfCrossFade(map.get(), 40, false, nullptr, 0) : new SfCrossFade(0));
        fade->BeginFrom(1000, from.get());
        fade->Step(1000, 377, to.get());
        auto target = Solid(23, 5, 0);
        // The clip is 21 pixels wide, which is five runs of four and one left over, and it starts
        // at column 1 so that the loops do not begin at the start of a row.
        const RECT clip{1, 1, 22, 5};
        fade->Draw(target.get(), &clip, to.get());
        for (int32_t y = 1; y < 5; ++y)
            for (int32_t x = 1; x < 22; ++x) {
                // With a rule the weight comes from the table, indexed by the pixel's map value;
                // without one a single weight, level * 128, serves the whole picture.
                const int32_t w = rule ? fade->GetWeights()[map->GetBits()[y * 23 + x]] : fade->GetLevel() * 128;
                for (int k = 0; k < 4; ++k) {
                    const int32_t a = (At(from.get(), x, y) >> (8 * k)) & 0xFF;
                    const int32_t b = (At(to.get(), x, y) >> (8 * k)) & 0xFF;
                    // The difference is halved by the weight's scale and doubled again after the
                    // shift, so odd steps are lost: 255 over 0 at weight 32640 gives 2 * 127 =
                    // 254.
                    const int32_t v = std::clamp(b + 2 * (((a - b) * w) >> 16), 0, 255);
                    ASSERT_EQ(int32_t((At(target.get(), x, y) >> (8 * k)) & 0xFF), v) << rule << " " << x << "," << y;
                }
            }
        // Columns 0 and 22 lie just outside the clip and must keep the target's starting value.
        EXPECT_EQ(At(target.get(), 0, 1), 0u);
        EXPECT_EQ(At(target.get(), 22, 1), 0u);
    }
}

// Draws a rule fade of black into white at the level of `elapsed` and returns the first row as
// '#' (old, black), '.' (new, white) or '+' (between).
std::string RowAfter(SfCrossFade* fade, int32_t width, int32_t elapsed) {
    auto from = Solid(width, 1, 0);
    auto to = Solid(width, 1, 0xFFFFFF);
    fade->BeginFrom(1000, from.get());
    fade->Step(1000, elapsed, to.get());
    // The target starts grey, so a pixel that Draw leaves out reads as '+' and cannot pass for
    // either picture.
    auto target = Solid(width, 1, 0x808080);
    fade->Draw(target.get(), nullptr, to.get());
    std::string row;
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = At(target.get(), x, 0) & 0xFF;
        row += p == 0 ? '#' : p == 0xFF ? '.' : '+';
    }
    return row;
}

TEST_F(CrossFadeTest, RuleMapSharedTiledAndInverted) {
    auto same = MakeMap(4, 1, [](int x, int) { return x; });
    ref_ptr<SfCrossFade> shared(new SfCrossFade(same.get(), 32, false, nullptr, 0));
    shared->BeginFrom(100, Solid(4, 1, 0).get());
    // A map that already has the picture's size is used itself, not copied.
    EXPECT_EQ(shared->GetRuleMap(), same.get());

    struct Case {
        const char* what;
        POINT origin;
        bool useOrigin;
        std::vector<uint8_t> expected;  // a 5 x 3 picture over a 2 x 2 source of 10 11 / 20 21
    };
    // Picture pixel (x, y) takes the source value at (x - origin.x, y - origin.y), wrapped into 0
    // to 1. From (5, 2) the first pixel has column -5, which must wrap to 1 and not to -1, and row
    // -2, which wraps to 0: value 11.
    const Case cases[] = {
        {"from (0, 0)", {0, 0}, false, {10, 11, 10, 11, 10, 20, 21, 20, 21, 20, 10, 11, 10, 11, 10}},
        {"from (-1, -3)", {-1, -3}, true, {21, 20, 21, 20, 21, 11, 10, 11, 10, 11, 21, 20, 21, 20, 21}},
        {"from (5, 2)", {5, 2}, true, {11, 10, 11, 10, 11, 21, 20, 21, 20, 21, 11, 10, 11, 10, 11}},
    };
    for (const Case& c : cases) {
        auto source = MakeMap(2, 2, [](int x, int y) { return 10 + 10 * y + x; });
        ref_ptr<SfCrossFade> fade(new SfCrossFade(source.get(), 32, false, c.useOrigin ? &c.origin : nullptr, 0));
        fade->BeginFrom(100, Solid(5, 3, 0).get());
        ASSERT_NE(fade->GetRuleMap(), nullptr) << c.what;
        EXPECT_NE(fade->GetRuleMap(), source.get()) << c.what;
        EXPECT_EQ(Values(fade->GetRuleMap()), c.expected) << c.what;
        EXPECT_EQ(Values(source.get()), (std::vector<uint8_t>{10, 11, 20, 21})) << c.what;
    }

    // A left-to-right wipe and its inversion, half way: the mirror images of each other.
    auto wipe = [] { return MakeMap(256, 1, [](int x, int) { return x; }); };
    // The map is a temporary, so the fade must hold its own reference for the later RowAfter call
    // to work.
    ref_ptr<SfCrossFade> plain(new SfCrossFade(wipe().get(), 16, false, nullptr, 0));
    ref_ptr<SfCrossFade> inverted(new SfCrossFade(wipe().get(), 16, true, nullptr, 0));
    const std::string forward = RowAfter(plain.get(), 256, 500);
    const std::string backward = RowAfter(inverted.get(), 256, 500);
    EXPECT_EQ(forward.substr(0, 100), std::string(100, '#'));
    EXPECT_EQ(forward.substr(156), std::string(100, '.'));
    // Inversion turns value x into 255 - x, which is the value at the mirrored column, so the row
    // must come out reversed.
    EXPECT_EQ(backward, std::string(forward.rbegin(), forward.rend()));
    // A shared map is inverted in place.
    auto callers = MakeMap(2, 1, [](int x, int) { return x * 100; });
    ref_ptr<SfCrossFade> inPlace(new SfCrossFade(callers.get(), 8, true, nullptr, 0));
    inPlace->BeginFrom(100, Solid(2, 1, 0).get());
    // 0 and 100 become 255 and 155 in the caller's own map, so a caller that reuses a map after an
    // inverted fade sees the changed values.
    EXPECT_EQ(Values(callers.get()), (std::vector<uint8_t>{255, 155}));
}

TEST_F(CrossFadeTest, SecondBeginFromKeepsTheFirstMap) {
    auto map = MakeMap(3, 1, [](int x, int) { return x * 50; });
    ref_ptr<SfCrossFade> fade(new SfCrossFade(map.get(), 32, true, nullptr, 1));
    fade->BeginFrom(100, Solid(3, 1, 0).get());
    // The second picture has another size, yet the map is neither tiled anew nor inverted again; a
    // second inversion would bring back 0, 50, 100.
    fade->BeginFrom(100, Solid(7, 2, 0).get());
    EXPECT_EQ(fade->GetRuleMap(), map.get());
    EXPECT_EQ(Values(map.get()), (std::vector<uint8_t>{255, 205, 155}));  // inverted once
}

TEST_F(CrossFadeTest, NullOrEmptyRulesGiveThePlainFade) {
    ref_ptr<IKAlphaMap> empty(new KestAlphaMap);
    ref_ptr<IKBg> emptyPicture(new KestBg);
    // The casts choose between the map and picture constructors, since a bare nullptr would fit
    // both.
    ref_ptr<SfCrossFade> fades[] = {
        ref_ptr<SfCrossFade>(new SfCrossFade(static_cast<IKAlphaMap*>(nullptr), 32, false, nullptr, 0)),
        ref_ptr<SfCrossFade>(new SfCrossFade(empty.get(), 32, false, nullptr, 0)),
        ref_ptr<SfCrossFade>(new SfCrossFade(static_cast<IKBg*>(nullptr), 32, false, nullptr, 0)),
        ref_ptr<SfCrossFade>(new SfCrossFade(emptyPicture.get(), 32, false, nullptr, 0)),
    };
    for (auto& fade : fades) {
        EXPECT_EQ(RowAfter(fade.get(), 4, 500), "++++");
        EXPECT_EQ(fade->GetRuleMap(), nullptr);
    }
    // A rule picture becomes a map of its grey values: white (254) changes first.
    auto rule = Solid(2, 1, 0);
    rule->GetRowTable()[0][1] = 0xFFFFFF;
    ref_ptr<SfCrossFade> fromPicture(new SfCrossFade(rule.get(), 1, false, nullptr, 0));
    // Softness 1 gives a hard edge, so half way through the pixel with value 0 is still old and
    // the one with 254 is already new.
    EXPECT_EQ(RowAfter(fromPicture.get(), 2, 500), "#.");
    EXPECT_EQ(Values(fromPicture->GetRuleMap()), (std::vector<uint8_t>{0, 254}));
}

TEST_F(CrossFadeTest, PicturesOfDifferentSizesDrawTheCommonPart) {
    for (bool rule : {false, true}) {
        auto from = Solid(4, 2, 0x000000);
        auto to = Solid(6, 3, 0xFFFFFF);
        auto map = MakeMap(4, 2, [](int, int) { return 0; });
        ref_ptr<SfCrossFade> fade(rule ? new SfCrossFade(map.get(), 32, false, nullptr, 0) : new SfCrossFade(0));
        fade->BeginFrom(1000, from.get());
        // Step to the very end makes the level 0, where even rule value 0 has no weight left.
        // Drawn pixels are therefore pure white in both modes and easy to tell from the target's
        // colour.
        fade->Step(1000, 1000, to.get());
        auto target = Solid(5, 3, 0x123456);
        const RECT clip{-3, -3, 100, 100};
        fade->Draw(target.get(), &clip, to.get());
        std::string drawn;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) drawn += At(target.get(), x, y) == 0xFFFFFF ? '.' : 'x';
        // The common part is 4 by 2, set by the old picture; the target's fifth column and third
        // row stay as they were, although the new picture and the clip reach them.
        EXPECT_EQ(drawn, "....x....xxxxxx") << rule;
    }
}

TEST_F(CrossFadeTest, EasingAndDurations) {
    ref_ptr<SfCrossFade> stays(new SfCrossFade(7));
    stays->BeginFrom(1000, Solid(1, 1, 0).get());
    // This mode holds the old picture at full level until the duration is reached, then drops to 0
    // in one step.
    for (int32_t t : {0, 300, 999}) {
        stays->Step(1000, t, nullptr);
        EXPECT_EQ(stays->GetLevel(), 255) << t;
    }
    stays->Step(1000, 1000, nullptr);
    EXPECT_EQ(stays->GetLevel(), 0);
    ref_ptr<SfCrossFade> negative(new SfCrossFade(4));
    // A negative duration counts as already over, so the first Step at time 0 gives level 0.
    negative->Step(-50, 0, nullptr);
    EXPECT_EQ(negative->GetLevel(), 0);
    EXPECT_EQ(negative->GetFlags(), 0xE001u);
}

}  // namespace
