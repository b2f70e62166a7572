// The choice menu's demo pictures (see demo_menu.h).
#include "tools/common/demo_menu.h"

#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"

// Draws two sheets of five looks side by side, one for menu entries and one for digit badges, and
// hands both to the encoder together. Captions must be ready before any drawing and are checked
// once after it, so a caption failure returns before anything is encoded.
bool KestDemoMakeMenuPictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    // Layer descriptions are made through the interface manager, so a caller without one gets a
    // temporary one that lasts until return.
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;

    KestDemoPicture frame(5 * kDemoMenuCellWidth, kDemoMenuCellHeight, 0xFFE8E8F0);
    frame.Cells(5, {kDemoMenuColours[0], kDemoMenuColours[1], kDemoMenuColours[2], kDemoMenuColours[3],
                    kDemoMenuColours[4]});
    const KestDemoRect& z = kDemoMenuZoom;
    const KestDemoRect& t = kDemoMenuText;
    const KestDemoRect& n = kDemoMenuNum;
    frame.Add({"%zoom", 0, z.left, z.top, z.right, z.bottom, "true;true"});
    frame.Add({"%text", 0, t.left, t.top, t.right, t.bottom});
    frame.Add({"%num", 0, n.left, n.top, n.right, n.bottom});
    pictures.emplace_back("parts/frame/win_menu_base.pgx", frame);

    // Badge k: a light square with the digit k, in five looks.
    const int32_t cellWidth = 10 * kDemoBadgeWidth;
    KestDemoPicture badges(5 * cellWidth, kDemoBadgeHeight, 0x00000000);
    const uint32_t looks[5] = {0xFFF0F0F0, 0xFFF0C0C0, 0xFFC0E0F0, 0xFFF0E0A0, 0xFF909090};
    for (int32_t cell = 0; cell < 5; ++cell) {
        for (int32_t k = 0; k < 10; ++k) {
            // Cell 2, digit 3 starts at 2 * 240 + 3 * 24 = 552.
            const int32_t x = cell * cellWidth + k * kDemoBadgeWidth;
            // The 2 px inset leaves a clear 4 px gap between neighbouring badges.
            badges.Fill(x + 2, 2, x + kDemoBadgeWidth - 2, kDemoBadgeHeight - 2, looks[cell]);
            text.Centred(badges, std::to_string(k), {x, 0, x + kDemoBadgeWidth, kDemoBadgeHeight}, 22,
                         cell == 4 ? 0xFF505050 : 0xFF202020);
        }
    }
    for (int32_t k = 0; k < 10; ++k) {
        // Layers are given within the first cell only: badge 9 spans 216 to 240.
        badges.Add({"%parts", k, k * kDemoBadgeWidth, 0, (k + 1) * kDemoBadgeWidth, kDemoBadgeHeight});
    }
    // Cells without a description of their own: five equal cells.
    badges.SetCells(5);
    pictures.emplace_back("parts/frame/win_menu_no.pgx", badges);

    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
