// The save screen's demo pictures (see demo_save.h).
#include "tools/common/demo_save.h"

#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_paint.h"
#include "tools/common/demo_picture.h"

namespace {

// `cells` cells of w x h side by side, each framed in its colour (normal, on, focus, on with
// focus, disabled, disabled and on).
KestDemoPicture Looks(int32_t cells, int32_t w, int32_t h, const uint32_t* colours) {
    KestDemoPicture p(cells * w, h, 0x00000000);
    p.SetCells(cells);
    for (int32_t c = 0; c < cells; ++c) {
        p.Fill(c * w, 0, (c + 1) * w, h, 0xFFD8D8E8);
        p.Fill(c * w + 2, 2, (c + 1) * w - 2, h - 2, colours[c]);
    }
    return p;
}

constexpr uint32_t kButtonLooks[6] = {0xFF40587C, 0xFF9C5050, 0xFF5A80B8, 0xFFC06868, 0xFF606060, 0xFF805858};

KestDemoPicture Title(KestDemoCaptions& text, const char* caption) {
    const int32_t w = kDemoSaveTitle.right - kDemoSaveTitle.left, h = kDemoSaveTitle.bottom - kDemoSaveTitle.top;
    KestDemoPicture p(w, h, 0x00000000);
    p.Fill(0, h - 4, w, h - 2, 0xC0B0B8D0);  // an underline
    text.Draw(p, caption, 6, (h - 4 - 32) / 2, 32, 0xFFF0F0FF, 0xFF101828);
    return p;
}

KestDemoPicture Slot(uint32_t normal, bool used) {
    const uint32_t looks[4] = {normal, normal + 0x00202020, normal + 0x00101828, normal + 0x00303040};
    KestDemoPicture p = Looks(4, kDemoSaveItemW, kDemoSaveItemH, looks);
    if (used) {
        for (int32_t c = 0; c < 4; ++c) {
            const int32_t x = c * kDemoSaveItemW;
            const KestDemoRect& t = kDemoSaveItemThumb;
            p.Fill(x + t.left - 1, t.top - 1, x + t.right + 1, t.bottom + 1, 0xFF101010);
        }
        const KestDemoRect& n = kDemoSaveItemNum;
        const KestDemoRect& t = kDemoSaveItemThumb;
        const KestDemoRect& d = kDemoSaveItemDate;
        const KestDemoRect& i = kDemoSaveItemTitle;
        p.Add({"%num", 0, n.left, n.top, n.right, n.bottom});
        p.Add({"%thumb", 0, t.left, t.top, t.right, t.bottom});
        p.Add({"%info", 0, d.left, d.top, d.right, d.bottom});
        p.Add({"%info", 1, i.left, i.top, i.right, i.bottom});
    }
    return p;
}

}  // namespace

