// The picture sprite: picture, cell and layer selection, the description it reads, change
// reporting, and the blit it chooses for each kind of transform.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/guids.h"
#include "sprite/sprite_bg.h"
#include "tests/sprite/picture_fixture.h"

namespace {

using picture_test::At;
using picture_test::Coded;
using picture_test::Described;
using picture_test::Description;
using picture_test::SpyBg;
using picture_test::Text;

// Checks which part of a picture the sprite selects, when an update reports a change, and which
// blit a transform leads to. A test gives the sprite a picture, often with a description of cells
// or layers, and reads the selection back as text through Source. For drawing, DrawOnce composes
// the world state first and then draws from it, so setters called before it show in the recorded
// calls. The recorder notes blits as text, which lets opacity, type, clip and corners be compared
// in one string. The stretching test draws into a real picture instead and compares pixels.
class SpriteBgTest : public picture_test::PictureTest {
protected:
    std::string Source(KestSpriteBg* s) {
        // The -1 values make an output that was never written show up in the text instead of
        // passing for an empty rectangle or a zero size.
        RECT r{-1, -1, -1, -1};
        EXPECT_EQ(s->GetSourceRect(&r), S_OK);
        int32_t w = -1, h = -1;
        s->GetSizeTo(&w, &h);
        return Text(r) + " " + std::to_string(w) + "x" + std::to_string(h);
    }
    // One world-state update without a parent, then one draw of the whole screen into spy.
    std::vector<std::string> DrawOnce(KestSpriteBg* s) {
        // A new recorder for each draw keeps calls of an earlier draw out of the result, so an
        // empty list means that this draw made no blit.
        spy = ref_ptr<SpyBg>(new SpyBg());
        s->UpdateWorldState(nullptr, nullptr);
        const RECT screen{0, 0, 800, 600};
        s->Draw(spy.get(), s->GetWorldState(), &screen);
        return spy->calls;
    }
    ref_ptr<SpyBg> spy;
};

// Cell n starts at x = 64n in the 256 wide strip. Index 2 gives 128 to 192, index 9 falls back to
// the last cell, 3, at 192, and -1 to cell 0.
TEST_F(SpriteBgTest, CellsOfAStripClampToTheLastAndTheFirst) {
    Description d;
    d.Cells(4, 64, 32);
    ref_ptr<IKBg> bg = Described(256, 32, d);
    ref_ptr<KestSpriteBg> s = KestCreateSpriteBg();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetFlags(), 3u);
    EXPECT_EQ(s->SetBgCell(bg.get()), S_OK);
    EXPECT_EQ(Source(s.get()), "0,0,64,32 64x32");
    struct Case {
        int32_t n;
        const char* source;
    } cases[] = {{2, "128,0,192,32 64x32"}, {9, "192,0,256,32 64x32"}, {-1, "0,0,64,32 64x32"}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->SelectCell(c.n), S_OK);
        EXPECT_EQ(Source(s.get()), c.source) << c.n;
    }
    // Both 9 and -1 were out of range, yet they share one log line.
    EXPECT_EQ(LogLines().size(), 1u);  // once per picture
    EXPECT_EQ(bg->GetInfo()->GetData("PgxInfo/x"), nullptr);
}

// The cases run in order on one sprite, and the expected log count is cumulative, so moving a case
// means recounting those after it. Asking for a layer that is not described selects an empty
// rectangle silently; a described rectangle that does not fit the picture also selects an empty
// one, but adds a log line.
TEST_F(SpriteBgTest, WholePictureWithoutCellsAndNothingForAMissingLayer) {
    Description one;
    one.Cells(1, 8, 8);
    Description layers;
    // Layer 0 fits and measures 12 - 2 = 10 by 10 - 4 = 6. Layer 1 ends at x = 41, one pixel
    // beyond the 40 wide picture, which is enough to reject it.
    layers.Longs("LayerInfo/%parts/0/rect", {2, 4, 12, 10}).Longs("LayerInfo/%parts/1/rect", {0, 0, 41, 4});
    ref_ptr<IKBg> plain = Coded(40, 20);
    ref_ptr<IKBg> single = Described(40, 20, one);
    ref_ptr<IKBg> layered = Described(40, 20, layers);
    Description wide;
    wide.Cells(2, 80, 10);  // cells wider than the picture
    ref_ptr<IKBg> bad = Described(40, 20, wide);
    ref_ptr<KestSpriteBg> s(new KestSpriteBg());
    struct Case {
        IKBg* picture;
        const char* layer;  // null: SetBgCell
        int32_t index;
        const char* source;
        size_t logLines;  // lines in the log so far
    } cases[] = {
        {plain.get(), nullptr, 0, "0,0,40,20 40x20", 0},  {single.get(), nullptr, 0, "0,0,40,20 40x20", 0},
        {layered.get(), "%parts", 0, "2,4,12,10 10x6", 0}, {layered.get(), "nope", 0, "0,0,0,0 0x0", 0},
        {plain.get(), "%parts", 0, "0,0,0,0 0x0", 0},      {layered.get(), "%parts", 1, "0,0,0,0 0x0", 1},
        {bad.get(), nullptr, 0, "0,0,0,0 0x0", 2},
    };
    for (const Case& c : cases) {
        const HRESULT hr = c.layer ? s->SetBgLayer(c.picture, c.layer, c.index) : s->SetBgCell(c.picture);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(Source(s.get()), c.source) << (c.layer ? c.layer : "cell");
        EXPECT_EQ(LogLines().size(), c.logLines);
        // A prefix test for the empty rectangle; such a selection must be accepted with S_OK and
        // still draw nothing.
        if (std::string(c.source).rfind("0,0,0,0", 0) == 0) {
            EXPECT_TRUE(DrawOnce(s.get()).empty());
        }
    }
}

