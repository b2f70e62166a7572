// AVG_TextWindow::UpdateState: the text window's work in every frame, in a fixed order:
// opacity, state, history mode, viewpoint frame, the page's window hide, wait cursor,
// toolbar mode.
#include <cstdint>
#include <string_view>

#include "director/kest_sc_director.h"
#include "game/text_window.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

namespace {

// The fixed toolbar covers the bottom of the stage: the window moves up by this much.
constexpr int32_t kToolbarRaise = 14;

}  // namespace

uint8_t AvgTextWindowAlpha(const char* setting) {
    // Read as an integer without the locale: blanks, one sign, digits; anything else ends it.
    const char* p = setting != nullptr ? setting : "";
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (v < 1000) v = v * 10 + (*p - '0');  // any value past 1 already gives 255
    }
    if (negative) v = -v;
    // Held to the byte's range: a setting outside -1..1 must not wrap into another opacity.
    const int64_t alpha = 48 * v + 207;
    return static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

void AVG_TextWindow::UpdateState(int32_t elapsedMs) {
    IKScPlayer* player = Player();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    IKCDBNode* local = player != nullptr ? player->GetLocalNode() : nullptr;
    KestTextSprite* text = textSprite_.get();
    KestTextSprite* name = nameSprite_.get();

    // 1. Opacity of the background and the plate; the characters keep their own.
    if (const std::string setting = KestScSettingWord(global, "/config/screen/textwindow_alpha"); !setting.empty()) {
        const uint8_t alpha = AvgTextWindowAlpha(setting.c_str());
        windowPicture_->SetAlpha(alpha);
        nameWindow_->SetAlpha(alpha);
    }

    // 2. The state: the page player fades the window itself, so only the text reveal runs.
    if (state_ == "text_effect") {
        if (IsFinishRequested()) {
            text->RevealAll();
            name->RevealAll();
            nameWindow_->RequestFinish(3);
            EndState();
        } else if (name->IsRevealComplete() && text->IsRevealComplete()) {
            EndState();
        }
    } else {
        KestScWindow::UpdateState(elapsedMs);
    }

    // 3. History mode shows past pages whole.
    IKCDBDataLong* history = local != nullptr ? local->FindLong("/system/history/active") : nullptr;
    if (history != nullptr && history->Get() != 0 && !(name->IsRevealComplete() && text->IsRevealComplete())) {
        text->RevealAll();
        name->RevealAll();
        nameWindow_->RequestFinish(3);
    }

    // 4. The viewpoint frame: a switch between 0 and 1 changes both pictures' cells at once.
    IKCDBNode* viewpoint = ViewpointNode();
    IKCDBDataLong* frameType = viewpoint != nullptr ? viewpoint->FindLong("frametype") : nullptr;
    const int32_t wanted = frameType != nullptr ? frameType->Get() : 0;
    if ((wanted == 0 && frameType_ == 1) || (wanted == 1 && frameType_ == 0)) {
        frameType_ = wanted;
        ref_ptr<IKBg> plate = KestLoadBg("pic/parts/frame/namewin.pgx", 5);
        nameWindow_->SetPlate(plate.get(), frameType_);
        ref_ptr<IKBg> window = KestLoadBg("pic/parts/frame/textwin.pgx", 5);
        windowPicture_->SetBgCell(window.get());
        windowPicture_->SelectCell(frameType_);
    }

    // 5. Hidden by the page: no stale plate may come back with the next page.
    if (!IsVisible() && player != nullptr) {
        IKCDBNode* page = player->GetPageNode();
        IKCDBDataLong* hide = page != nullptr ? page->FindLong("page_setting/window/hide") : nullptr;
        if (hide != nullptr && hide->Get() != 0) {
            windowPicture_->SetVisible(true);
            nameWindow_->Close();
        }
    }

    // 6. The wait cursor stands where the next character would.
    if (waitCursorOn_) {
        const int32_t* end = text->GetEndPosition();
        waitCursor_->SetPosition(end[0], end[1], 0);
    }

    // 7. The fixed toolbar. Looked up every frame: restoring the configuration replaces the
    // value objects of the "config" tree, so a kept one would go stale.
    const bool fixed = KestScSettingWord(global, "/config/screen/toolbar_fix") == "fix";
    group_->SetPosition(0, fixed ? -kToolbarRaise : 0, 0);
}
