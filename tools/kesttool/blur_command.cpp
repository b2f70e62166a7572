// kesttool blur <in.png> <out.png> <left> <top> <right> <bottom> [--rect L,T,R,B]
//
// Blurs the picture with KestBg::Blur (the alpha pass when the PNG has alpha): each pixel of the
// rect (the whole picture by default) becomes the average of the box from <left> pixels before
// it to <right> after and <top> rows above to <bottom> below (each 0 to 2047). Prints the box and the pass, e.g.
// "box (-5,-5,5,5), area 121, 16-bit alpha pass".
#include <cstdio>
#include <string>

#include "pixel/box_blur.h"
#include "render/bg.h"
#include "render/bg_layer.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// The most pixels a reach takes: the largest box, 4095 x 4095 pixels, stays below the 2^24 pixels
// the blur's 32-bit sums hold, so that every box the words can give is blurred. A negative reach
// is no count of pixels (the blur would order the box, or refuse one without the pixel).
constexpr int32_t kMostReach = 2047;

const char* PassText(KestBlurPass pass, bool tooLarge)
{
    switch (pass) {
    case KestBlurPass::Opaque16: return "16-bit opaque pass";
    case KestBlurPass::Alpha16: return "16-bit alpha pass";
    case KestBlurPass::Opaque32: return "32-bit opaque pass";
    case KestBlurPass::Alpha32: return "32-bit alpha pass";
    default: return tooLarge ? "too large, nothing blurred" : "refused, nothing blurred";
    }
}

int RunBlur(const kesttool::Args& a)
{
    if (a.size() != 6 && a.size() != 8) return kesttool::UsageError("blur");
    int32_t reach[4];
    for (int i = 0; i < 4; ++i) {
        if (!kesttool::ParseI32(a[size_t(2 + i)], reach[i])) return kesttool::Misuse("the reaches must be numbers");
        if (reach[i] < 0 || reach[i] > kMostReach)
            return kesttool::Misuse("the reaches take 0 to " + std::to_string(kMostReach) + " pixels: " + a[size_t(2 + i)]);
    }
    std::vector<int32_t> rect;
    if (a.size() == 8 && (a[6] != "--rect" || !kesttool::ParseI32List(a[7], 4, rect)))
        return kesttool::Misuse("--rect takes L,T,R,B");
    kp::PictureData picture;
    std::string error;
    if (!kesttool::ReadPng(a[0], picture, error)) return kesttool::Fail(error);

    ref_ptr<IKBg> bg(new KestBg);
    if (FAILED(bg->Create(picture.width, picture.height, picture.alpha, false)))
        return kesttool::Fail("the picture is too large");
    std::copy(picture.pixels.begin(), picture.pixels.end(), bg->GetBits());
    const RECT region = rect.empty() ? *bg->GetRect() : RECT{rect[0], rect[1], rect[2], rect[3]};

    // What the blur will do, for the report.
    auto negate = [](int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; };
    KestBlurBox box{negate(reach[0]), negate(reach[1]), reach[2], reach[3]};
    KestRect64 clipped{region.left, region.top, region.right, region.bottom};
    bool tooLarge = false;
    const KestBlurPass pass = KestBoxBlurChoosePass(KestBlendSurfaceOf(bg.get()), clipped, box, picture.alpha, &tooLarge);
    const int64_t area = (int64_t(box.right) - box.left + 1) * (int64_t(box.bottom) - box.top + 1);

    if (bg->Blur(reach[0], reach[1], reach[2], reach[3], rect.empty() ? nullptr : &region) != S_OK)
        return kesttool::Fail("out of memory");
    std::copy(bg->GetBits(), bg->GetBits() + picture.pixels.size(), picture.pixels.begin());
    if (!kesttool::WritePng(a[1], picture, error)) return kesttool::Fail(error);
    std::printf("box (%d,%d,%d,%d), area %lld, %s\n", box.left, box.top, box.right, box.bottom,
                static_cast<long long>(area), PassText(pass, tooLarge));
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("blur", "blur <in.png> <out.png> <left> <top> <right> <bottom> (0 to 2047) [--rect L,T,R,B]",
                 "Blurs a picture with the surface's box blur and says the box and the pass.",
                 "blur in.png out.png 5 5 5 5",
                 RunBlur);