TEST_F(SpriteBgTest, PictureChangesAndTheHeldDescription) {
    Description cells;
    cells.Cells(4, 10, 10);
    ref_ptr<IKBg> bg = Described(40, 10, cells);
    ref_ptr<KestSpriteBg> s(new KestSpriteBg());
    RECT r;
    // Without a picture, reading it and selecting a cell, layer or rectangle all fail.
    EXPECT_EQ(s->GetBg(nullptr, &r), E_FAIL);
    EXPECT_EQ(s->SelectCell(1), E_FAIL);
    EXPECT_EQ(s->SelectLayer("a", 0), E_FAIL);
    EXPECT_EQ(s->SetSourceRect(nullptr), E_FAIL);

    s->SetBgCell(bg.get());
    s->SelectCell(1);
    // The picture gets another description: the sprite keeps the one it fetched...
    Description other;
    other.Cells(2, 20, 10);
    // Cell 1 is 10 to 20 under the first description and 20 to 40 under this one, so the rectangle
    // tells which description the sprite used.
    picture_test::Describe(bg.get(), other);
    s->SetBgCell(bg.get());
    s->SelectCell(1);
    EXPECT_EQ(Source(s.get()), "10,0,20,10 10x10");
    // ...until the picture changes.
    ref_ptr<IKBg> second = Coded(40, 10);
    // Setting a different picture in between is what makes the sprite fetch the description again
    // when the first one returns.
    s->SetBgCell(second.get());
    s->SetBgCell(bg.get());
    s->SelectCell(1);
    EXPECT_EQ(Source(s.get()), "20,0,40,10 20x10");

    IKBg* held = nullptr;
    ASSERT_EQ(s->GetBg(&held, &r), S_OK);
    EXPECT_EQ(held, bg.get());
    // GetBg hands out a reference of its own, which the caller has to release.
    held->Release();
    // Null releases the picture and the image; rectangle and size stay.
    ref_ptr<IKImage> image;
    EXPECT_EQ(s->SetBgRect(nullptr, nullptr), S_OK);
    EXPECT_EQ(s->GetBg(nullptr, &r), E_FAIL);
    EXPECT_EQ(s->GetImage(), nullptr);
    int32_t w = 0, h = 0;
    s->GetSizeTo(&w, &h);
    // Width and height packed into one number: 20 * 100 + 10 = 2010, the size of the last selected
    // cell.
    EXPECT_EQ(w * 100 + h, 2010);
}

// An image object that moves the sprite's cell on every update.
class Stepper : public KestUnknown<IKImage> {
public:
    int32_t calls = 0;
    HRESULT Update(KestSpriteBg* sprite) override {
        // Counts before selecting, so the first update picks cell 1 and the second cell 2.
        sprite->SelectCell(++calls);
        return S_OK;
    }
};

