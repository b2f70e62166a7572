// KestFontMaker: margins and extents, the drawing of a styled glyph, font sets and the glyph
// cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/ifcash.h"
#include "render/bg.h"
#include "pixel/simd.h"
#include "sprite/edge_mask_lanes.h"
#include "sprite/font_maker.h"
#include "sprite/glyph_compose.h"
#include "font_fixture.h"

using namespace kest_font_test;

namespace {

constexpr GUID kSetA = KestMakeGUID("{11111111-2222-3333-4444-555555555555}");
constexpr GUID kSetB = KestMakeGUID("{66666666-2222-3333-4444-555555555555}");

// A picture that records its blur calls.
class SpyBg : public KestBg {
public:
    static inline std::vector<std::string> blurs;
    HRESULT Blur(int32_t left, int32_t top, int32_t right, int32_t bottom, const RECT*) override {
        blurs.push_back(std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                        std::to_string(bottom));
        return S_OK;
    }
};

KestFontColor Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return KestFontColor{r, g, b, a}; }

KestFontStyle FillOnly() {
    KestFontStyle s;
    s.flags = KEST_FONTSTYLE_FILL;
    s.fill = Rgba(255, 255, 255, 255);
    return s;
}

// S1 of the game's text styles: white fill, a clear shadow at (1, 1), a black edge of 2 at 0xBF.
KestFontStyle S1() {
    KestFontStyle s;
    s.flags = KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_FILL2 | KEST_FONTSTYLE_SHADOW | KEST_FONTSTYLE_SHADOW2 |
              KEST_FONTSTYLE_EDGE | KEST_FONTSTYLE_EDGE2;
    s.fill = s.fill2 = Rgba(255, 255, 255, 255);
    s.shadow = s.shadow2 = Rgba(0, 0, 0, 0);
    s.shadowX = s.shadowY = 1;
    s.edge = s.edge2 = Rgba(0, 0, 0, 0xBF);
    s.edgeSize = 2;
    return s;
}

ref_ptr<IKBg> Glyph(int32_t w, int32_t h, std::vector<uint8_t> alpha) {
    ref_ptr<IKBg> bg = KestCreateBg();
    bg->Create(w, h, true, false);
    for (int32_t i = 0; i < w * h; ++i) bg->GetRowTable()[i / w][i % w] = (uint32_t{alpha[i]} << 24) | 0xFFFFFF;
    return bg;
}

class FontMakerTest : public FontFixture {
protected:
    void SetUp() override {
        Override<SpyBg>(CLSID_KestBg);
        SpyBg::blurs.clear();
        FontFixture::SetUp();
        maker = ref_ptr<KestFontMaker>(new KestFontMaker());
    }
    void TearDown() override {
        maker.release();
        FontFixture::TearDown();
    }

    // Renders a glyph picture with a style: the picture, its size and the glyph rectangle.
    ref_ptr<IKBg> Render(IKBg* glyph, const KestFontStyle& style, RECT* rect) {
        IKBg* raw = nullptr;
        EXPECT_EQ(maker->RenderGlyph(glyph, &style, &raw, rect), S_OK);
        ref_ptr<IKBg> out;
        out.attach(raw);
        return out;
    }

    // A font whose codes 1..n are bound to small pictures (fast glyphs for cache tests).
    ref_ptr<KestFont> PictureFont(uint16_t n) {
        ref_ptr<KestFont> font(new KestFont());
        ref_ptr<IKBg> sign = Glyph(2, 2, {255, 0, 0, 255});
        for (uint16_t code = 1; code <= n; ++code) font->SetCharPicture(code, sign.get(), nullptr);
        return font;
    }

    ref_ptr<KestFontMaker> maker;
};

