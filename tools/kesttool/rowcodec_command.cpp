// kesttool rowcodec roundtrip <in.png> [<decoded.png>]
//   Encodes every row of a picture with the reference encoders (predictive filter, residual bit
//   pools, window LZSS), decodes it with the installed decoder kernels and compares:
//     800x600: residual pools 412345 bytes, window-packed 301234, decoded identical
//   Fails on any difference. KEST_CPU_FEATURES=<hex> chooses the kernels as for the engine.
#include <cstdio>
#include <string>
#include <vector>

#include "pixel/kernel_table.h"
#include "platform/picture_codec.h"
#include "tools/common/row_codec.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"

namespace {

int Roundtrip(const std::string& inPath, const std::string* outPath)
{
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(inPath, bytes, kesttool::kAnyPicture)) return kesttool::Fail(kesttool::CannotRead(inPath));
    kp::PictureData pic;
    std::string why;
    if (!kp::DecodePng(bytes.data(), bytes.size(), pic, &why)) return kesttool::Fail(inPath + ": " + why);
    KestInitPixelKernels();
    const kest_tools::EncodedRows rows = kest_tools::EncodeRows(pic.pixels.data(), pic.width, pic.height);
    std::vector<uint32_t> back;
    if (!kest_tools::DecodeRows(rows, kest_tools::InstalledRowDecoders(), back, &why))
        return kesttool::Fail(inPath + ": decoding failed at " + why);
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i] != pic.pixels[i])
            return kesttool::Fail(inPath + ": row " + std::to_string(i / size_t(pic.width)) + " differs at pixel " +
                                  std::to_string(i % size_t(pic.width)));
    if (outPath) {
        kp::PictureData decoded = pic;
        decoded.pixels = back;
        std::vector<uint8_t> png;
        if (!kp::EncodePng(decoded, png)) return kesttool::Fail("the PNG cannot be made");
        if (!kesttool::WriteFile(*outPath, png.data(), png.size())) return kesttool::Fail(kesttool::CannotWrite(*outPath));
    }
    std::printf("%dx%d: residual pools %llu bytes, window-packed %zu, decoded identical\n", pic.width, pic.height,
                static_cast<unsigned long long>(rows.PoolBytes()), rows.packed.size());
    return 0;
}

int RunRowcodec(const kesttool::Args& a)
{
    if ((a.size() == 2 || a.size() == 3) && a[0] == "roundtrip") return Roundtrip(a[1], a.size() == 3 ? &a[2] : nullptr);
    return kesttool::UsageError("rowcodec");
}

}  // namespace

KESTTOOL_COMMAND("rowcodec", "rowcodec roundtrip <in.png> [<decoded.png>]",
                 "Encodes a picture's rows with the reference encoders, decodes them with the installed kernels and compares.",
                 "rowcodec roundtrip in.png decoded.png",
                 RunRowcodec);