KestDemoPicture KestDemoEventPicture() {
    KestDemoPicture p(800, 600, 0xFF000000);
    // A dusk sky over the roofs of the square, the sun low on the right with its glow.
    KestPaintGradient(p, {0, 0, 800, 300}, 0xFF2B1E4A, 0xFFF08A4B);
    KestPaintGlow(p, 640, 196, 260, 0xFFFFC070, 170);
    KestPaintEllipse(p, 640, 196, 30, 30, 0xFFFFE0A0);
    std::vector<std::pair<double, double>> roofs{{0, 300}, {0, 232}};
    for (int32_t x = 0; x <= 800; x += 80) {
        const double ridge = 236 - (x / 80 % 3) * 14;
        roofs.insert(roofs.end(), {{x + 6.0, ridge + 12}, {x + 40.0, ridge - 8}, {x + 74.0, ridge + 12}});
    }
    roofs.insert(roofs.end(), {{800, 232}, {800, 300}});
    KestPaintPolygon(p, roofs, 0xFF3A2440);
    for (int32_t x = 30; x < 800; x += 80) p.Fill(x, 262, x + 8, 272, 0xFFFFC878);  // lit windows
    // The paving in the evening light: darker to the front, hatched.
    KestPaintGradient(p, {0, 300, 800, 600}, 0xFF5A3E44, 0xFF1E1620);
    KestPaintHatch(p, {0, 300, 800, 600}, 18, 0xFF000000, 70, true);
    KestPaintHatch(p, {0, 300, 800, 600}, 18, 0xFF000000, 40, false);
    // The fountain's basin: a stone rim round a wide pool, the pool flat in the middle (the
    // thumbnail's probe) with the sun's gleam on its right.
    KestPaintEllipse(p, 400, 300, 330, 78, 0xFF2A1E26);
    KestPaintEllipse(p, 400, 296, 312, 66, 0xFF6A5058);
    KestPaintEllipse(p, 400, 298, 300, 58, kDemoEventThumbColour);
    KestPaintGlow(p, 600, 300, 60, 0xFFFFD090, 150);
    for (int32_t i = 0; i < 5; ++i) KestPaintStroke(p, 560 + 12 * i, 286 + 6 * i, 600 + 12 * i, 286 + 6 * i, 2, 0xFFFFE0B0);
    // The fountain's column on the left, its bowl and the water falling from its lip.
    KestPaintPolygon(p, {{226, 300}, {254, 300}, {246, 190}, {234, 190}}, 0xFF1C1420);
    KestPaintPolygon(p, {{160, 176}, {320, 176}, {284, 198}, {196, 198}}, 0xFF1C1420);
    KestPaintStroke(p, 240, 176, 240, 120, 4, 0xFFD0E4F0);
    for (int32_t side : {-1, 1}) {
        for (int32_t k = 0; k < 10; ++k) {
            const double t0 = k / 10.0, t1 = (k + 1) / 10.0;
            KestPaintStroke(p, 240 + side * (80 + 30 * t0), 180 + 110 * t0 * t0, 240 + side * (80 + 30 * t1), 180 + 110 * t1 * t1, 3,
                            0xFFBFD8E8);
        }
    }
    KestPaintGlow(p, 240, 150, 70, 0xFFE0F0FF, 90);
    // Two figures by the pool, dark against the sunset: one with long hair.
    KestPaintFigure(p, 520, 392, 170, 0xFF140E18, false);
    KestPaintFigure(p, 566, 392, 150, 0xFF140E18, true);
    KestPaintStroke(p, 546, 322, 536, 324, 6, 0xFF140E18);  // their hands
    return p;
}

