// The toolbar's demo pictures (see demo_toolbar.h).
#include "tools/common/demo_toolbar.h"

#include <optional>
#include <tuple>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"

namespace {

constexpr int32_t kButtonParts = 19;
constexpr int32_t kTips = 13;

// The faces' captions by parts index: the bar's thirteen buttons, the history window's four
// (previous, stop, play, next) and the auto-play window's two (end auto-play, next page). Each
// is whole words on each line: "メニュー" and "スキップ" are too wide for a button at a size
// that reads, so the menu button says "Menu" and the skip button "早送り".
const char* const kFaces[kButtonParts] = {"Menu", "音", "音量\n－", "音量\n＋", "セーブ", "ロード", "Q\nセーブ",
                                          "Q\nロード", "履歴", "停止", "オート", "早送り", "固定", "前", "停止",
                                          "再生", "次", "オート\n終了", "次へ"};
// The captions' heights: up to 16, never below 12; 4 pixels in from the button's edge (two inside the
// face's frame).
constexpr int32_t kCaptionHeight = 16, kCaptionSmallest = 12, kCaptionMargin = 4;
// The bar buttons' tips, by button: what the button does.
const char* const kTipTexts[kTips] = {"システムメニュー", "音のオン・オフ", "音量を下げる", "音量を上げる", "セーブ",
                                      "ロード", "クイックセーブ", "クイックロード", "履歴を見る",
                                      "オート・スキップを止める", "オートプレイ", "次の選択肢までスキップ", "バーを固定する"};

void AddRect(KestDemoPicture& p, const char* name, int32_t n, const KestDemoRect& r) {
    p.Add({name, n, r.left, r.top, r.right, r.bottom});
}

}  // namespace

bool KestDemoMakeToolbarPictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;

    KestDemoPicture layout(800, 600, 0x00000000);
    AddRect(layout, "%bar", 0, kDemoBarBottom);
    AddRect(layout, "%bar", 1, kDemoBarTop);
    for (int32_t n = 0; n < 13; ++n) AddRect(layout, "%f_btn", n, KestDemoToolButton(n));
    AddRect(layout, "%volume", 0, kDemoToolVolume);
    AddRect(layout, "%auto_win", 0, kDemoAutoWin);
    for (int32_t n = 0; n < 2; ++n)
        AddRect(layout, "%auto_btn", n, {kDemoAutoWin.left + 8 + 48 * n, 548, kDemoAutoWin.left + 48 + 48 * n, 588});
    AddRect(layout, "%his_win", 0, kDemoHisWin);
    for (int32_t n = 0; n < 4; ++n)
        AddRect(layout, "%his_btn", n, {kDemoHisWin.left + 8 + 48 * n, 548, kDemoHisWin.left + 48 + 48 * n, 588});
    pictures.emplace_back("parts/toolbar/toolbar.pgx", layout);

    const int32_t barW = kDemoBarBottom.right - kDemoBarBottom.left;
    const int32_t barH = kDemoBarBottom.bottom - kDemoBarBottom.top;
    KestDemoPicture bar(2 * barW, barH, 0xD0182840);
    bar.Fill(0, 0, barW, 2, 0xFFA0B0D0);             // the bottom bar's rim on its top edge
    bar.Fill(barW, barH - 2, 2 * barW, barH, 0xFFA0B0D0);  // the top bar's on its bottom edge
    bar.SetCells(2);
    pictures.emplace_back("parts/toolbar/bar.pgx", bar);

    // Six cells of looks (normal, on, focus, on with focus, disabled, disabled and on), each
    // with the nineteen faces side by side.
    const int32_t s = kDemoToolButtonSize;
    const int32_t cellW = kButtonParts * s;
    KestDemoPicture buttons(6 * cellW, s, 0x00000000);
    const uint32_t looks[6] = {0xFF406890, 0xFF904848, 0xFF68A0D8, 0xFFD86868, 0xFF606060, 0xFF805858};
    for (int32_t cell = 0; cell < 6; ++cell) {
        for (int32_t k = 0; k < kButtonParts; ++k) {
            const int32_t x = cell * cellW + k * s;
            buttons.Fill(x + 1, 1, x + s - 1, s - 1, 0xFFB0C0D8);
            buttons.Fill(x + 2, 2, x + s - 2, s - 2, looks[cell]);
            const bool disabled = cell >= 4;
            text.Readable(buttons, kFaces[k], {x, 0, x + s, s}, kCaptionHeight, kCaptionSmallest, kCaptionMargin,
                          disabled ? 0xFFB8B8B8 : 0xFFFFFFFF, disabled ? 0x00000000 : 0xFF101828);
        }
    }
    for (int32_t k = 0; k < kButtonParts; ++k) buttons.Add({"%parts", k, k * s, 0, k * s + s, s});
    buttons.SetCells(6);
    pictures.emplace_back("parts/toolbar/buttons.pgx", buttons);

    KestDemoPicture pick(6 * 12, 24, 0x00000000);
    pick.Cells(6, {0xFFE0E0E0, 0xFFFFFFFF, 0xFFFFF0A0, 0xFFFFF0A0, 0xFF808080, 0xFF808080});
    pictures.emplace_back("parts/toolbar/pick.pgx", pick);

    const int32_t trackW = kDemoToolVolume.right - kDemoToolVolume.left;
    KestDemoPicture track(trackW, 24, 0x00000000);
    track.Fill(0, 10, trackW, 14, 0xFF8090B0);
    pictures.emplace_back("parts/toolbar/sld_bar.pgx", track);

    KestDemoPicture tips(kTips * kDemoTipW, kDemoTipH, 0x00000000);
    for (int32_t k = 0; k < kTips; ++k) {
        const int32_t x = k * kDemoTipW;
        // Opaque and framed on all four sides: the toolbar's captions under a tip never read
        // through its words.
        tips.Fill(x, 0, x + kDemoTipW, kDemoTipH, 0xFF807850);
        tips.Fill(x + 1, 1, x + kDemoTipW - 1, kDemoTipH - 1, kDemoTipFace);
        text.Fitted(tips, kTipTexts[k], {x, 0, x + kDemoTipW, kDemoTipH}, 16, 4, 0xFF202020);
        tips.Add({"%parts", k, x, 0, x + kDemoTipW, kDemoTipH});
    }
    pictures.emplace_back("parts/toolbar/tips.pgx", tips);

    for (const auto& [name, rect, colour] :
         {std::tuple<const char*, KestDemoRect, uint32_t>{"parts/toolbar/auto_win.pgx", kDemoAutoWin, 0xE0304830},
          {"parts/toolbar/his_win.pgx", kDemoHisWin, kDemoHisWinFace}}) {
        KestDemoPicture face(rect.right - rect.left, rect.bottom - rect.top, colour);
        face.Fill(0, 0, 2, rect.bottom - rect.top, 0xFFA0B0D0);
        pictures.emplace_back(name, face);
    }
    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
