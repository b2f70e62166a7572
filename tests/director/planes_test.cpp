// The planes of a page: the change flags, the stage brought to a page (event picture,
// background, overlay), the overlay text, and the letterbox bars.
#include <gtest/gtest.h>

#include <cmath>

#include "director/sc_overlay.h"
#include "director/sc_scene_layer.h"
#include "director/sc_sepia_sprite.h"
#include "sprite/sprite_bg.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

// Compares pages with the ones before them and checks the change bits and the sprites that follow
// from them. DiffPlanes only answers the bits, UpdatePlanes also brings the layers "bg", "cg" and
// "ov" to the page, and BuildPlanes does so without a previous page. The calls list tells which
// pictures the director was asked to create, and Shown gives the sprite that a layer holds now.
// The overlay text parser, the letterbox picture and the bar positions are tested apart from any
// page.
class PlanesTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        StartWithWindow();
        calls.clear();
    }
    static void Set(IKCDBNode* page, const char* key, int32_t v) { page->GetLong(key)->Set(v); }
    static void SetText(IKCDBNode* page, const char* key, const char* v) { page->GetString(key)->Set(v); }
    // The layer has to exist and be a KestScLayer, as the cast does not check it. Null means that
    // the layer shows nothing.
    KestSprite* Shown(const char* layer) {
        return static_cast<KestScLayer*>(director->GetLayer(layer))->GetCurrentSprite();
    }
};

TEST_F(PlanesTest, ChangeFlags) {
    struct Case {
        const char* what;
        int32_t prevCg, prevBg, cg, bg;
        const char* prevPostfix;
        const char* postfix;
        const char* prevOverlay;
        const char* overlay;
        int32_t prevZoom, zoom;
        int32_t hide;
        // The bits add up: 0x01 stands for the CG, 0x02 for the BG, 0x08 for the window and 0x10
        // for the overlay. When a CG ends, 0x01 and 0x02 give 0x03 although the BG number is the
        // same on both pages, because the BG has to come back.
        uint32_t flags;
    };
    // The window is visible: hide 0 needs no window change, hide 1 does (0x08).
    const Case cases[] = {
        {"nothing changed", 0, 3, 0, 3, "", "", "", "", 0, 0, 0, 0x00},
        {"window hidden", 0, 3, 0, 3, "", "", "", "", 0, 0, 1, 0x08},
        {"other BG", 0, 3, 0, 4, "", "", "", "", 0, 0, 0, 0x02},
        {"same CG, other postfix", 5, 3, 5, 3, "", "_b", "", "", 0, 0, 0, 0x01},
        {"CG shown: BG ignored", 0, 3, 5, 9, "", "", "", "", 0, 0, 0, 0x01},
        {"first page after a CG", 5, 3, 0, 3, "", "", "", "", 0, 0, 0, 0x03},
        {"zoom on", 0, 3, 0, 3, "", "", "", "", 0, 1, 0, 0x06},
        {"overlay", 0, 3, 0, 3, "", "", "", "#sep", 0, 0, 0, 0x10},
        {"same overlay", 0, 3, 0, 3, "", "", "#sep", "#sep", 0, 0, 0, 0x00},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // New nodes for each case, so that no key of the case before is left in them.
        player->page = KestCreateCDBNode();
        player->prev = KestCreateCDBNode();
        IKCDBNode* page = player->page.get();
        IKCDBNode* prev = player->prev.get();
        Set(prev, "plane/cg/no", k.prevCg);
        Set(prev, "plane/bg/no", k.prevBg);
        Set(page, "plane/cg/no", k.cg);
        Set(page, "plane/bg/no", k.bg);
        SetText(prev, "plane/cg/view_postfix", k.prevPostfix);
        SetText(page, "plane/cg/view_postfix", k.postfix);
        SetText(prev, "plane/overlap/name", k.prevOverlay);
        SetText(page, "plane/overlap/name", k.overlay);
        Set(prev, "plane/zoom/mode", k.prevZoom);
        Set(page, "plane/zoom/mode", k.zoom);
        // Set on the page alone: the wish is compared with whether the window is visible now, not
        // with the previous page.
        Set(page, "page_setting/window/hide", k.hide);
        EXPECT_EQ(director->DiffPlanes(page, prev), k.flags);
    }
    // No previous page: everything changed, the zoom mode too (-1 before).
    player->page = KestCreateCDBNode();
    Set(player->page.get(), "plane/bg/no", 1);
    // The CG bit is set even though this page names no CG.
    EXPECT_EQ(director->DiffPlanes(player->page.get(), nullptr), 0x07u);
}

