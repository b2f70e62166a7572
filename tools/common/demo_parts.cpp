// The demo's parts pictures (see demo_parts.h).
#include "tools/common/demo_parts.h"

#include <cstdint>
#include <optional>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"

bool KestDemoMakePartsPictures(std::vector<KestDemoFile>& out, std::string& error) {
    // The descriptions need an interface manager (see KestDemoMakeMinigamePictures).
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    // A list's select frame: borders of 8 to stretch from ("%zoom"), the content area inset by
    // 4 ("%select"), the centre clear.
    KestDemoPicture frame(64, 48, 0x00000000);
    frame.Fill(0, 0, 64, 48, 0xFFE0C060);
    frame.Fill(4, 4, 60, 44, 0x60FFF0C0);
    frame.Fill(8, 8, 56, 40, 0x00000000);
    frame.Add({"%zoom", 0, 8, 8, 56, 40});
    frame.Add({"%select", 0, 4, 4, 60, 44});
    const std::vector<std::pair<std::string, KestDemoPicture>> pictures = {
        {"parts/frame/select.pgx", frame},
        {"parts/frame/his_gray.pgx", KestDemoPicture(800, 600, 0xB0202028)},
        {"parts/save/dig_s.pgx", KestDemoDigitStrip(text, kDemoDigitSmall[0], kDemoDigitSmall[1], 0xFFF0F0F0)},
        {"parts/save/dig_l.pgx", KestDemoDigitStrip(text, kDemoDigitLarge[0], kDemoDigitLarge[1], 0xFFFFE080)},
        {"parts/memory/digit.pgx", KestDemoDigitStrip(text, kDemoDigitMemory[0], kDemoDigitMemory[1], 0xFFA0E0FF)},
    };
    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
