// One game of the minigame in its phases, for AvgRunMinigame (which runs them in a modal loop)
// and for benchmarks that time a frame of play:
//
//   ZbGameRun game(1, 101, 5131, true, true);
//   if (game.Start()) {              // set-up, fade-in, chart and music
//       while (game.Turn()) KestRunFrame();
//       game.Finish();               // result, numbers, ranking, closing fade
//   }
//
// Every object of the game is held here by a reference; the root job drops a child that only
// the tree still holds at its next step, so once the object is gone (returned, or left by the
// application's quit exception) nothing of the game stays in the tree beyond the next frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "minigame/character.h"
#include "minigame/displays.h"
#include "minigame/key_check.h"
#include "minigame/snow_ball.h"
#include "minigame/staff_roll.h"

class IKCDBNode;
class IKInput;
class IKMusicMng;
class IKScPlayer;
class KestRootJob;

// The files of a song's table entry "music/<song>/": the music ("music/<filename>") and the chart
// ("score/<score>_h.zbs", or "_e.zbs" for the easy one; empty when the "score" String is empty:
// the song has no chart). False when the entry is missing or lacks its String "filename" or
// "score" (the game then ends at once).
bool ZbSongFiles(IKCDBNode* table, int32_t song, bool hard, std::string& musicFile, std::string& chartFile);

class ZbGameRun {
public:
    ZbGameRun(int32_t mode, int32_t song, int32_t background, bool hard, bool option);
    ~ZbGameRun();

    // The set-up in its order, the fade-in, the chart's notes and the music. False when the
    // song's entry is missing or lacks its String "filename" or "score": the game is over.
    bool Start();
    // One turn of the play loop before its frame; false when the game has ended.
    bool Turn();
    // After the play loop: the result of the mode, the closing fade.
    void Finish();

    const std::vector<ref_ptr<SnowBall>>& Notes() const { return notes_; }
    ZB_Score* GetScore() const { return score_.get(); }

private:
    void Add(KestJob* job, int32_t order);

    int32_t mode_, song_, background_;
    bool hard_, option_, escAllowed_, stockEnabled_;
    KestRootJob* root_ = nullptr;
    IKScPlayer* player_ = nullptr;
    IKMusicMng* music_ = nullptr;
    ref_ptr<IKInput> input_;  // the root hands out a reference: held for the run, then given back
    std::string musicFile_;
    int32_t lastMood_ = 1;
    bool positionSeen_ = false;
    const char* why_ = "music";

    ref_ptr<ZB_KeyCheck> keys_;
    ref_ptr<KestSpriteBg> back_;
    ref_ptr<ZB_ComboBall> combo_;
    ref_ptr<ZB_Cutin> cutin_;
    ref_ptr<KestSpriteBg> field_;
    ref_ptr<ZB_Gate> gates_[kZbLanes];
    ref_ptr<ZB_Score> score_;
    ref_ptr<ZBC_Main> dancer_;
    ref_ptr<ZB_StaffRoll_Text> staff_;
    ref_ptr<ZB_StaffRoll_Skip> skip_;
    std::vector<ref_ptr<SnowBall>> notes_;
    ref_ptr<KestSpriteBg> result_;
};
