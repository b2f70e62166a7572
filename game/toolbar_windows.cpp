// The toolbar's auto-play and history windows (see toolbar_windows.h).
#include "game/toolbar_windows.h"

#include "core/ease_value.h"
#include "director/sc_director.h"
#include "game/app_class.h"
#include "game/common_parts.h"

namespace {

// Builds the two bar panels from shared pictures and drives their slide and their presses. The
// base class lays out the buttons and moves the panel by state_; each UpdateState calls Slide
// first and takes presses only when it returns true, which means that state_ is empty. The
// auto-play panel then acts on the player directly, while the history panel writes values into the
// player's local node.
constexpr const char* kLayoutPicture = "pic/parts/toolbar/toolbar.pgx";
constexpr const char* kButtonsPicture = "pic/parts/toolbar/buttons.pgx";
constexpr int32_t kSlideMs = 200;
constexpr int32_t kAutoParts[] = {17, 18};
constexpr int32_t kHistoryParts[] = {13, 14, 15, 16};
// Runs parallel to kHistoryParts: button n shows part n and sets input n, so both lists must keep
// the same order.
constexpr const char* kHistoryInputs[] = {"/system/history/input/prev", "/system/history/input/stop",
                                          "/system/history/input/play", "/system/history/input/next"};

}  // namespace

AvgToolBarPanel::AvgToolBarPanel(const char* face, const char* windowLayer, const char* buttonLayer,
                                 const int32_t* parts, int32_t count, int32_t distance)
    : distance_(distance) {
    face_ = KestCreateSpriteBg();
    ref_ptr<IKBg> facePicture = AvgLoadPartsPicture(face);
    face_->SetBgCell(facePicture.get());
    face_->SetPosition(0, 0, 0);
    AddChild(face_.get(), 0);
    SetSizeFrom(face_->GetSize());

    ref_ptr<IKBg> layout = AvgLoadPartsPicture(kLayoutPicture);
    ref_ptr<IKBg> pictures = AvgLoadPartsPicture(kButtonsPicture);
    const RECT win = AvgLayerRect(layout.get(), windowLayer, 0);
    for (int32_t n = 0; n < count; ++n) {
        ref_ptr<AvgToolBarButton> button(new AvgToolBarButton(pictures.get(), parts[n]));
        const RECT r = AvgLayerRect(layout.get(), buttonLayer, n);
        // The layout rectangles share one picture's coordinates, so the window's corner is
        // subtracted: a button at left 520 in a window at left 500 gets x 20.
        button->SetPosition(r.left - win.left, r.top - win.top, 0);
        // The hover zoom grows about the button's centre.
        button->SetOrigin(button->GetSize()[0] / 2, button->GetSize()[1] / 2, 0);
        AddChild(button.get(), 0);
        buttons_.push_back(button);
    }
    SetVisible(false);
}

bool AvgToolBarPanel::Slide(int32_t t) {
    if (state_ == "open") {
        SetVisible(true);
        float dx = 0.0f;
        // A negative time holds the panel at its full offset until the slide starts.
        if (t < 0) {
            dx = static_cast<float>(distance_);
        } else if (t < kSlideMs) {
            // The quadratic ease-out over 200 ms, as the toolbar's own slide.
            const float w = 1.0f - static_cast<float>((t - kSlideMs) * (t - kSlideMs)) * 0.000025f;
            // At t 0, w is 0 and the offset is the whole distance; at t 100, w is 0.75, so a
            // distance of 150 leaves 37.5.
            dx = (1.0f - w) * static_cast<float>(distance_);
        }
        SetPosition(static_cast<int32_t>(rest_[0] + dx), static_cast<int32_t>(rest_[1]), 0);
        // The position was set above with offset 0, so the panel is at rest before the state ends.
        if (t > kSlideMs) EndState();
        return false;
    }
    if (state_ == "close") {
        const int32_t dx = KestEaseValue<int>(1, kSlideMs, t, 0, distance_);
        SetPosition(static_cast<int32_t>(rest_[0]) + dx, static_cast<int32_t>(rest_[1]), 0);
        if (t > kSlideMs) {
            SetVisible(false);
            EndState();
            RemoveFromParent();
        }
        return false;
    }
    // A state with another name is ended at once, so it can't keep the buttons from working.
    if (!state_.empty()) {
        EndState();
        return false;
    }
    // Set again on each idle frame, so a new rest position takes effect without a slide.
    SetPositionVector(rest_[0], rest_[1], rest_[2]);
    return true;
}

AvgAutoplayWin::AvgAutoplayWin()
    : AvgToolBarPanel("pic/parts/toolbar/auto_win.pgx", "%auto_win", "%auto_btn", kAutoParts, 2, 150) {}

AvgAutoplayWin::~AvgAutoplayWin() = default;

void AvgAutoplayWin::UpdateState(int32_t elapsedMs) {
    if (!Slide(elapsedMs)) return;
    IKScPlayer* player = AvgGetScPlayer();
    if (buttons_[0]->IsOn()) {
        if (player != nullptr) player->PostRequest("autoplay_end", "");
        // Clears the press so that the request isn't posted again on the next frame.
        buttons_[0]->SetOn(false);
    } else if (buttons_[1]->IsOn()) {
        // Ends the page's wait at once; auto-play goes on.
        if (IKScDirector* director = player != nullptr ? player->GetDirector() : nullptr) director->BreakWait();
        buttons_[1]->SetOn(false);
    }
}

AvgHistoryWin::AvgHistoryWin()
    : AvgToolBarPanel("pic/parts/toolbar/his_win.pgx", "%his_win", "%his_btn", kHistoryParts, 4, 280) {}

AvgHistoryWin::~AvgHistoryWin() = default;

void AvgHistoryWin::UpdateState(int32_t elapsedMs) {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* local = player != nullptr ? player->GetLocalNode() : nullptr;
    // Slide stands first so that the panel moves even when there is no local node.
    if (Slide(elapsedMs) && local != nullptr) {
        // Only the first pressed button acts in a frame.
        for (size_t n = 0; n < buttons_.size(); ++n) {
            if (!buttons_[n]->IsOn()) continue;
            local->GetLong(kHistoryInputs[n])->Set(1);
            buttons_[n]->SetOn(false);
            break;
        }
    }
    // Tried on each frame until a local node exists, then kept. This part also runs during a
    // slide, so the buttons' enabled states stay current; the stop button, index 1, isn't changed
    // here.
    if (enable_.get() == nullptr && local != nullptr) enable_ = ref_ptr<IKCDBNode>(local->CreateNode("/system/history/enable"));
    if (IKCDBNode* enable = enable_.get()) {
        buttons_[2]->SetEnabled(enable->GetLong("voice")->Get() == 1);
        buttons_[0]->SetEnabled(enable->GetLong("prev")->Get() == 1);
        buttons_[3]->SetEnabled(enable->GetLong("next")->Get() == 1);
    }
}