TEST_F(FontMakerTest, MarginsAndExtents) {
    auto style = [](uint32_t flags, int32_t edge, int32_t dx, int32_t dy, int32_t dx2 = 0, int32_t dy2 = 0) {
        KestFontStyle s;
        s.flags = flags;
        s.edgeSize = edge;
        s.shadowX = dx;
        s.shadowY = dy;
        s.secondShadowX = dx2;
        s.secondShadowY = dy2;
        return s;
    };
    constexpr uint32_t F = KEST_FONTSTYLE_FILL, E = KEST_FONTSTYLE_EDGE, S = KEST_FONTSTYLE_SHADOW,
                       S2 = KEST_FONTSTYLE_SECOND_SHADOW;
    const struct {
        const char* name;
        KestFontStyle style;
        RECT extent;  // for a 10 x 12 glyph
    } cases[] = {
        {"fill only", style(F, 0, 0, 0), {0, 0, 10, 12}},
        {"edge 2", style(F | E, 2, 0, 0), {2, 2, 12, 14}},
        {"edge 2, shadow (1, 1)", style(F | E | S, 2, 1, 1), {2, 2, 13, 15}},
        {"shadow (-3, 0) without edge", style(F | S, 0, -3, 0), {3, 0, 10, 12}},
        {"second shadow (-2, 4)", style(F | S2, 0, 0, 0, -2, 4), {2, 0, 10, 16}},
        {"shadow offsets without the shadow bit", style(F, 0, 5, 5), {0, 0, 10, 12}},
        {"edge size without the edge bit", style(F, 3, 0, 0), {0, 0, 10, 12}},
        {"negative edge counts as 0", style(F | E, -4, 0, 0), {0, 0, 10, 12}},
        {"S1", S1(), {2, 2, 13, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SIZE size{10, 12};
        RECT r{-1, -1, -1, -1};
        ASSERT_EQ(maker->GetGlyphExtent(&size, &c.style, &r), S_OK);
        EXPECT_EQ(r.left, c.extent.left);
        EXPECT_EQ(r.top, c.extent.top);
        EXPECT_EQ(r.right, c.extent.right);
        EXPECT_EQ(r.bottom, c.extent.bottom);
        // The rendered picture is the extent plus the left and top margins, the glyph at them.
        ref_ptr<IKBg> glyph = Glyph(10, 12, std::vector<uint8_t>(120, 255));
        RECT rect{};
        ref_ptr<IKBg> out = Render(glyph.get(), c.style, &rect);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetSize()->cx, c.extent.right + c.extent.left);
        EXPECT_EQ(out->GetSize()->cy, c.extent.bottom + c.extent.top);
        EXPECT_EQ(rect.left, c.extent.left);
        EXPECT_EQ(rect.top, c.extent.top);
        EXPECT_EQ(rect.right, c.extent.left + 10);
        EXPECT_EQ(rect.bottom, c.extent.top + 12);
    }
}

TEST_F(FontMakerTest, PartsOnAOnePixelGlyph) {
    // Red shadow at (1, 1), green edge of 1, blue fill: the fill lies over the edge, the edge
    // over the shadow.
    KestFontStyle s;
    s.flags = KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_SHADOW | KEST_FONTSTYLE_EDGE;
    s.fill = Rgba(0, 0, 255, 255);
    s.shadow = Rgba(255, 0, 0, 255);
    s.shadowX = s.shadowY = 1;
    s.edge = Rgba(0, 255, 0, 255);
    s.edgeSize = 1;
    ref_ptr<IKBg> glyph = Glyph(1, 1, {255});
    RECT rect{};
    ref_ptr<IKBg> out = Render(glyph.get(), s, &rect);
    ASSERT_EQ(out->GetSize()->cx, 4);
    ASSERT_EQ(out->GetSize()->cy, 4);
    EXPECT_EQ(rect.left, 1);
    uint32_t* const* px = out->GetRowTable();
    const char* want[4] = {"GGG.", "GBGR", "GGGR", ".RRR"};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t p = px[y][x];
            const char got = p == 0xFF0000FF ? 'B' : p == 0xFF00FF00 ? 'G' : p == 0xFFFF0000 ? 'R' : p == 0 ? '.' : '?';
            EXPECT_EQ(got, want[y][x]) << x << "," << y << " " << std::hex << p;
        }
    }
    // Shadow (-3, 0) without edge: the shadow at x 0, the glyph at x 3.
    s.flags = KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_SHADOW;
    s.shadowX = -3;
    s.shadowY = 0;
    out = Render(glyph.get(), s, &rect);
    ASSERT_EQ(out->GetSize()->cx, 4);
    EXPECT_EQ(rect.left, 3);
    const uint32_t row[4] = {0xFFFF0000, 0, 0, 0xFF0000FF};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out->GetRowTable()[0][x], row[x]) << x;
    // A second colour without its bit is not used.
    s.flags = KEST_FONTSTYLE_FILL;
    s.fill2 = Rgba(255, 0, 0, 255);
    out = Render(glyph.get(), s, &rect);
    EXPECT_EQ(out->GetRowTable()[0][0], 0xFF0000FFu);
    // The glyph in its own colours.
    s.flags = KEST_FONTSTYLE_OWN_COLOURS;
    out = Render(glyph.get(), s, &rect);
    EXPECT_EQ(out->GetRowTable()[0][0], 0xFFFFFFFFu);
}

