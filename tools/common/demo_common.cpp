// The common dialogs' demo pictures (see demo_common.h).
#include "tools/common/demo_common.h"

#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"

namespace {

KestDemoPicture Frame(int32_t w, int32_t h, uint32_t inner, const KestDemoRect& text, const KestDemoRect& zoom) {
    KestDemoPicture p(w, h, 0xFFE8E8F0);
    p.Fill(3, 3, w - 3, h - 3, inner);
    p.Add({"%text", 0, text.left, text.top, text.right, text.bottom});
    p.Add({"%zoom", 0, zoom.left, zoom.top, zoom.right, zoom.bottom, "true;true"});
    return p;
}

// The volume page's sample button: its part stands 9 px above its slider's row and its rows
// are 30 apart, so its face is the part's rows 9 to 33: level with the slider's 24 px track,
// with a gap to the next row's.
constexpr int32_t kSampleButton = 7;

// Button k's face in the cell whose left edge is at x.
KestDemoRect ButtonFace(int32_t k, int32_t x) {
    const int32_t top = (k / 4) * kDemoCmnButtonH;
    if (k == kSampleButton) return {x, top + 9, x + kDemoCmnButtonW, top + 33};
    return {x, top, x + kDemoCmnButtonW, top + kDemoCmnButtonH};
}

}  // namespace

bool KestDemoMakeCommonPictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;

    pictures.emplace_back("parts/common/cmn_window.pgx",
                          Frame(kDemoCmnWindowW, kDemoCmnWindowH, kDemoCmnWindowFace, kDemoCmnWindowText, kDemoCmnWindowZoom));
    pictures.emplace_back("parts/common/cmn_window2.pgx", Frame(kDemoCmnWindow2W, kDemoCmnWindow2H, 0xE0304060,
                                                                 kDemoCmnWindow2Text, kDemoCmnWindow2Zoom));
    KestDemoPicture yesno = Frame(kDemoCmnYesNoW, kDemoCmnYesNoH, 0xE0203050, kDemoCmnYesNoText, kDemoCmnYesNoZoom);
    const KestDemoRect& y = kDemoCmnYesNoYes;
    const KestDemoRect& n = kDemoCmnYesNoNo;
    yesno.Add({"%yes", 0, y.left, y.top, y.right, y.bottom});
    yesno.Add({"%no", 0, n.left, n.top, n.right, n.bottom});
    pictures.emplace_back("parts/common/cmn_window_yesno.pgx", yesno);

    // Six cells (normal, on, focus, on with focus, disabled, disabled and on), each with the
    // nine buttons four by three; a cell's look is its colour and frame, a button's meaning its
    // caption. Parts 0 and 1 answer the questions, 5 closes a message; the configuration pages
    // use 6, 2 and 3 and the volume page's sample buttons 7; the name query uses 8 (enter a new
    // name), 2 (keep the name) and 6 (back to the default name). Part 4 is not used.
    const int32_t cellW = 4 * kDemoCmnButtonW;
    const int32_t cellH = 3 * kDemoCmnButtonH;
    KestDemoPicture buttons(6 * cellW, cellH, 0x00000000);
    const uint32_t looks[6] = {0xFF5070A0, 0xFFA05050, 0xFF70A0E0, 0xFFE07070, 0xFF707070, 0xFF906060};
    const uint32_t rims[6] = {0xFFC8D4E8, 0xFFF0C8C8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF989898, 0xFFB09090};
    for (int32_t cell = 0; cell < 6; ++cell) {
        const bool disabled = cell >= 4;
        for (int32_t k = 0; k < kDemoCmnButtonCount; ++k) {
            const int32_t x = cell * cellW + (k % 4) * kDemoCmnButtonW;
            const KestDemoRect face = ButtonFace(k, x);
            buttons.Fill(face.left + 1, face.top + 1, face.right - 1, face.bottom - 1, rims[cell]);
            buttons.Fill(face.left + 3, face.top + 3, face.right - 3, face.bottom - 3, looks[cell]);
            text.Fitted(buttons, kDemoCmnButtonCaptions[k], face, k == kSampleButton ? 16 : 18, 8, disabled ? 0xFFC0C0C0 : 0xFFFFFFFF,
                        disabled ? 0x00000000 : 0xFF202838);
        }
    }
    for (int32_t k = 0; k < kDemoCmnButtonCount; ++k) {
        const int32_t x = (k % 4) * kDemoCmnButtonW;
        const int32_t top = (k / 4) * kDemoCmnButtonH;
        buttons.Add({"%parts", k, x, top, x + kDemoCmnButtonW, top + kDemoCmnButtonH});
    }
    buttons.SetCells(6);
    pictures.emplace_back("parts/common/cmn_buttons.pgx", buttons);

    // The popup menu's highlight: a light bar with a brighter rim, stretched to the item.
    KestDemoPicture select(kDemoCmnSelectW, kDemoCmnSelectH, 0xC0F0E090);
    select.Fill(4, 4, kDemoCmnSelectW - 4, kDemoCmnSelectH - 4, 0x8090B0F0);
    const KestDemoRect& st = kDemoCmnSelectText;
    const KestDemoRect& sz = kDemoCmnSelectZoom;
    select.Add({"%text", 0, st.left, st.top, st.right, st.bottom});
    select.Add({"%zoom", 0, sz.left, sz.top, sz.right, sz.bottom, "true;true"});
    pictures.emplace_back("parts/common/cmn_select.pgx", select);

    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
