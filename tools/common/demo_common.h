// The common dialogs' demo pictures under "parts/common/": the message frame
// "cmn_window.pgx" and its small-cornered twin "cmn_window2.pgx" ("%text" 0, "%zoom" 0), the
// question frame "cmn_window_yesno.pgx" ("%text", "%zoom", "%yes", "%no") and the dialog
// buttons "cmn_buttons.pgx" (six cells of the button looks, "%parts" 0 to 8 in each: 0 yes,
// 1 no, 5 OK; 2 decide (OK, or keep the name), 3 cancel, 6 default (settings or name), 7 the
// volume page's sample, 8 enter a new name; each captioned with its meaning), and
// the popup menu's focus highlight "cmn_select.pgx" ("%text", "%zoom").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/demo_media.h"
#include "tools/common/demo_textwin.h"

// Appends the five pictures of the group "pic" to `out`.
bool KestDemoMakeCommonPictures(std::vector<KestDemoFile>& out, std::string& error);

// The frames' sizes and layers.
inline constexpr int32_t kDemoCmnWindowW = 240, kDemoCmnWindowH = 120;
// Wide side margins: the title's sub-menu, at its button's place less 20, then covers the
// pressed button whole.
inline constexpr KestDemoRect kDemoCmnWindowText{30, 16, 210, 104};
inline constexpr KestDemoRect kDemoCmnWindowZoom{60, 24, 180, 96};
// The popups' face: opaque, so that nothing behind a menu reads through it.
inline constexpr uint32_t kDemoCmnWindowFace = 0xFF203050;
inline constexpr int32_t kDemoCmnWindow2W = 120, kDemoCmnWindow2H = 60;
inline constexpr KestDemoRect kDemoCmnWindow2Text{8, 8, 112, 52};
inline constexpr KestDemoRect kDemoCmnWindow2Zoom{12, 12, 108, 48};
inline constexpr int32_t kDemoCmnYesNoW = 320, kDemoCmnYesNoH = 140;
inline constexpr KestDemoRect kDemoCmnYesNoText{20, 16, 300, 80};
inline constexpr KestDemoRect kDemoCmnYesNoZoom{40, 30, 280, 70};
inline constexpr KestDemoRect kDemoCmnYesNoYes{60, 94, 150, 130};
inline constexpr KestDemoRect kDemoCmnYesNoNo{170, 94, 260, 130};
inline constexpr int32_t kDemoCmnSelectW = 64, kDemoCmnSelectH = 40;
inline constexpr KestDemoRect kDemoCmnSelectText{10, 8, 54, 30};
inline constexpr KestDemoRect kDemoCmnSelectZoom{12, 12, 52, 28};
// One button of "cmn_buttons.pgx"; a cell holds four by two of them.
inline constexpr int32_t kDemoCmnButtonW = 90, kDemoCmnButtonH = 36;
inline constexpr int32_t kDemoCmnButtonCount = 9;
// The buttons' captions by parts index (UTF-8).
inline constexpr const char* kDemoCmnButtonCaptions[kDemoCmnButtonCount] = {
    "はい", "いいえ", "決定", "キャンセル", "", "OK", "初期設定", "試聴", "名前入力"};