TEST_F(FontMakerTest, EdgeMaskIsTheUnionOverTheSquare) {
    // Two half-covered pixels side by side, edge 1: a mask byte that sees both holds
    // 128 + ((255 - 128) * 128 >> 8) = 191.
    ref_ptr<IKBg> glyph = Glyph(2, 1, {128, 128});
    const std::vector<uint8_t> mask = KestEdgeMask(glyph.get(), 1, 1);
    ASSERT_EQ(mask.size(), 4u * 3u);
    const std::vector<uint8_t> want = {128, 191, 191, 128, 128, 191, 191, 128, 128, 191, 191, 128};
    EXPECT_EQ(mask, want);
    // Reach 0: the glyph's alpha at its place.
    EXPECT_EQ(KestEdgeMask(glyph.get(), 0, 0), std::vector<uint8_t>({128, 128}));
    // An edge size without the edge bit widens inside the glyph's own box.
    EXPECT_EQ(KestEdgeMask(Glyph(2, 1, {255, 0}).get(), 0, 1), std::vector<uint8_t>({255, 254}));
}

// The edge mask against its one-byte-at-a-time reference: glyph-like, random and full pictures,
// mask rows of less than one and of several lane groups, edge sizes with and without widening.
TEST_F(FontMakerTest, EdgeMaskMatchesTheReference) {
    const struct {
        int32_t w, h, widen, reach;
    } cases[] = {
        {24, 24, 2, 2}, {1, 1, 1, 1}, {3, 2, 2, 2}, {5, 7, 0, 1}, {12, 4, 0, 3},
        {17, 9, 3, 3},  {26, 25, 1, 1}, {9, 30, 5, 5}, {40, 6, 4, 4}, {2, 13, 0, 2},
    };
    uint32_t seed = 54;
    for (const auto& c : cases) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " widen " << c.widen << " reach " << c.reach
                                            << " kind " << kind);
            std::vector<uint8_t> alpha(size_t(c.w) * c.h);
            for (size_t i = 0; i < alpha.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t r = seed >> 16;
                // Glyph-like coverage (0, steps of 16, 255), any byte, full, or ink in a few rows only.
                alpha[i] = kind == 0   ? uint8_t(r % 3 == 0 ? 0 : r % 3 == 1 ? 255 : std::min(255u, 16 * (r % 17)))
                           : kind == 1 ? uint8_t(r)
                           : kind == 2 ? 255
                                       : uint8_t((i / c.w) % 5 == 3 ? r : 0);
            }
            ref_ptr<IKBg> glyph = Glyph(c.w, c.h, alpha);
            const std::vector<uint8_t> want = KestEdgeMaskReference(glyph.get(), c.widen, c.reach);
            EXPECT_EQ(KestEdgeMask(glyph.get(), c.widen, c.reach), want);
            // The sixteen-lane form, whatever level is active.
            if (KestSimdBest() >= KestSimdLevel::Avx2 && c.reach >= 1) {
                EXPECT_EQ(KestEdgeMaskAvx2(glyph->GetRowTable(), c.w, c.h, c.widen, c.reach), want);
            }
        }
    }
}