// UpdateWorldState returns whether anything changed since the previous update. The second call
// after a change expects false, which shows that the first one consumed it and that the next step
// starts from a settled state.
TEST_F(SpriteBgTest, UpdatesReportPictureRectangleAndBlendChanges) {
    Description cells;
    cells.Cells(4, 10, 10);
    ref_ptr<IKBg> bg = Described(40, 10, cells);
    ref_ptr<KestSpriteBg> s(new KestSpriteBg());
    s->SetBgCell(bg.get());
    EXPECT_TRUE(s->UpdateWorldState(nullptr, nullptr));
    EXPECT_FALSE(s->UpdateWorldState(nullptr, nullptr));
    s->SetBlendType(1);  // alone
    EXPECT_TRUE(s->UpdateWorldState(nullptr, nullptr));
    EXPECT_FALSE(s->UpdateWorldState(nullptr, nullptr));
    s->SetRedrawKey(1);  // a new redraw key alone; the same one again is no change
    EXPECT_TRUE(s->UpdateWorldState(nullptr, nullptr));
    s->SetRedrawKey(1);
    EXPECT_FALSE(s->UpdateWorldState(nullptr, nullptr));
    s->SelectCell(0);  // the same rectangle
    EXPECT_FALSE(s->UpdateWorldState(nullptr, nullptr));
    const RECT next{10, 0, 20, 10};
    // Size and position stay equal here, so only a comparison of the source rectangle itself can
    // notice the change.
    s->SetSourceRect(&next);  // another rectangle of the same size
    EXPECT_TRUE(s->UpdateWorldState(nullptr, nullptr));
    ref_ptr<IKBg> copy = Coded(10, 10);
    s->SetBgRect(copy.get(), nullptr);  // another picture of the same size
    EXPECT_TRUE(s->UpdateWorldState(nullptr, nullptr));
    EXPECT_FALSE(s->UpdateWorldState(nullptr, nullptr));

    ref_ptr<Stepper> stepper(new Stepper());
    s->SetBgCell(bg.get());
    s->SetImage(stepper.get());
    EXPECT_EQ(s->GetImage(), stepper.get());
    // This update composes cell 0, and the image then selects cell 1. DrawOnce composes once more
    // and so draws 10 to 20, although the image moves the cell on again during that update. Type 1
    // is still the blend type set earlier in the test.
    s->UpdateWorldState(nullptr, nullptr);
    EXPECT_EQ(stepper->calls, 1);
    // The change the image made shows in the next update.
    EXPECT_EQ(DrawOnce(s.get()), std::vector<std::string>{"blt 0,0 src 10,0,20,10 size 10x10 clip 0,0,800,600 op 255 type 1"});
    s->SetHitFlag(true);
    EXPECT_TRUE(s->GetHitFlag());
}

TEST_F(SpriteBgTest, ALaterSizeStretchesTheRectangle) {
    ref_ptr<IKBg> bg = Coded(4, 2);
    ref_ptr<KestSpriteBg> s(new KestSpriteBg());
    const RECT two{1, 0, 3, 2};
    s->SetBgRect(bg.get(), &two);
    // Must follow SetBgRect, which sets the size to that of the rectangle, here 2 x 2. With 4 x 4
    // each source pixel covers a 2 x 2 block.
    s->SetSize(4, 4);
    s->SetPosition(1, 2, 0);
    ref_ptr<IKBg> target = Coded(8, 8);
    // Clears the target so that pixels outside the sprite have the known value 0.
    target->Fill(0, nullptr);
    s->UpdateWorldState(nullptr, nullptr);
    const RECT screen{0, 0, 8, 8};
    s->Draw(target.get(), s->GetWorldState(), &screen);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 2 && y < 6;
            // The source picture codes its own coordinates, x in the low byte and y in the next.
            // Target (4, 5) comes from x = 1 + 3 / 2 = 2 and y = 3 / 2 = 1, giving 0xFF000102.
            const uint32_t want = inside ? 0xFF000000u | uint32_t(((y - 2) / 2) << 8) | uint32_t(1 + (x - 1) / 2) : 0u;
            ASSERT_EQ(At(target.get(), x, y), want) << x << "," << y;
        }
    }
}

// Sprite-matrix parameters: scales, turns (z, x, y) with a depth mode, a skew in x.
KestSpriteMatrix::Params Matrix(float sx, float sy, float z, float x, float y, int32_t depth, float skew) {
    KestSpriteMatrix::Params p;
    p.scale[0] = sx;
    p.scale[1] = sy;
    // The turn about z comes first in the arguments but is stored last, at index 2.
    p.angle[2] = z;
    p.angle[0] = x;
    p.angle[1] = y;
    p.depthMode = depth;
    p.skew[0] = skew;
    return p;
}

