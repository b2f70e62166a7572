// kesttool png pixel <file.png> <x> <y>
//
// Prints the colour of one pixel of a PNG (a frame written by a `capture` line or by
// `scenario play`) as six hex digits "rrggbb", the form a `wait <t> pixel <x> <y> <rrggbb>`
// line of an input script takes; a pixel that is not opaque adds its alpha ("rrggbb alpha aa").
// x counts from the left edge, y from the top, both from 0.
#include <cstdio>
#include <string>

#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

int RunPng(const kesttool::Args& a) {
    if (a.size() != 4 || a[0] != "pixel") return kesttool::UsageError("png");
    uint32_t x = 0, y = 0;
    if (!kesttool::ParseU32(a[2], x) || !kesttool::ParseU32(a[3], y)) return kesttool::UsageError("png");
    kp::PictureData picture;
    std::string error;
    if (!kesttool::ReadPng(a[1], picture, error)) return kesttool::Fail(error);
    if (x >= static_cast<uint32_t>(picture.width) || y >= static_cast<uint32_t>(picture.height)) {
        return kesttool::Fail("pixel " + a[2] + "," + a[3] + " lies outside the picture (" +
                              std::to_string(picture.width) + "x" + std::to_string(picture.height) + ")");
    }
    const uint32_t argb = picture.pixels[size_t(y) * size_t(picture.width) + x];
    const unsigned alpha = argb >> 24;
    if (!picture.alpha || alpha == 0xFF) {
        std::printf("%06x\n", argb & 0xFFFFFFu);
    } else {
        std::printf("%06x alpha %02x\n", argb & 0xFFFFFFu, alpha);
    }
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("png", "png pixel <file.png> <x> <y>",
                 "Prints the colour of one pixel of a PNG in the form an input script's pixel wait takes.",
                 "png pixel frame.png 400 300",
                 RunPng);