// Styles that compose by table against the same styles painted part by part: parts alone and
// together, clear shadows at offsets that widen the picture, edge sizes 0 to 3, colours with
// and without alpha, a second colour equal to the first, and a blur after composing.
TEST_F(FontMakerTest, ComposingByTableMatchesPaintingTheParts) {
    auto style = [](uint32_t flags, KestFontColor fill, KestFontColor edge, int32_t edgeSize, int32_t sx, int32_t sy) {
        KestFontStyle s;
        s.flags = flags;
        s.fill = s.fill2 = fill;
        s.edge = s.edge2 = edge;
        s.edgeSize = edgeSize;
        s.shadow = Rgba(10, 20, 30, 0);
        s.shadow2 = Rgba(200, 0, 0, 0);
        s.shadowX = sx;
        s.shadowY = sy;
        return s;
    };
    constexpr uint32_t F = KEST_FONTSTYLE_FILL, F2 = KEST_FONTSTYLE_FILL2, E = KEST_FONTSTYLE_EDGE,
                       E2 = KEST_FONTSTYLE_EDGE2, S = KEST_FONTSTYLE_SHADOW, S2 = KEST_FONTSTYLE_SHADOW2;
    KestFontStyle blurred = S1();
    blurred.flags |= KEST_FONTSTYLE_BLUR;
    blurred.blurX = blurred.blurY = 1;
    const KestFontStyle styles[] = {
        S1(),
        FillOnly(),
        style(E, {}, Rgba(0, 0, 0, 0xBF), 2, 0, 0),
        style(E | F, Rgba(250, 128, 3, 200), Rgba(40, 50, 60, 255), 1, 0, 0),
        style(E | E2 | F | F2 | S | S2, Rgba(255, 255, 255, 255), Rgba(0, 0, 90, 0x80), 3, -2, 3),
        style(S | F, Rgba(1, 2, 3, 4), {}, 0, 4, 1),
        style(E | F, Rgba(255, 255, 255, 0), Rgba(9, 9, 9, 0), 2, 0, 0),
        style(0, {}, {}, 2, 0, 0),
        blurred,
    };
    const struct {
        int32_t w, h;
    } sizes[] = {{1, 1}, {5, 7}, {24, 24}, {13, 3}};
    uint32_t seed = 7;
    for (const KestFontStyle& st : styles) {
        ASSERT_TRUE(KestGlyphComposeTable::Applies(st));
        for (const auto& size : sizes) {
            for (int kind = 0; kind < 2; ++kind) {
                SCOPED_TRACE(testing::Message() << "flags " << st.flags << " edge " << st.edgeSize << " " << size.w
                                                << "x" << size.h << " kind " << kind);
                std::vector<uint8_t> alpha(size_t(size.w) * size.h);
                for (uint8_t& a : alpha) {
                    seed = seed * 1103515245u + 12345u;
                    const uint32_t r = seed >> 16;
                    a = kind == 0 ? uint8_t(r % 3 == 0 ? 0 : r % 3 == 1 ? 255 : std::min(255u, 16 * (r % 17)))
                                  : uint8_t(r);
                }
                ref_ptr<IKBg> glyph = Glyph(size.w, size.h, alpha);
                RECT tableRect{}, partsRect{};
                maker->SetComposeByTable(true);
                ref_ptr<IKBg> byTable = Render(glyph.get(), st, &tableRect);
                maker->SetComposeByTable(false);
                ref_ptr<IKBg> byParts = Render(glyph.get(), st, &partsRect);
                ASSERT_EQ(byTable->GetSize()->cx, byParts->GetSize()->cx);
                ASSERT_EQ(byTable->GetSize()->cy, byParts->GetSize()->cy);
                EXPECT_EQ(tableRect.left, partsRect.left);
                EXPECT_EQ(tableRect.top, partsRect.top);
                const int32_t n = byTable->GetSize()->cx * byTable->GetSize()->cy;
                EXPECT_EQ(std::vector<uint32_t>(byTable->GetBits(), byTable->GetBits() + n),
                          std::vector<uint32_t>(byParts->GetBits(), byParts->GetBits() + n));
            }
        }
    }
    // A visible shadow, a second shadow, own colours or a gradient part paint part by part.
    KestFontStyle visible = S1();
    visible.shadow2.a = 1;
    KestFontStyle gradient = S1();
    gradient.edge2 = Rgba(0, 0, 0, 0xC0);
    KestFontStyle second = FillOnly();
    second.flags |= KEST_FONTSTYLE_SECOND_SHADOW;
    KestFontStyle own = FillOnly();
    own.flags |= KEST_FONTSTYLE_OWN_COLOURS;
    for (const KestFontStyle& st : {visible, gradient, second, own}) EXPECT_FALSE(KestGlyphComposeTable::Applies(st));
}