TEST_F(SpriteBgTest, TheTransformChoosesTheBlit) {
    enum Kind { kNoMatrix, kSpriteMatrix, kNotFinite };
    struct Case {
        const char* name;
        Kind kind;
        KestSpriteMatrix::Params params;
        const char* path;  // "blt", "affine", "quad" or "none"
    } cases[] = {
        {"plain", kNoMatrix, {}, "blt"},
        {"scaled", kSpriteMatrix, Matrix(2, 3, 0, 0, 0, 0, 0), "blt"},
        {"mirrored", kSpriteMatrix, Matrix(-1, 1, 0, 0, 0, 0, 0), "affine"},
        {"turned", kSpriteMatrix, Matrix(1, 1, 0.5f, 0, 0, 0, 0), "affine"},
        {"skewed", kSpriteMatrix, Matrix(1, 1, 0, 0, 0, 0, 0.4f), "affine"},
        {"perspective about x", kSpriteMatrix, Matrix(1, 1, 0, 1.0f, 0, 1, 0), "quad"},
        {"perspective about the vertical axis", kSpriteMatrix, Matrix(1, 1, 0, 0, 1.0f, 2, 0), "quad"},
        {"corners not finite", kNotFinite, {}, "none"},
    };
    ref_ptr<IKBg> bg = Coded(100, 50);
    for (const Case& c : cases) {
        // A new sprite per case, so that no matrix is left over from the case before.
        ref_ptr<KestSpriteBg> s(new KestSpriteBg());
        s->SetBgCell(bg.get());
        s->SetPosition(400, 300, 0);
        s->SetAlpha(200);
        s->SetBlendType(1);
        if (c.kind == kSpriteMatrix) {
            KestSpriteMatrix m;
            m.params = c.params;
            m.ApplyTo(s.get());
        } else if (c.kind == kNotFinite) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            // One NaN in the translation row is enough to make the corners not finite, and then no
            // blit may be made.
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nan, 0, 0, 1};
            s->SetMatrix(m);
        }
        const std::vector<std::string> calls = DrawOnce(s.get());
        // The recorded text begins with the name of the blit, so the part before the first blank
        // is the path taken.
        const std::string path = calls.empty() ? "none" : calls[0].substr(0, calls[0].find(' '));
        EXPECT_EQ(path, c.path) << c.name;
        if (calls.empty()) continue;
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0].find("op 200"), std::string::npos) << calls[0];
        EXPECT_NE(calls[0].find("type 1"), std::string::npos) << calls[0];
        // The corners are those composed by DrawOnce, in the order top left, top right, bottom
        // left, bottom right.
        const float(*k)[3] = s->GetWorldState()->corners;
        POINT p[4];
        for (int i = 0; i < 4; ++i) p[i] = POINT{int32_t(k[i][0]), int32_t(k[i][1])};
        if (path == "affine") {
            // The fourth point is built from the three truncated ones, not truncated from its own
            // corner. The two can differ: x values 0, 10.6 and 5.6 give 10 + 5 - 0 = 15, while the
            // true corner 16.2 truncates to 16.
            const POINT last{p[1].x + p[2].x - p[0].x, p[1].y + p[2].y - p[0].y};
            const POINT want[4] = {p[0], p[1], p[2], last};
            EXPECT_EQ(calls[0], "affine src 0,0,100,50 dst " + picture_test::Text(want, 4) + " op 200 type 1");
        } else if (path == "quad") {
            // Top and bottom are equally long about the vertical axis: only the y test tells.
            if (std::string(c.name).find("vertical") != std::string::npos) {
                // Confirms that the case really has this shape; with edges of different length it
                // would no longer exercise the y test.
                EXPECT_LT(std::fabs((k[3][0] - k[2][0]) - (k[1][0] - k[0][0])), 1.0f);
            }
            EXPECT_EQ(calls[0], "quad src 0,0 100,0 0,50 100,50 dst " + picture_test::Text(p, 4) + " op 200 step 0 type 1");
        }
    }
    // The plain path: the position less the centre, the world size, the clip.
    ref_ptr<KestSpriteBg> s(new KestSpriteBg());
    s->SetBgCell(bg.get());
    s->SetPosition(400, 300, 0);
    s->SetCenter(50, 25);
    const RECT clip{0, 0, 420, 600};
    s->SetClipRect(&clip);
    // 400 - 50 = 350 and 300 - 25 = 275. The clip is the 800 x 600 dirty rectangle cut down to the
    // sprite's own right edge of 420; opacity 255 and type 0 are the values of a new sprite.
    EXPECT_EQ(DrawOnce(s.get()), std::vector<std::string>{"blt 350,275 src 0,0,100,50 size 100x50 clip 0,0,420,600 op 255 type 0"});
    const RECT away{900, 0, 1000, 10};  // no part of the dirty rectangle
    s->SetClipRect(&away);
    EXPECT_TRUE(DrawOnce(s.get()).empty());
}

}  // namespace
