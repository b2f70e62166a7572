// The draw target: its picture, its dirty grid and its clear colour.
#include <gtest/gtest.h>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "render/draw_target.h"

namespace {

// Drives a 2D draw target made through its class identifier and checks what callers read back from
// it: picture, size, dirty grid and the pixels a clear leaves behind. A test has to call SetSize
// before it reads pixels, because the target has no picture until then. Pixel() reads the
// picture's bits directly and divides the pitch by 4, since the pitch counts bytes and a pixel
// takes four.
class DrawTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KestCreateInstance<IKDrawTarget>(CLSID_KestDrawTarget2D, target);
        ASSERT_NE(target.get(), nullptr);
    }

    uint32_t Pixel(int32_t x, int32_t y) {
        IKBg* picture = target->GetPicture();
        return picture->GetBits()[y * (picture->GetPitch() / 4) + x];
    }

    // Declared before the target, so it exists when SetUp creates the instance and is destroyed
    // after the target has let go.
    KestInterfaceMng mng;
    ref_ptr<IKDrawTarget> target;
};

}  // namespace

TEST_F(DrawTargetTest, BeforeSetSizeThereIsNoPicture) {
    EXPECT_EQ(target->GetTargetType(), 1);
    EXPECT_EQ(target->GetPicture(), nullptr);
    EXPECT_EQ(target->GetSize()[0], 0);
    EXPECT_EQ(target->GetSize()[1], 0);
    ASSERT_NE(target->GetDirtyRects(), nullptr);
    EXPECT_EQ(target->GetDirtyRects()->GetCount(), 0);
    // Nothing to fill yet: refused instead of touching a missing picture.
    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(target->ClearRect(&r), E_FAIL);
}

TEST_F(DrawTargetTest, SetSizeMakesAnOpaqueDeviceIndependentPictureAndAGrid) {
    const int32_t size[2] = {800, 600};
    EXPECT_EQ(target->SetSize(size), S_OK);
    IKBg* picture = target->GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize()->cx, 800);
    EXPECT_EQ(picture->GetSize()->cy, 600);
    EXPECT_FALSE(picture->GetAlphaChannel());
    EXPECT_NE(picture->GetBitmap(), nullptr);
    EXPECT_EQ(target->GetSize()[0], 800);
    EXPECT_EQ(target->GetSize()[1], 600);

    auto* dirty = static_cast<KestMultiRects*>(target->GetDirtyRects());
    // Cells are 16 x 32 and a partial cell counts as a whole one: 800 / 16 is 50, 600 / 32 is
    // 18.75 and gives 19.
    EXPECT_EQ(dirty->GetColumns(), 50);
    EXPECT_EQ(dirty->GetRows(), 19);
    EXPECT_EQ(dirty->GetCount(), 0);  // sizing marks nothing dirty

    // A later size replaces the picture and lays a fresh grid; the set itself stays.
    const int32_t small[2] = {40, 40};
    target->SetSize(small);
    EXPECT_NE(target->GetPicture(), nullptr);
    EXPECT_EQ(target->GetPicture()->GetSize()->cx, 40);
    EXPECT_EQ(target->GetDirtyRects(), dirty);
    EXPECT_EQ(dirty->GetColumns(), 3);
    EXPECT_EQ(dirty->GetRows(), 2);
}

TEST_F(DrawTargetTest, ClearColours) {
    struct Case {
        const char* name;
        uint32_t clear;     // 0xAABBGGRR
        uint32_t expected;  // pixel colour 0x..RRGGBB inside the rectangle
    };
    // One target serves all rows. The default row must stay first: it skips SetClearColor below,
    // so it sees the colour the target starts with.
    const Case cases[] = {
        {"default opaque black", KestDrawTarget2D::kDefaultClearColor, 0x000000},
        {"red in the low byte gives pure red", 0xFF0000FF, 0xFF0000},
        {"blue in the third byte", 0xFFFF0000, 0x0000FF},
    };
    const int32_t size[2] = {8, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->SetSize(size);
        target->GetPicture()->Fill(0x00123456, nullptr);
        if (c.clear != KestDrawTarget2D::kDefaultClearColor) target->SetClearColor(c.clear);
        const RECT r{2, 2, 5, 5};
        EXPECT_EQ(target->ClearRect(&r), S_OK);
        EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, c.expected);
        EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, c.expected);
        // Right and bottom are exclusive: the rectangle covers 2 to 4 both ways, so (5, 5) and (1,
        // 2) keep the fill.
        EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x123456u);
        EXPECT_EQ(Pixel(1, 2) & 0xFFFFFF, 0x123456u);
    }
}

TEST_F(DrawTargetTest, TransparentClearColourLeavesThePicture) {
    const int32_t size[2] = {8, 8};
    target->SetSize(size);
    target->GetPicture()->Fill(0x00123456, nullptr);
    // Alpha 0 with white colour bits: a clear that ignored the alpha would turn the picture white.
    target->SetClearColor(0x00FFFFFF);
    const RECT r{0, 0, 8, 8};
    EXPECT_EQ(target->ClearRect(&r), S_OK);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(Pixel(x, y), 0x00123456u);
    }
}
