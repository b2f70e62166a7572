// kesttool convert <op> <in.png> <out.png>
//   Runs one of the installed conversion kernels over a picture, row by row, and writes the
//   result as a 32-bit PNG to look at. <op> is one of:
//     grey                 grey in place
//     gamma=G[,LOW,HIGH]   gamma tables (the same for red, green and blue) applied to straight colour
//     dither565, dither555 ordered dithering to 16 and 15 bits, widened back by bit replication
//     dither8              ordered dithering to the 6 x 7 x 6 palette, shown through that palette
//     unpremultiply        premultiplied to straight colour
//     24to32               packed to 24-bit rows, then widened back to opaque 32-bit pixels
//   A picture without alpha is taken as opaque (alpha 255). KEST_CPU_FEATURES=<hex> chooses the
//   kernels as it does for the engine.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "pixel/kernel_table.h"
#include "platform/picture_codec.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"

namespace {

struct GammaOp {
    float gamma = 1.0f;
    int32_t low = 0, high = 255;
};

bool ParseGamma(const std::string& spec, GammaOp& out)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t comma = spec.find(',', at);
        parts.push_back(spec.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (parts.size() != 1 && parts.size() != 3) return false;
    auto whole = [](const std::string& s, auto& v) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    if (!whole(parts[0], out.gamma) || !(out.gamma > 0.0f)) return false;
    if (parts.size() == 3 && (!whole(parts[1], out.low) || !whole(parts[2], out.high))) return false;
    return true;
}

uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000 | r << 16 | g << 8 | b; }

// Runs `op` over every row of `pic` in place; false for an unknown operation.
bool Convert(const std::string& op, kp::PictureData& pic, std::string& error)
{
    const KestPixelKernelTable& k = KestPixelKernels;
    const int32_t w = pic.width;
    auto rows = [&](auto fn) {
        for (int32_t y = 0; y < pic.height; ++y) fn(pic.pixels.data() + size_t(y) * size_t(w), y);
    };
    if (op == "grey") {
        rows([&](uint32_t* row, int32_t) { k.greyRow.fn(row, w); });
    } else if (op.rfind("gamma=", 0) == 0) {
        GammaOp g;
        if (!ParseGamma(op.substr(6), g)) {
            error = "gamma needs gamma=G[,LOW,HIGH] with G above 0 and whole LOW and HIGH";
            return false;
        }
        const KestGammaParams params{g.gamma, g.low, g.high, g.gamma, g.low, g.high, g.gamma, g.low, g.high};
        uint8_t tables[768];
        k.buildGammaTables.fn(tables, &params);
        rows([&](uint32_t* row, int32_t) { k.applyGamma.fn(row, w, tables); });
    } else if (op == "dither565" || op == "dither555") {
        const bool six = op == "dither565";
        std::vector<uint16_t> words(static_cast<size_t>(w));
        auto five = [](uint32_t v) { return (v << 3) | (v >> 2); };
        rows([&](uint32_t* row, int32_t y) {
            (six ? k.rgb32To565Dither.fn : k.rgb32To555Dither.fn)(words.data(), row, w, 0, y);
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = words[size_t(x)];
                row[x] = six ? Opaque(five(v >> 11), ((v >> 5 & 63) << 2) | ((v >> 5 & 63) >> 4), five(v & 31))
                             : Opaque(five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31));
            }
        });
    } else if (op == "dither8") {
        std::vector<uint8_t> index(static_cast<size_t>(w));
        rows([&](uint32_t* row, int32_t y) {
            k.rgb32To8Dither.fn(index.data(), row, w, 0, y);
            for (int32_t x = 0; x < w; ++x) {
                // Index 42 b + 6 g + r with r, b in 0..5 and g in 0..6.
                const uint32_t i = index[size_t(x)];
                row[x] = Opaque(i % 6 * 51, (i / 6 % 7 * 255 + 3) / 6, i / 42 * 51);
            }
        });
    } else if (op == "unpremultiply") {
        std::vector<uint32_t> straight(static_cast<size_t>(w));
        rows([&](uint32_t* row, int32_t) {
            k.unpremultiply.fn(straight.data(), row, w);
            std::copy(straight.begin(), straight.end(), row);
        });
    } else if (op == "24to32") {
        std::vector<uint8_t> packed(static_cast<size_t>(w) * 3);
        rows([&](uint32_t* row, int32_t) {
            for (int32_t x = 0; x < w; ++x) {
                packed[size_t(3 * x)] = uint8_t(row[x]);
                packed[size_t(3 * x + 1)] = uint8_t(row[x] >> 8);
                packed[size_t(3 * x + 2)] = uint8_t(row[x] >> 16);
            }
            k.rgb24To32A.fn(row, packed.data(), w);
        });
    } else {
        error = "unknown operation " + op + " (grey, gamma=G[,LOW,HIGH], dither565, dither555, dither8, "
                "unpremultiply, 24to32)";
        return false;
    }
    return true;
}

int RunConvert(const kesttool::Args& a)
{
    if (a.size() != 3) return kesttool::UsageError("convert");
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(a[1], bytes, kesttool::kAnyPicture)) return kesttool::Fail(kesttool::CannotRead(a[1]));
    kp::PictureData pic;
    std::string why;
    if (!kp::DecodePng(bytes.data(), bytes.size(), pic, &why)) return kesttool::Fail(a[1] + ": " + why);
    if (!pic.alpha)
        for (uint32_t& p : pic.pixels) p |= 0xFF000000;
    KestInitPixelKernels();
    std::string error;
    if (!Convert(a[0], pic, error)) return kesttool::Misuse(error);
    pic.alpha = true;
    std::vector<uint8_t> png;
    if (!kp::EncodePng(pic, png)) return kesttool::Fail("the PNG cannot be made");
    if (!kesttool::WriteFile(a[2], png.data(), png.size())) return kesttool::Fail(kesttool::CannotWrite(a[2]));
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("convert",
                 "convert grey|gamma=G[,LOW,HIGH]|dither565|dither555|dither8|unpremultiply|24to32 <in.png> <out.png>",
                 "Runs one of the conversion kernels over a picture and writes the result as a PNG.",
                 "convert dither565 in.png out.png",
                 RunConvert);
