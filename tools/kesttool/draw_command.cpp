// kesttool draw stretch <in.png> <out.png> <width> <height> [<opacity>]
//   the picture stretched by Blt type 2 (bilinear) onto an opaque black canvas of that size
// kesttool draw quad <in.png> <out.png> <width> <height> <x0> <y0> <x1> <y1> <x2> <y2> <x3> <y3> [<opacity>]
//   the whole picture mapped by BltQuad onto that quadrilateral (corners top-left, top-right,
//   bottom-left, bottom-right of the picture) of a black canvas
// Both write the canvas as an RGB PNG, to look at the filter and the walk on one's own pictures.
#include <cstdint>
#include <string>

#include "platform/picture_codec.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"
#include "tools/kesttool/pixel_args.h"

namespace {

ref_ptr<IKBg> NewSurface(int32_t width, int32_t height, bool alpha)
{
    ref_ptr<IKBg> bg(new KestBg);
    if (FAILED(bg->Create(width, height, alpha, false))) return ref_ptr<IKBg>();
    return bg;
}

int RunDraw(const kesttool::Args& a)
{
    const bool stretch = !a.empty() && a[0] == "stretch" && (a.size() == 5 || a.size() == 6);
    const bool quad = !a.empty() && a[0] == "quad" && (a.size() == 13 || a.size() == 14);
    if (!stretch && !quad) return kesttool::UsageError("draw");

    uint32_t width = 0, height = 0, opacity = 255;
    if (!kesttool::ParseU32(a[3], width) || !kesttool::ParseU32(a[4], height) ||
        !kp::IsPictureSizeAllowed(width, height))
        return kesttool::Misuse("bad canvas size " + a[3] + " x " + a[4]);
    const size_t opacityAt = stretch ? 5 : 13;
    if (a.size() > opacityAt && (!kesttool::ParseU32(a[opacityAt], opacity) || opacity > 255))
        return kesttool::Misuse("bad opacity " + a[opacityAt] + " (0 to 255)");

    KestBuildBlendTables();
    ref_ptr<IKBg> picture;
    std::string error;
    if (!kesttool::LoadPictureFile(a[1], picture, error)) return kesttool::Fail(error);
    ref_ptr<IKBg> canvas = NewSurface(int32_t(width), int32_t(height), false);
    if (!canvas) return kesttool::Fail("the canvas cannot be made");

    if (stretch) {
        const SIZE size{int32_t(width), int32_t(height)};
        canvas->Blt(picture.get(), 0, 0, int32_t(opacity), nullptr, &size, nullptr, KEST_BLT_BILINEAR);
    } else {
        POINT corners[4];
        for (size_t k = 0; k < 4; ++k)
            if (!kesttool::ParseI32(a[5 + 2 * k], corners[k].x) || !kesttool::ParseI32(a[6 + 2 * k], corners[k].y))
                return kesttool::Misuse("bad corner " + a[5 + 2 * k] + " " + a[6 + 2 * k]);
        const int32_t w = picture->GetSize()->cx, h = picture->GetSize()->cy;
        const POINT source[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        canvas->BltQuad(picture.get(), source, corners, int32_t(opacity), nullptr, 0, KEST_BLT_NORMAL);
    }
    if (!kesttool::WritePictureFile(canvas.get(), a[2], error)) return kesttool::Fail(error);
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("draw",
                 "draw stretch <in.png> <out.png> <width> <height> [<opacity>] | draw quad <in.png> <out.png> "
                 "<width> <height> <x0> <y0> <x1> <y1> <x2> <y2> <x3> <y3> [<opacity>]",
                 "Stretches a picture bilinearly, or maps it onto a quadrilateral, on a black canvas.\n"
                 "stretch: Stretches a picture bilinearly onto a black canvas of the given size.\n"
                 "quad: Maps a picture onto a quadrilateral of a black canvas.",
                 "draw stretch in.png out.png 400 300\n"
                 "draw quad in.png out.png 400 300 0 0 300 20 20 280 380 300",
                 RunDraw);
