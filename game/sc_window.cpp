// The scenario window base: named, timed states driven once per frame.
#include "game/sc_window.h"

#include "core/report.h"
#include "data/cdb.h"
#include "platform/text.h"

// 0x4000: the input pass stops its hit search here without focusing the window, so a click on
// a window never focuses a sprite beneath it.
KestScWindow::KestScWindow() { flags_ = kFlagDrawable | kFlagUI | kFlagNoFocus; }

KestScWindow::~KestScWindow() = default;

HRESULT KestScWindow::SetState(const char* state) {
    if (IsBusy()) KestWarning().Print(kp::Lit("エフェクトの終了を待つ必要があります"));
    state_ = state != nullptr ? state : "";
    finish_ = false;
    return 0;
}

const char* KestScWindow::GetState() { return state_.c_str(); }

bool KestScWindow::IsBusy() { return !state_.empty(); }

HRESULT KestScWindow::RequestFinish(int32_t) {
    finish_ = true;
    return 0;
}

void KestScWindow::UpdateState(int32_t) { EndState(); }

void KestScWindow::EndState() {
    finish_ = false;
    state_.clear();
    counter_.Reset(0, 0);
}

void KestScWindow::OnFrame() {
    if (!state_.empty()) {
        if (counter_.GetUserValue() == 0) counter_.Reset(0, 1);
    } else {
        counter_.Reset(0, 0);
    }
    UpdateState(counter_.GetTime());
}