TEST_F(PlanesTest, EventPictureAndBackground) {
    IKCDBNode* page = player->page.get();
    IKCDBNode* prev = player->prev.get();
    Set(page, "plane/bg/no", 3);
    // DiffPlanes answers 0x07 for such a page without a previous one, so the two results are not
    // interchangeable. The CG bit is set here too, yet no CG sprite is asked for.
    EXPECT_EQ(director->UpdatePlanes(page, nullptr, 0), 0x03u);
    EXPECT_EQ(calls, (std::vector<std::string>{"bg 3 0"}));
    ASSERT_NE(Shown("bg"), nullptr);

    // The same CG with another postfix: re-created with the page's placement.
    calls.clear();
    Set(prev, "plane/cg/no", 7);
    SetText(prev, "plane/cg/view_postfix", "");
    Set(page, "plane/cg/no", 7);
    SetText(page, "plane/cg/view_postfix", "_b");
    page->GetLongArray("plane/cg/plane_info/pos")->SetAt(10, 0);
    page->GetLongArray("plane/cg/plane_info/pos")->SetAt(20, 1);
    page->GetLong("plane/cg/plane_info/alpha")->Set(200);
    // The page still names BG 3 and its bit stays clear, but the CG empties the BG layer all the
    // same.
    EXPECT_EQ(director->UpdatePlanes(page, prev, 0), 0x01u);
    EXPECT_EQ(calls, (std::vector<std::string>{"cg 7 1 _b"}));
    KestSprite* cg = Shown("cg");
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->GetAlpha(), 200);
    EXPECT_EQ(cg->GetPosition()[0], 10.0f);
    EXPECT_EQ(Shown("bg"), nullptr);  // a CG covers the background

    // The first page after the CG: the BG comes back, with the zoom mode as defocus level.
    calls.clear();
    player->page = KestCreateCDBNode();
    page = player->page.get();
    Set(page, "plane/bg/no", 3);
    Set(page, "plane/zoom/mode", 1);
    // The zoom mode is made equal on both pages, so the BG bit comes from the end of the CG and
    // not from a zoom change.
    Set(prev, "plane/zoom/mode", 1);
    EXPECT_EQ(director->UpdatePlanes(page, prev, 0) & 0x03u, 0x03u);
    EXPECT_EQ(calls, (std::vector<std::string>{"bg 3 1"}));
    EXPECT_EQ(Shown("cg"), nullptr);
}

TEST_F(PlanesTest, Overlays) {
    IKCDBNode* page = player->page.get();
    IKCDBNode* prev = player->prev.get();
    SetText(page, "plane/overlap/name", "#obi");
    director->UpdatePlanes(page, prev, 0);
    // The cast gives null for an empty layer and for a sprite of another type, so the one check
    // covers both.
    auto* bars = dynamic_cast<KestSpriteBg*>(Shown("ov"));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->GetSize()[0], 800);
    EXPECT_EQ(bars->GetSize()[1], 600);

    // "#sep" twice: no change flag, but a new sprite each time.
    SetText(page, "plane/overlap/name", "#sep");
    SetText(prev, "plane/overlap/name", "#sep");
    EXPECT_EQ(director->UpdatePlanes(page, prev, 0) & 0x10u, 0u);
    KestSprite* first = Shown("ov");
    ASSERT_NE(dynamic_cast<KestScSepiaSprite*>(first), nullptr);
    director->UpdatePlanes(page, prev, 0);
    EXPECT_NE(Shown("ov"), first);

    // A picture name that does not load: a sprite without picture, placed all the same.
    SetText(page, "plane/overlap/name", "missing.pgx,10,-20,128");
    // The picture's failure to load does not stop the placement: the fields after the name still
    // set position and alpha.
    EXPECT_EQ(director->UpdatePlanes(page, prev, 0) & 0x10u, 0x10u);
    KestSprite* placed = Shown("ov");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetAlpha(), 128);
    // The offsets count from the middle of the 800 x 600 screen: 400 + 10 = 410 and 300 - 20 =
    // 280.
    EXPECT_EQ(placed->GetPosition()[0], 410.0f);
    EXPECT_EQ(placed->GetPosition()[1], 280.0f);

    SetText(page, "plane/overlap/name", "");
    director->UpdatePlanes(page, prev, 0);
    EXPECT_EQ(Shown("ov"), nullptr);
}