bool KestDemoMakeSavePictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;

    // The screen: a dark ground, panels under the list and the preview.
    KestDemoPicture screen(800, 600, 0xFF182030);
    screen.Fill(kDemoSaveList.left - 4, kDemoSaveList.top - 4, kDemoSaveList.right + 4, kDemoSaveList.bottom + 4,
                0xFF202C40);
    const KestDemoRect* layers[] = {&kDemoSaveTitle, &kDemoSaveClose, &kDemoSaveList, &kDemoSaveScroll,
                                    &kDemoSaveUp,    &kDemoSaveDown,  &kDemoSaveInfo, &kDemoSaveInfoNum,
                                    &kDemoSaveInfoThumb, &kDemoSaveInfoTitle, &kDemoSaveInfoText};
    const char* names[] = {"%ttl_save", "%close",   "%list",       "%scroll",     "%up",       "%down",
                           "%info",     "%info_num", "%info_thumb", "%info_title", "%info_text"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const KestDemoRect& r = *layers[i];
        screen.Add({names[i], 0, r.left, r.top, r.right, r.bottom});
    }
    screen.Add({"%ttl_load", 0, kDemoSaveTitle.left, kDemoSaveTitle.top, kDemoSaveTitle.right, kDemoSaveTitle.bottom});
    screen.Add({"%slid", 0, kDemoSaveScroll.left, kDemoSaveScroll.top, kDemoSaveScroll.right, kDemoSaveScroll.bottom});
    screen.Add({"%grid", 0, kDemoSaveList.left, kDemoSaveList.top, kDemoSaveList.left + kDemoSaveCellW,
                kDemoSaveList.top + kDemoSaveCellH});
    for (int32_t p = 0; p < 7; ++p) {
        const int32_t x = kDemoSavePageX + p * kDemoSavePageStep;
        screen.Add({"%page", p, x, kDemoSavePageY, x + kDemoSavePageW, kDemoSavePageY + kDemoSavePageH});
    }
    pictures.emplace_back("parts/save/save.pgx", screen);
    pictures.emplace_back("parts/save/ttl_save.pgx", Title(text, "セーブ"));
    pictures.emplace_back("parts/save/ttl_load.pgx", Title(text, "ロード"));

    const int32_t infoW = kDemoSaveInfo.right - kDemoSaveInfo.left, infoH = kDemoSaveInfo.bottom - kDemoSaveInfo.top;
    KestDemoPicture frame(infoW, infoH, 0xFFB0B8D0);
    frame.Fill(3, 3, infoW - 3, infoH - 3, 0xE0283450);
    pictures.emplace_back("parts/save/info_frm.pgx", frame);

    const int32_t closeW = kDemoSaveClose.right - kDemoSaveClose.left, closeH = kDemoSaveClose.bottom - kDemoSaveClose.top;
    KestDemoPicture close = Looks(6, closeW, closeH, kButtonLooks);
    for (int32_t c = 0; c < 6; ++c)
        text.Centred(close, "閉じる", {c * closeW, 0, (c + 1) * closeW, closeH}, 18, c >= 4 ? 0xFFB0B0B0 : 0xFFF0F0F0, 0xFF101828);
    pictures.emplace_back("parts/save/btn_close.pgx", close);

    // Page buttons: each cell holds the seven buttons side by side ("%parts" p).
    const int32_t pw = kDemoSavePageW, ph = kDemoSavePageH;
    KestDemoPicture pages(6 * 7 * pw, ph, 0x00000000);
    pages.SetCells(6);
    // Pages 1 to 5 of the slots, then the history saves and the automatic saves.
    const char* const pageCaptions[7] = {"1", "2", "3", "4", "5", "履歴", "オート"};
    for (int32_t c = 0; c < 6; ++c) {
        for (int32_t p = 0; p < 7; ++p) {
            const int32_t x = (c * 7 + p) * pw;
            pages.Fill(x + 1, 1, x + pw - 1, ph - 1, kButtonLooks[c]);
            text.Centred(pages, pageCaptions[p], {x, 0, x + pw, ph}, 18, c >= 4 ? 0xFFB0B0B0 : 0xFFF0F0F0, 0xFF101828);
        }
    }
    for (int32_t p = 0; p < 7; ++p) pages.Add({"%parts", p, p * pw, 0, (p + 1) * pw, ph});
    pictures.emplace_back("parts/save/btn_page.pgx", pages);

    const int32_t sw = kDemoSaveScroll.right - kDemoSaveScroll.left, sh = kDemoSaveScroll.bottom - kDemoSaveScroll.top;
    const uint32_t bars[2] = {0xFF283040, 0xFF384058};
    pictures.emplace_back("parts/save/scr_bar.pgx", Looks(2, sw, sh, bars));
    pictures.emplace_back("parts/save/scr_pick.pgx", Looks(4, sw, 40, kButtonLooks));
    const int32_t uw = kDemoSaveUp.right - kDemoSaveUp.left, uh = kDemoSaveUp.bottom - kDemoSaveUp.top;
    KestDemoPicture up = Looks(6, uw, uh, kButtonLooks);
    KestDemoPicture down = Looks(6, uw, uh, kButtonLooks);
    for (int32_t c = 0; c < 6; ++c) {
        text.Centred(up, "▲", {c * uw, 0, (c + 1) * uw, uh}, 14, 0xFFF0F0F0);
        text.Centred(down, "▼", {c * uw, 0, (c + 1) * uw, uh}, 14, 0xFFF0F0F0);
    }
    pictures.emplace_back("parts/save/scr_up.pgx", up);
    pictures.emplace_back("parts/save/scr_down.pgx", down);

    // The event picture of the first scene and its thumbnail (the cg table's row 1), the
    // picture made small as a save made while it shows takes it.
    const KestDemoPicture event = KestDemoEventPicture();
    pictures.emplace_back("cg/ev001.pgx", event);
    pictures.emplace_back("cg/ev001_s.pgx", KestDemoShrink(event, kDemoEventThumbW, kDemoEventThumbH));

    pictures.emplace_back("parts/save/data.pgx", Slot(kDemoSaveFaceColour, true));
    pictures.emplace_back("parts/save/data_non.pgx", Slot(kDemoSaveEmptyColour, false));
    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