TEST_F(FontMakerTest, BlurCalls) {
    const struct {
        int32_t bx, by;
        int32_t grow;
        std::vector<std::string> calls;
    } cases[] = {
        {4, 4, 4, {"2,2,2,2", "2,2,2,2"}},
        {3, 0, 3, {"1,0,1,0", "2,0,2,0"}},
        {1, 1, 1, {"1,1,1,1"}},
        {0, 0, 0, {}},
    };
    ref_ptr<IKBg> glyph = Glyph(3, 3, std::vector<uint8_t>(9, 255));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bx) + "," + std::to_string(c.by));
        KestFontStyle s = FillOnly();
        s.flags |= KEST_FONTSTYLE_BLUR;
        s.blurX = c.bx;
        s.blurY = c.by;
        SpyBg::blurs.clear();
        RECT rect{};
        ref_ptr<IKBg> out = Render(glyph.get(), s, &rect);
        EXPECT_EQ(SpyBg::blurs, c.calls);
        EXPECT_EQ(out->GetSize()->cx, 3 + 2 * c.grow);
        EXPECT_EQ(rect.left, c.grow);
    }
    // Without the blur bit, no blur.
    KestFontStyle s = FillOnly();
    s.blurX = s.blurY = 4;
    SpyBg::blurs.clear();
    Render(glyph.get(), s, nullptr);
    EXPECT_TRUE(SpyBg::blurs.empty());
}

TEST_F(FontMakerTest, S1OnASystemGlyph) {
    ref_ptr<KestFont> font = SystemFont(24);
    const KestFontStyle s = S1();
    IKBg* raw = nullptr;
    RECT rect{};
    KestGlyphMetrics m;
    ASSERT_EQ(maker->RenderChar(0x8ABF, font.get(), &s, &raw, &rect, &m), S_OK);
    ref_ptr<IKBg> out;
    out.attach(raw);
    EXPECT_EQ(out->GetSize()->cx, m.advance + 5);
    EXPECT_EQ(out->GetSize()->cy, m.height + 5);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 2);
    // Metrics only: the extent, nothing rendered.
    RECT extent{};
    KestGlyphMetrics m2;
    ASSERT_EQ(maker->RenderChar(0x8ABF, font.get(), &s, nullptr, &extent, &m2), S_OK);
    EXPECT_EQ(extent.right, m.advance + 3);
    EXPECT_TRUE(SameMetrics(m, m2));
    EXPECT_EQ(maker->RenderChar(0x9880, font.get(), &s, &raw, &rect, &m), E_FAIL);
}

