// kesttool blend <mode 0-31> <dst.png> <src.png> <out.png> [--opacity N] [--at X,Y]
//     [--to L,T,R,B [--from L,T,R,B] [--filter nearest|bilinear] [--whole-source]]
//     [--rotate DEG [--scale S] [--filter nearest|bilinear]]
//
// Draws src.png onto dst.png with blend mode 0-31 (the destination-alpha flag from dst.png; a
// source without alpha gets alpha 255, since most modes weigh by the source alpha byte), writes
// out.png and says which kernel drew it:
// - unscaled at (X, Y) through KestBlendRect, e.g.
//   "mode 21, opacity 255, at (0,0), opaque destination: slot layer21Full, role MMX";
// - with --to, the source rect (--from, default the whole source) scaled onto the destination
//   rect through KestStretchBlendRect (a rect given right to left or bottom to top mirrors);
// - with --rotate, the source turned by DEG degrees (clockwise) and scaled by S about its centre
//   onto the destination's centre through the affine row kernels and their row walker.
#include <cstdio>
#include <string>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_table.h"
#include "tools/common/affine_walker.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// Builds the slot part of the report for all three ways of drawing. The kernel table supplies the
// slot's name, role and implementation. A "reference" implementation is left unsaid, "empty" is
// spelled out as nothing drawn, and any other name is appended as it stands.
std::string SlotText(KestKernelSlotId slot)
{
    std::string text =
        std::string("slot ") + KestKernelSlotName(slot) + ", role " + KestKernelRoleName(KestKernelSlotRole(slot));
    const std::string impl = KestKernelSlotImplementation(slot);
    if (impl == "empty") text += ", empty: nothing drawn";
    else if (impl != "reference") text += ", " + impl;
    return text;
}

// Works out the kernel for the unscaled draw from the same mode, opacity and alpha flag the draw
// gets, without drawing. The two cases reported without a slot are tested before the lookup: mode
// 0 at opacity 255 on an opaque destination is a row copy, while opacity 254 or a destination with
// alpha goes on to the slot table.
std::string KernelText(uint32_t mode, uint32_t opacity, bool dstAlpha)
{
    if (mode == 13) return "mode 13 draws nothing";
    if (mode == 0 && opacity == 255 && !dstAlpha) return "row copy";
    const KestKernelSlotId slot = KestBlendRectSlot(mode, opacity, dstAlpha);
    if (slot == KestKernelSlotId::Count) return "no kernel, nothing drawn";
    return SlotText(slot);
}

// The lookup returns a bilinear and a nearest slot, with Count standing for none. The bilinear one
// is named when there is one, otherwise the nearest one.
std::string StretchText(uint32_t mode, uint32_t opacity, bool dstAlpha, uint32_t flags)
{
    const KestStretchSlots s = KestStretchBlendRectSlots(mode, opacity, dstAlpha, flags);
    const KestKernelSlotId slot = s.bilinear != KestKernelSlotId::Count ? s.bilinear : s.nearest;
    if (slot == KestKernelSlotId::Count) return mode == 13 ? "mode 13 draws nothing" : "no kernel, nothing drawn";
    return SlotText(slot);
}

// Reads four elements without checking, so the caller must pass a filled rect; RunBlend fills an
// empty `from` before it gets here.
std::string RectText(const std::vector<int32_t>& r)
{
    return "(" + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," +
           std::to_string(r[3]) + ")";
}

