// kesttool draw stretch <in.png> <out.png> <width> <height> [<opacity>]
//   the picture stretched by Blt type 2 (bilinear) onto an opaque black canvas of that size
// kesttool draw quad <in.png> <out.png> <width> <height> <x0> <y0> <x1> <y1> <x2> <y2> <x3> <y3> [<opacity>]
//   the whole picture mapped by BltQuad onto that quadrilateral (corners top-left, top-right,
//   bottom-left, bottom-right of the picture) of a black canvas
// Both write the canvas as an RGB PNG, to look at the filter and the walk on one's own pictures.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "tools/kesttool/command.h"

namespace {

bool ParseI32(const std::string& text, int32_t& out)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

ref_ptr<IKBg> NewSurface(int32_t width, int32_t height, bool alpha)
{
    ref_ptr<IKBg> bg(new KestBg);
    if (FAILED(bg->Create(width, height, alpha, false))) return ref_ptr<IKBg>();
    return bg;
}

// The picture of a PNG file as a surface with its alpha flag.
int LoadPicture(const std::string& path, ref_ptr<IKBg>& out)
{
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(path, bytes)) return kesttool::Fail("cannot read " + path);
    kp::PictureData picture;
    std::string why;
    if (!kp::DecodePng(bytes.data(), bytes.size(), picture, &why)) return kesttool::Fail(path + ": " + why);
    out = NewSurface(picture.width, picture.height, picture.alpha);
    if (!out) return kesttool::Fail(path + ": the picture is too large");
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            out->GetRowTable()[y][x] = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
    return 0;
}

int WriteCanvas(IKBg* canvas, const std::string& path)
{
    kp::PictureData out;
    out.width = canvas->GetSize()->cx;
    out.height = canvas->GetSize()->cy;
    out.alpha = false;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) out.pixels.push_back(canvas->GetRowTable()[y][x] & 0x00FFFFFFu);
    std::vector<uint8_t> png;
    if (!kp::EncodePng(out, png)) return kesttool::Fail("the PNG cannot be made");
    if (!kesttool::WriteFile(path, png.data(), png.size())) return kesttool::Fail("cannot write " + path);
    return 0;
}

int RunDraw(const kesttool::Args& a)
{
    const bool stretch = !a.empty() && a[0] == "stretch" && (a.size() == 5 || a.size() == 6);
    const bool quad = !a.empty() && a[0] == "quad" && (a.size() == 13 || a.size() == 14);
    if (!stretch && !quad) return kesttool::UsageError("draw");

    uint32_t width = 0, height = 0, opacity = 255;
    if (!kesttool::ParseU32(a[3], width) || !kesttool::ParseU32(a[4], height) ||
        !kp::IsPictureSizeAllowed(width, height))
        return kesttool::Fail("bad canvas size " + a[3] + " x " + a[4]);
    const size_t opacityAt = stretch ? 5 : 13;
    if (a.size() > opacityAt && (!kesttool::ParseU32(a[opacityAt], opacity) || opacity > 255))
        return kesttool::Fail("bad opacity " + a[opacityAt] + " (0 to 255)");

    KestBuildBlendTables();
    ref_ptr<IKBg> picture;
    if (const int status = LoadPicture(a[1], picture)) return status;
    ref_ptr<IKBg> canvas = NewSurface(int32_t(width), int32_t(height), false);
    if (!canvas) return kesttool::Fail("the canvas cannot be made");

    if (stretch) {
        const SIZE size{int32_t(width), int32_t(height)};
        canvas->Blt(picture.get(), 0, 0, int32_t(opacity), nullptr, &size, nullptr, KEST_BLT_BILINEAR);
    } else {
        POINT corners[4];
        for (size_t k = 0; k < 4; ++k)
            if (!ParseI32(a[5 + 2 * k], corners[k].x) || !ParseI32(a[6 + 2 * k], corners[k].y))
                return kesttool::Fail("bad corner " + a[5 + 2 * k] + " " + a[6 + 2 * k]);
        const int32_t w = picture->GetSize()->cx, h = picture->GetSize()->cy;
        const POINT source[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        canvas->BltQuad(picture.get(), source, corners, int32_t(opacity), nullptr, 0, KEST_BLT_NORMAL);
    }
    return WriteCanvas(canvas.get(), a[2]);
}

}  // namespace

KESTTOOL_COMMAND("draw",
                 "draw stretch <in.png> <out.png> <width> <height> [<opacity>] | draw quad <in.png> <out.png> "
                 "<width> <height> <x0> <y0> <x1> <y1> <x2> <y2> <x3> <y3> [<opacity>]",
                 RunDraw);
