// The dancing character beside the lanes: ZBC_Main shows the player's mood (how full the gauge
// is) on its face and, while the song plays, sways its head, hair and body on a background
// that changes every second. With "game/effect" other than 1 in the player's global node it is
// one still picture ("c_trial.pgx") whose cell follows the mood instead.
//
//   ref_ptr<ZBC_Main> dancer(new ZBC_Main());
//   dancer->SetPosition(x, y, 0);
//   root->AddChild(dancer.get(), 20);
//   dancer->SetMood(2);
//   dancer->StopDance();   // head, hair and body each come to rest at angle 0
//
// Every swing alternates half-swings of 1000 ms kept in a time counter (elapsed ms, direction
// 0/1 as its user value); a frame past 1000 ms carries the remainder into the next half-swing.
// Pictures lie in "pic/parts/game/"; a turning part turns about the left/top of its picture's
// "%center" layer.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

// The weight of a half-swing at t ms (clamped to 0..1000): (cos(pi - pi t / 1000) + 1) / 2 in
// single precision with pi = 3.141592, rising from 0 to 1.
float ZbcSwingWeight(int32_t t);
// A picture sprite of a picture by name whose origin is the left/top of its "%center" layer
// (0, 0 without that layer).
ref_ptr<KestSpriteBg> ZbcCentredPicture(const char* name);
// Turns a sprite by a radians about its origin with a fresh transform.
void ZbcTurn(KestSprite* sprite, float a);
// The end of a swing's frame: past 1000 ms of elapsed time the counter starts the next
// half-swing, in the other direction, with the time beyond 1000 ms already elapsed.
void ZbcAdvanceSwing(KestTimeCounter& counter, int32_t elapsed);
// One frame of a hair or body swing: the angle between `start` and -`start` (direction 0;
// the other way in direction 1) at the counter's time, weighted by ZbcSwingWeight. With a stop
// requested, an angle at 0 or on the near side of 0 (<= 0 in direction 0, >= 0 in direction 1)
// ends the swing: done, angle 0. Then the counter advances.
float ZbcSwingFrame(KestTimeCounter& counter, float start, bool stop, bool& done);

// The background: "c_bg.pgx" cycling through its six cells, one per second.
class ZBC_Bg : public KestSprite {
public:
    ZBC_Bg();
    ~ZBC_Bg() override;
    void OnFrame() override;

    int32_t GetCell() const { return counter_.GetUserValue(); }
    KestSpriteBg* GetPicture() const { return picture_.get(); }

private:
    KestTimeCounter counter_;  // user value: the cell
    ref_ptr<KestSpriteBg> picture_;
};

// The hair strand on top of the head; it moves only with the face.
class ZBC_AfoGe : public KestSprite {
public:
    ZBC_AfoGe();
    ~ZBC_AfoGe() override;
    KestSpriteBg* GetPicture() const { return picture_.get(); }

private:
    ref_ptr<KestSpriteBg> picture_;
};

// The face ("c_face.pgx", one cell per mood, starting at cell 1) with the strand above it.
class ZBC_Face : public KestSprite {
public:
    ZBC_Face();
    ~ZBC_Face() override;
    KestSpriteBg* GetPicture() const { return picture_.get(); }

private:
    ref_ptr<KestSpriteBg> picture_;
    ref_ptr<ZBC_AfoGe> strand_;
};

// The two hair strands at the sides of the face, swinging about their own centres on top of
// the head's sway. Its counter starts at -250 ms, so the hair trails the head.
class ZBC_Hair : public KestSprite {
public:
    ZBC_Hair();
    ~ZBC_Hair() override;
    void OnFrame() override;

    void RequestStop() { stop_ = true; }
    bool IsDone() const { return done_; }
    KestSpriteBg* GetRight() const { return right_.get(); }
    KestSpriteBg* GetLeft() const { return left_.get(); }

private:
    KestTimeCounter counter_;  // user value: the direction
    ref_ptr<KestSpriteBg> right_;
    ref_ptr<KestSpriteBg> left_;
    bool stop_ = false;
    bool done_ = false;
};

// The legs; they stand still under the swaying body.
class ZBC_Leg : public KestSprite {
public:
    ZBC_Leg();
    ~ZBC_Leg() override;

private:
    ref_ptr<KestSpriteBg> left_;
    ref_ptr<KestSpriteBg> right_;
};

// The body, swaying about its "%center" above the legs.
class ZBC_Body : public KestSprite {
public:
    ZBC_Body();
    ~ZBC_Body() override;
    void OnFrame() override;

    void RequestStop() { stop_ = true; }
    bool IsDone() const { return done_; }
    KestSpriteBg* GetPicture() const { return picture_.get(); }

private:
    ref_ptr<KestSpriteBg> picture_;
    ref_ptr<ZBC_Leg> legs_;
    bool stop_ = false;
    bool done_ = false;
    KestTimeCounter counter_;  // user value: the direction
};

class ZBC_Main : public KestSprite {
public:
    ZBC_Main();
    ~ZBC_Main() override;
    void OnFrame() override;

    // Moods 0..3 select that cell of the face (animated) or of the still picture; a cell past
    // the picture's last shows the last. Returns the picture sprite's result.
    HRESULT SetMood(int32_t mood);
    void StopDance();

    bool IsDancing() const { return dancing_; }
    bool IsStopRequested() const { return stop_; }
    ZBC_Face* GetFace() const { return face_.get(); }
    ZBC_Bg* GetBg() const { return bg_.get(); }
    ZBC_Body* GetBody() const { return body_.get(); }
    ZBC_Hair* GetHair() const { return hair_.get(); }
    KestSpriteBg* GetStill() const { return still_.get(); }

private:
    KestTimeCounter counter_;  // user value: the direction
    ref_ptr<ZBC_Face> face_;
    ref_ptr<ZBC_Bg> bg_;
    ref_ptr<ZBC_Body> body_;
    ref_ptr<ZBC_Hair> hair_;
    bool dancing_ = false;
    bool stop_ = false;
    ref_ptr<KestSpriteBg> still_;
};