TEST_F(FontMakerTest, FontSetsAndTheCache) {
    ref_ptr<KestFont> font = PictureFont(3);
    const KestFontStyle fill = FillOnly();
    ASSERT_EQ(maker->RegisterFontSet(kSetA, font.get(), &fill), S_OK);
    EXPECT_EQ(maker->GetCacheLimit(), 1000u);

    IKFont* gotFont = nullptr;
    KestFontStyle gotStyle;
    ASSERT_EQ(maker->GetFontSet(kSetA, &gotFont, &gotStyle), S_OK);
    EXPECT_EQ(gotFont, font.get());
    gotFont->Release();
    EXPECT_EQ(gotStyle.flags, fill.flags);
    EXPECT_EQ(maker->GetFontSet(kSetB, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(maker->GetFont(1, kSetB, nullptr, nullptr, nullptr), E_FAIL);

    // Metrics only caches nothing.
    RECT rect{};
    KestGlyphMetrics m;
    ASSERT_EQ(maker->GetFont(1, kSetA, nullptr, &rect, &m), S_OK);
    EXPECT_EQ(m.advance, 2);
    EXPECT_FALSE(maker->GetCache()->Contains((1u << 16) | 0));

    // The same character twice: one rendering, shared.
    IKBg* first = nullptr;
    IKBg* second = nullptr;
    ASSERT_EQ(maker->GetFont(1, kSetA, &first, &rect, &m), S_OK);
    ASSERT_EQ(maker->GetFont(1, kSetA, &second, &rect, &m), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(maker->GetCache()->Contains((1u << 16) | 0));
    second->Release();

    // Registering again: a new index, so the next request renders anew with the new style.
    KestFontStyle edged = FillOnly();
    edged.flags |= KEST_FONTSTYLE_EDGE;
    edged.edgeSize = 2;
    ASSERT_EQ(maker->RegisterFontSet(kSetA, font.get(), &edged), S_OK);
    ASSERT_EQ(maker->GetFont(1, kSetA, &second, &rect, &m), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->GetSize()->cx, 6);
    EXPECT_EQ(rect.left, 2);
    first->Release();
    second->Release();

    // A glyph the font cannot produce.
    EXPECT_EQ(maker->GetFont(0x8ABF, kSetA, &first, &rect, &m), E_FAIL);

    // Unregistering: unknown afterwards.
    ASSERT_EQ(maker->UnregisterFontSet(kSetA), S_OK);
    EXPECT_EQ(maker->GetFont(1, kSetA, &first, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(maker->UnregisterFontSet(kSetA), S_OK);
}

TEST_F(FontMakerTest, EvictionPastTheLimit) {
    ref_ptr<KestFont> font = PictureFont(1002);
    const KestFontStyle fill = FillOnly();
    maker->RegisterFontSet(kSetA, font.get(), &fill);
    for (uint16_t code = 1; code <= 1002; ++code) {
        IKBg* p = nullptr;
        ASSERT_EQ(maker->GetFont(code, kSetA, &p, nullptr, nullptr), S_OK);
        p->Release();
        // Asking again makes code 2 the most recently used.
        if (code == 3) {
            ASSERT_EQ(maker->GetFont(2, kSetA, &p, nullptr, nullptr), S_OK);
            p->Release();
        }
    }
    // Entries of cost 1 with a limit of 1000: once 1001 entries besides the one being added
    // are kept, the least recently used one goes.
    EXPECT_FALSE(maker->GetCache()->Contains((1u << 16)));
    EXPECT_TRUE(maker->GetCache()->Contains((2u << 16)));
    EXPECT_TRUE(maker->GetCache()->Contains((3u << 16)));
    EXPECT_TRUE(maker->GetCache()->Contains((1002u << 16)));

    // ClearCache and the limit pass through to the cache.
    EXPECT_EQ(maker->SetCacheLimit(7), S_OK);
    EXPECT_EQ(maker->GetCacheLimit(), 7u);
    EXPECT_EQ(maker->ClearCache(), S_OK);
    EXPECT_FALSE(maker->GetCache()->Contains((1u << 16)));
}

TEST_F(FontMakerTest, IndexWrapClearsTheCache) {
    ref_ptr<KestFont> font = PictureFont(1);
    const KestFontStyle fill = FillOnly();
    maker->RegisterFontSet(kSetA, font.get(), &fill);  // index 0
    IKBg* p = nullptr;
    ASSERT_EQ(maker->GetFont(1, kSetA, &p, nullptr, nullptr), S_OK);
    p->Release();
    ASSERT_TRUE(maker->GetCache()->Contains(1u << 16));
    maker->SetNextIndex(0xFFFF);
    maker->RegisterFontSet(kSetB, font.get(), &fill);  // index 0xFFFF; the next is 0 again
    EXPECT_FALSE(maker->GetCache()->Contains(1u << 16));
    EXPECT_EQ(maker->GetCacheLimit(), 1000u);
    ASSERT_EQ(maker->GetFont(1, kSetB, &p, nullptr, nullptr), S_OK);
    p->Release();
    EXPECT_TRUE(maker->GetCache()->Contains((1u << 16) | 0xFFFF));
}

class FontMakerWithoutCache : public FontFixture {
protected:
    void SetUp() override {
        overrides.emplace_back(CLSID_KestIfCash2, ref_ptr<IKFactory>(new NullFactory()));
        FontFixture::SetUp();
    }
};

TEST_F(FontMakerWithoutCache, RendersUncached) {
    testing::internal::CaptureStderr();
    ref_ptr<KestFontMaker> maker(new KestFontMaker());
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("KestFontMaker::KestFontMaker"), std::string::npos) << warned;
    EXPECT_EQ(maker->GetCache(), nullptr);
    ref_ptr<KestFont> font(new KestFont());
    ref_ptr<IKBg> sign = KestCreateBg();
    sign->Create(2, 2, true, false);
    font->SetCharPicture(1, sign.get(), nullptr);
    const KestFontStyle fill = FillOnly();
    maker->RegisterFontSet(kSetA, font.get(), &fill);
    IKBg* a = nullptr;
    IKBg* b = nullptr;
    ASSERT_EQ(maker->GetFont(1, kSetA, &a, nullptr, nullptr), S_OK);
    ASSERT_EQ(maker->GetFont(1, kSetA, &b, nullptr, nullptr), S_OK);
    EXPECT_NE(a, b);
    a->Release();
    b->Release();
    EXPECT_EQ(maker->ClearCache(), S_OK);
    EXPECT_EQ(maker->SetCacheLimit(5), S_OK);
    EXPECT_EQ(maker->GetCacheLimit(), 0u);
}

}  // namespace
