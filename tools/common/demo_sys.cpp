/*
 * Builds two colour tables from one grey ramp by scaling its channels, then encodes both in one
 * call that adds them to the caller's list.
 */
#include "tools/common/demo_sys.h"

#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_picture.h"

namespace {

// A 256 x 1 ramp: grey i with its red, green and blue scaled by the given 256ths.
KestDemoPicture Ramp(uint32_t red, uint32_t green, uint32_t blue) {
    KestDemoPicture table(256, 1, 0xFF000000);
    for (uint32_t i = 0; i < 256; ++i) {
        // A factor of 256 leaves the grey unchanged, and 212 takes 255 to 211; factors up to 256
        // keep each channel within its byte.
        const uint32_t r = i * red / 256, g = i * green / 256, b = i * blue / 256;
        const int32_t x = static_cast<int32_t>(i);
        table.Fill(x, 0, x + 1, 1, 0xFF000000 | (r << 16) | (g << 8) | b);
    }
    return table;
}

}  // namespace

bool KestDemoMakeSystemPictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;
    pictures.emplace_back("sys/sep.pgx", Ramp(256, 212, 160));
    pictures.emplace_back("sys/mono.pgx", Ramp(256, 256, 256));
    return KestDemoEncodePictures(pictures, out, error);
}
