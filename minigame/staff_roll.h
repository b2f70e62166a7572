// The ending's staff roll over the play field of a mode-0 game: ZB_StaffRoll_Text scrolls the
// staff text ("pic/parts/staffroll/text.pgx") up in step with the music, and ZB_StaffRoll_Skip
// blinks the sign ("skip.pgx") that tells the player Esc ends the roll. Both stay at (0, 0):
// their pictures are laid out for the whole screen.
//
//   ref_ptr<ZB_StaffRoll_Text> text(new ZB_StaffRoll_Text());
//   root->AddChild(text.get(), 25);
//   music->PlayFile(...);
//   text->SetState(ZB_StaffRoll_Text::kScrolling);
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

class ZB_StaffRoll_Text : public KestSprite {
public:
    enum : int32_t { kWaiting = 0, kScrolling = 1, kFinished = 2 };
    // The music time the whole scroll takes, whatever the song's length.
    static constexpr int32_t kScrollMs = 93000;

    ZB_StaffRoll_Text();
    ~ZB_StaffRoll_Text() override;
    // While scrolling: the picture stands at y = end y x (position / 93000), truncated toward
    // zero, and at end y from 93000 ms of music on, when the roll is finished.
    void OnFrame() override;

    // The game sets kScrolling right after it starts the music.
    void SetState(int32_t state) { state_ = state; }
    int32_t GetState() const { return state_; }
    int32_t GetEndY() const { return endY_; }
    KestSpriteBg* GetText() const { return text_.get(); }

private:
    ref_ptr<KestSpriteBg> text_;
    int32_t state_ = kWaiting;
    int32_t endY_ = 0;
};

class ZB_StaffRoll_Skip : public KestSprite {
public:
    ZB_StaffRoll_Skip();
    ~ZB_StaffRoll_Skip() override;
    // Blinks with a 2000 ms period: shown for t mod 2000 <= 1000, hidden for the rest.
    void OnFrame() override;

    KestSpriteBg* GetSign() const { return sign_.get(); }

private:
    ref_ptr<KestSpriteBg> sign_;
    KestTimeCounter blink_;
};
