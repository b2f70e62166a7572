// ToolbarTips: the tip picture of the toolbar button under the focus. It reads the focused
// sprite's tip text "toolbar:<n>" (n 0 to 12) and shows layer "%parts" n of
// "pic/parts/toolbar/tips.pgx" above the pointer, from the frame after the focus arrives.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "core/job.h"
#include "sprite/sprite_bg.h"

class ToolbarTips : public KestJob {
public:
    ToolbarTips();
    ~ToolbarTips() override;

    void OnFrame() override;
    void OnDetach() override {}

    // 50 ms when a tip was hidden less than 1.5 s before it was asked for, else 500 ms. Kept
    // for the record: the tip shows on the frame after the focus arrives either way.
    int32_t GetDelay() const { return delay_; }
    int32_t GetCurrentTip() const { return current_; }
    KestSpriteBg* GetFace() { return face_.get(); }

private:
    ref_ptr<KestSpriteBg> face_;
    int32_t delay_ = 0;
    KestTimeCounter counter_;
    int32_t current_ = -1;
};
