// kesttool blend <mode 0-31> <dst.png> <src.png> <out.png> [--opacity N] [--at X,Y]
//
// Draws src.png onto dst.png at (X, Y) with blend mode 0-31 through KestBlendRect (the
// destination-alpha flag from dst.png; a source without alpha gets alpha 255, since the layer
// modes weigh by the source alpha byte), writes out.png and says which kernel drew it, e.g.
// "mode 21, opacity 255, at (0,0), opaque destination: slot layer21Full, role MMX".
#include <cstdio>
#include <string>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_table.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

std::string KernelText(uint32_t mode, uint32_t opacity, bool dstAlpha)
{
    if (mode == 0 && opacity == 255 && !dstAlpha) return "row copy";
    const KestKernelSlotId slot = KestBlendRectSlot(mode, opacity, dstAlpha);
    if (slot == KestKernelSlotId::Count) return "no kernel, nothing drawn";
    std::string text = std::string("slot ") + KestKernelSlotName(slot) + ", role " +
                       KestKernelRoleName(KestKernelSlotRole(slot));
    const std::string impl = KestKernelSlotImplementation(slot);
    if (impl == "empty") text += ", empty: nothing drawn";
    else if (impl != "reference") text += ", " + impl;
    return text;
}

int RunBlend(const kesttool::Args& a)
{
    if (a.size() < 4) return kesttool::UsageError("blend");
    uint32_t mode = 0, opacity = 255;
    std::vector<int32_t> at{0, 0};
    if (!kesttool::ParseU32(a[0], mode) || mode > 31) return kesttool::Fail("the mode must be 0 to 31");
    for (size_t i = 4; i < a.size(); i += 2) {
        if (i + 1 >= a.size()) return kesttool::UsageError("blend");
        if (a[i] == "--opacity") {
            if (!kesttool::ParseU32(a[i + 1], opacity) || opacity > 255)
                return kesttool::Fail("the opacity must be 0 to 255");
        } else if (a[i] == "--at") {
            if (!kesttool::ParseI32List(a[i + 1], 2, at)) return kesttool::Fail("--at takes X,Y");
        } else {
            return kesttool::UsageError("blend");
        }
    }
    kp::PictureData dst, src;
    std::string error;
    if (!kesttool::ReadPng(a[1], dst, error) || !kesttool::ReadPng(a[2], src, error)) return kesttool::Fail(error);
    if (!src.alpha)
        for (uint32_t& p : src.pixels) p |= 0xFF000000u;
    KestInitPixelKernels();
    const KestBlendSurface d{dst.pixels.data(), dst.width * 4, dst.width, dst.height};
    const KestBlendSurface s{src.pixels.data(), src.width * 4, src.width, src.height};
    KestBlendRect(d, at[0], at[1], s, 0, 0, src.width, src.height, mode, opacity, dst.alpha);
    if (!kesttool::WritePng(a[3], dst, error)) return kesttool::Fail(error);
    std::printf("mode %u, opacity %u, at (%d,%d), %s: %s\n", mode, opacity, at[0], at[1],
                dst.alpha ? "destination with alpha" : "opaque destination",
                KernelText(mode, opacity, dst.alpha).c_str());
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("blend", "blend <mode 0-31> <dst.png> <src.png> <out.png> [--opacity N] [--at X,Y]", RunBlend);
