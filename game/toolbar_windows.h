// The two small panels that the toolbar shows inside itself: the auto-play window (end
// auto-play, end the current wait) while auto-play runs, and the history window (previous,
// stop, play, next) while history mode runs. The toolbar gives each its rest position, adds it
// and asks for "open" and "close"; each slides in from the right over 200 ms and out again,
// and leaves the bar at the end of "close".
//
// The history window's presses are the input of history mode: long values in the player's
// local node, set to 1 by a press and read (and cleared) by history mode:
// "/system/history/input/prev", ".../stop", ".../play", ".../next". It enables its buttons by
// "/system/history/enable" with the children "prev", "next" and "voice" (1 enabled).
#pragma once
#include <cstdint>

#include "core/object.h"
#include "data/cdb.h"
#include "game/sc_window.h"
#include "game/toolbar_button.h"
#include "sprite/sprite_bg.h"

// A bar window's common parts: its face, its buttons laid out from the toolbar's layout
// picture, its rest position and the slide.
class AvgToolBarPanel : public KestScWindow {
public:
    void SetRestPosition(float x, float y, float z) {
        rest_[0] = x;
        rest_[1] = y;
        rest_[2] = z;
    }
    const float* GetRestPosition() const { return rest_; }
    int32_t GetButtonCount() const { return static_cast<int32_t>(buttons_.size()); }
    AvgToolBarButton* GetButton(int32_t n) { return buttons_[static_cast<size_t>(n)].get(); }

protected:
    // face: the panel's picture; window/button: its layer names in "toolbar.pgx"; parts: the
    // buttons' parts indexes in "buttons.pgx".
    AvgToolBarPanel(const char* face, const char* windowLayer, const char* buttonLayer, const int32_t* parts, int32_t count,
                    int32_t distance);
    // "open" and "close" slide by the distance; true when the state is idle.
    bool Slide(int32_t t);

    ref_ptr<KestSpriteBg> face_;
    std::vector<ref_ptr<AvgToolBarButton>> buttons_;
    float rest_[3] = {0.0f, 0.0f, 0.0f};
    int32_t distance_;
};

class AvgAutoplayWin : public AvgToolBarPanel {
public:
    AvgAutoplayWin();
    ~AvgAutoplayWin() override;
    void UpdateState(int32_t elapsedMs) override;
};

class AvgHistoryWin : public AvgToolBarPanel {
public:
    AvgHistoryWin();
    ~AvgHistoryWin() override;
    void UpdateState(int32_t elapsedMs) override;

private:
    ref_ptr<IKCDBNode> enable_;
};