// %g keeps six significant digits and drops trailing zeros, so 90.0 prints as "90" and 0.5 as
// "0.5"; its longest result fits the buffer easily.
std::string NumberText(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// An empty `to` means no scaling was asked for, and an empty `from` means the whole source. The
// "given" flags are kept apart from the values because a default cannot show whether its option
// was typed.
struct Options {
    uint32_t mode = 0, opacity = 255;
    std::vector<int32_t> at{0, 0}, to, from;
    bool bilinear = false, filterGiven = false, wholeSource = false, rotate = false;
    double degrees = 0, scale = 1;
    bool scaleGiven = false;
};

// Reads the options after the four operands; false after reporting the error.
bool ParseOptions(const kesttool::Args& a, Options& o, int& status)
{
    for (size_t i = 4; i < a.size(); ++i) {
        if (a[i] == "--whole-source") {
            o.wholeSource = true;
            continue;
        }
        // Every option from here on needs a value, so a last word without one is a usage error.
        // After the increment, a[i - 1] is the option and a[i] its value. The comma expression
        // stores the exit status and then returns false.
        if (i + 1 >= a.size()) return status = kesttool::UsageError("blend"), false;
        const std::string& v = a[++i];
        if (a[i - 1] == "--opacity") {
            if (!kesttool::ParseU32(v, o.opacity) || o.opacity > 255)
                return status = kesttool::Misuse("the opacity must be 0 to 255"), false;
        } else if (a[i - 1] == "--at") {
            if (!kesttool::ParseI32List(v, 2, o.at)) return status = kesttool::Misuse("--at takes X,Y"), false;
        } else if (a[i - 1] == "--to" || a[i - 1] == "--from") {
            if (!kesttool::ParseI32List(v, 4, a[i - 1] == "--to" ? o.to : o.from))
                return status = kesttool::Misuse(a[i - 1] + " takes L,T,R,B"), false;
        } else if (a[i - 1] == "--filter") {
            if (v != "nearest" && v != "bilinear")
                return status = kesttool::Misuse("--filter takes nearest or bilinear"), false;
            // Set for "nearest" too, although that is the default, so that a filter without --to
            // or --rotate is still refused below.
            o.bilinear = v == "bilinear", o.filterGiven = true;
        } else if (a[i - 1] == "--rotate") {
            if (!kesttool::ParseDouble(v, o.degrees)) return status = kesttool::Misuse("--rotate takes degrees"), false;
            o.rotate = true;
        } else if (a[i - 1] == "--scale") {
            // Written as !(scale > 0) rather than scale <= 0 so that a NaN is refused as well.
            if (!kesttool::ParseDouble(v, o.scale) || !(o.scale > 0))
                return status = kesttool::Misuse("--scale takes a number above 0"), false;
            o.scaleGiven = true;
        } else {
            return status = kesttool::UsageError("blend"), false;
        }
    }
    // The combinations are checked only after the loop, so the options may come in any order, such
    // as --from ahead of --to.
    const bool scaled = !o.to.empty();
    if (scaled && o.rotate) return status = kesttool::Misuse("--to and --rotate exclude each other"), false;
    if (!scaled && (!o.from.empty() || o.wholeSource))
        return status = kesttool::Misuse("--from and --whole-source need --to"), false;
    if (!o.rotate && o.scaleGiven) return status = kesttool::Misuse("--scale needs --rotate"), false;
    if (!scaled && !o.rotate && o.filterGiven) return status = kesttool::Misuse("--filter needs --to or --rotate"), false;
    return true;
}

int RunBlend(const kesttool::Args& a)
{
    if (a.size() < 4) return kesttool::UsageError("blend");
    Options o;
    if (!kesttool::ParseU32(a[0], o.mode) || o.mode > 31) return kesttool::Misuse("the mode must be 0 to 31");
    int status = 0;
    if (!ParseOptions(a, o, status)) return status;
    kp::PictureData dst, src;
    std::string error;
    if (!kesttool::ReadPng(a[1], dst, error) || !kesttool::ReadPng(a[2], src, error)) return kesttool::Fail(error);
    // The OR changes the top byte alone: 0x00123456 becomes 0xFF123456.
    if (!src.alpha)
        for (uint32_t& p : src.pixels) p |= 0xFF000000u;
    KestInitPixelKernels();
    // The surfaces point into the pictures' own pixel vectors, with a pitch of four bytes per
    // pixel. Drawing therefore changes `dst` itself, which is what WritePng saves, and the vectors
    // must not be resized while the surfaces are in use.
    const KestBlendSurface d{dst.pixels.data(), dst.width * 4, dst.width, dst.height};
    const KestBlendSurface s{src.pixels.data(), src.width * 4, src.width, src.height};
    const char* kind = dst.alpha ? "destination with alpha" : "opaque destination";
    std::string line = "mode " + std::to_string(o.mode) + ", opacity " + std::to_string(o.opacity) + ", ";
    const char* filter = o.bilinear ? "bilinear" : "nearest";
    if (!o.to.empty()) {
        // Filled in before the draw, so that the draw, the size comparison and the report all use
        // the same rect.
        if (o.from.empty()) o.from = {0, 0, src.width, src.height};
        const uint32_t flags = (o.bilinear ? 1u : 0u) | (o.wholeSource ? KEST_STRETCH_WHOLE_SOURCE : 0u);
        KestStretchBlendRect(d, 0, 0, dst.width, dst.height, o.to[0], o.to[1], o.to[2], o.to[3], s, o.from[0],
                             o.from[1], o.from[2], o.from[3], o.mode, o.opacity, dst.alpha, flags);
        // Equal sizes in the same direction are drawn unscaled.
        const bool unscaled = o.to[2] - o.to[0] == o.from[2] - o.from[0] && o.to[3] - o.to[1] == o.from[3] - o.from[1];
        line += "to " + RectText(o.to) + " from " + RectText(o.from) + ", " + filter +
                (o.wholeSource ? ", whole source" : "") + ", " + kind + ": " +
                (unscaled ? "unscaled, " + KernelText(o.mode, o.opacity, dst.alpha)
                          : StretchText(o.mode, o.opacity, dst.alpha, flags));
    } else if (o.rotate) {
        // Dividing by 2.0 keeps the half pixel of an odd size: a source 5 pixels wide turns about
        // x = 2.5.
        const KestAffineMap m = KestAffineRotation(o.degrees, o.scale, src.width / 2.0, src.height / 2.0,
                                                   dst.width / 2.0, dst.height / 2.0);
        // Looked up only for the report; it must get the same mode, opacity, alpha flag and filter
        // as the draw below, or the line would name another kernel.
        const KestKernelSlotId slot = KestAffineSlot(o.mode, o.opacity, dst.alpha, o.bilinear);
        KestAffineBlend(d, KestRect64{0, 0, dst.width, dst.height}, s, m, o.mode, o.opacity, dst.alpha, o.bilinear);
        line += "rotate " + NumberText(o.degrees) + ", scale " + NumberText(o.scale) + ", " + filter + ", " + kind +
                ": " +
                (slot == KestKernelSlotId::Count ? (o.mode == 13 ? "mode 13 draws nothing" : "no kernel, nothing drawn")
                                                 : SlotText(slot));
    } else {
        KestBlendRect(d, o.at[0], o.at[1], s, 0, 0, src.width, src.height, o.mode, o.opacity, dst.alpha);
        line += "at (" + std::to_string(o.at[0]) + "," + std::to_string(o.at[1]) + "), " + kind + ": " +
                KernelText(o.mode, o.opacity, dst.alpha);
    }
    // The picture is written even when the mode draws nothing, and the report is printed only once
    // the write has succeeded.
    if (!kesttool::WritePng(a[3], dst, error)) return kesttool::Fail(error);
    std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("blend",
                 "blend <mode 0-31> <dst.png> <src.png> <out.png> [--opacity N] [--at X,Y] | [--to L,T,R,B "
                 "[--from L,T,R,B] [--filter nearest|bilinear] [--whole-source]] | [--rotate DEG [--scale S] "
                 "[--filter nearest|bilinear]]",
                 "Draws one picture onto another with one of the engine's 32 blend modes and says which kernel drew it.",
                 "blend 1 back.png stand.png out.png --opacity 128 --at 40,20",
                 RunBlend);