TEST_F(PlanesTest, BuildPlanesPutsEveryPlaneAtOnce) {
    IKCDBNode* page = player->page.get();
    Set(page, "plane/bg/no", 2);
    SetText(page, "plane/overlap/name", "#mono");
    EXPECT_EQ(director->BuildPlanes(page), 0x13u);  // as against no previous page (no stands)
    EXPECT_EQ(calls, (std::vector<std::string>{"bg 2 0"}));
    EXPECT_NE(Shown("bg"), nullptr);
    EXPECT_NE(dynamic_cast<KestScSepiaSprite*>(Shown("ov")), nullptr);
    // The planes are put in place without a cross-fade, so no layer is fading right after the
    // call.
    EXPECT_FALSE(director->IsAnyLayerFading());
}

TEST(OverlayText, Fields) {
    struct Case {
        const char* text;
        const char* name;
        int32_t x, y, alpha;
    };
    // Missing fields become 0, 0 and 255. An empty field ends the reading, so the 5 in "name,,5"
    // is not taken as y; with nothing before the first comma the whole text is the name. Blanks
    // around numbers are ignored, and a number too large is held to 2147483647.
    const Case cases[] = {
        {"name,10,-20,128", "name", 10, -20, 128},
        {"name,10", "name", 10, 0, 255},
        {"name, 10, -20 ,\t64", "name", 10, -20, 64},
        {"name,,5", "name", 0, 0, 255},
        {"name", "name", 0, 0, 255},
        {",10,20", ",10,20", 0, 0, 255},
        {"name,99999999999,1", "name", 2147483647, 1, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const KestOverlayText t = KestParseOverlayText(k.text);
        EXPECT_EQ(t.name, k.name);
        EXPECT_EQ(t.x, k.x);
        EXPECT_EQ(t.y, k.y);
        EXPECT_EQ(t.alpha, k.alpha);
    }
}

TEST_F(PlanesTest, LetterboxPictureAndBars) {
    ref_ptr<IKBg> picture = KestCreateLetterboxPicture();
    ASSERT_TRUE(picture);
    uint32_t** rows = picture->GetRowTable();
    // The shift leaves the alpha byte. The rows on both sides of each edge are checked: opaque up
    // to 74, clear from 75 to 524, opaque again from 525, which leaves 450 rows open.
    EXPECT_EQ(rows[74][0] >> 24, 0xFFu);
    EXPECT_EQ(rows[75][0] >> 24, 0u);
    EXPECT_EQ(rows[524][799] >> 24, 0u);
    EXPECT_EQ(rows[525][799] >> 24, 0xFFu);

    // Expected values with the same single-precision steps, 1800 ms.
    struct Case {
        int32_t mode, t;
    };
    // Mode 1 moves the bars in, the top from -75 to 0 and the bottom from 600 to 525; mode 0 moves
    // them out again. Times before the start and past the end are held to the end positions.
    const Case cases[] = {{1, -5}, {1, 0}, {1, 600}, {1, 1799}, {1, 1800}, {0, 0}, {0, 900}, {0, 2000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        const int32_t c = k.t < 0 ? 0 : (k.t > 1800 ? 1800 : k.t);
        // A quarter of a sine wave: fast at first, slow at the end. At 600 of 1800 ms it is sin(30
        // degrees) = 0.5.
        const float u = std::sin(static_cast<float>(c) / 1800.0f * 3.141592f * 0.5f);
        int32_t top = 0;
        int32_t bottom = 0;
        KestZoomBarPositions(k.mode, k.t, 1800, &top, &bottom);
        if (k.mode != 0) {
            // The cast cuts toward zero: at 600 ms the top is -37.5 and becomes -37, where
            // rounding down would give -38. The bottom is 562.5 and becomes 562.
            EXPECT_EQ(top, k.t >= 1800 ? 0 : k.t < 0 ? -75 : static_cast<int32_t>(-(1.0f - u) * 75.0f));
            EXPECT_EQ(bottom, k.t >= 1800 ? 525 : k.t < 0 ? 600 : static_cast<int32_t>(525.0f * u + 600.0f * (1.0f - u)));
        } else {
            // At 900 ms the factor is 0.7071: the top is -53.03, cut to -53, and the bottom 424.26
            // + 153.77 = 578.03, cut to 578.
            EXPECT_EQ(top, k.t >= 1800 ? -75 : static_cast<int32_t>(-75.0f * u));
            EXPECT_EQ(bottom, k.t >= 1800 ? 600 : static_cast<int32_t>(600.0f * u + 525.0f * (1.0f - u)));
        }
    }
    int32_t top = 0;
    int32_t bottom = 0;
    KestZoomBarPositions(1, 900, 1800, &top, &bottom);
    EXPECT_EQ(top, -21);  // sin(pi/4) = 0.7071: -(0.2929 * 75) truncated
}

}  // namespace
