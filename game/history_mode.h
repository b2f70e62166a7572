// The game's history mode: the player pages back through the pages already read, in the
// game's own text window over a grey veil, hears their voices again and, when the setting
// "config/history/screen_replay" is "enable", sees each page's stage rebuilt behind the veil.
// The request "history" reaches it through the director's ShowHistory, which AvgDirector
// runs modally (history_mode.cpp). The toolbar's history bar talks to it only through keys of
// the player's local node:
//
//   "/system/history/active"            1 while the mode runs
//   "/system/history/enable/prev|next|voice"  what the bar's buttons may do (written here)
//   "/system/history/input/prev|next|play|stop"  the bar's presses (taken and reset here)
//
// Entry 0 of the history node is the newest page (the one on screen), higher numbers older.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/job.h"
#include "data/cdb.h"
#include "director/sc_voice_mng.h"
#include "render/sprite_effector.h"
#include "game/text_window.h"

class AvgDirector;
class IKScPlayer;

// One voice of a history entry waiting its turn.
struct HistoryVoiceRequest {
    std::string voice;     // file name under "voice/"
    std::string trueName;  // the speaker's true name (the per-speaker volume)
    int32_t volume = 0;    // the page's voice volume
};

// The pieces of an entry's voice text split at every "|" (found at character starts only, so
// a trail byte 0x7C is no separator); empty pieces are kept: "" is one empty piece.
std::vector<std::string> AvgSplitHistoryVoices(const char* voices);

// The voices of the shown entry, one after the other: a piece starts once the previous one has
// ended. It has a voice manager of its own, so the page's voices stay as they were.
class HistoryVoiceJob : public KestJob {
public:
    explicit HistoryVoiceJob(IKScPlayer* player);
    ~HistoryVoiceJob() override;

    void OnFrame() override;
    void OnDetach() override;

    // Replaces the queue by the pieces of voices (see AvgSplitHistoryVoices) and stops the
    // voice that plays.
    void QueueVoices(const char* voices, const char* trueName, int32_t volume);
    void StopVoice();

    const std::deque<HistoryVoiceRequest>& GetQueue() const { return queue_; }
    KestScVoiceMng* GetVoiceMng() { return voiceMng_.get(); }

private:
    std::deque<HistoryVoiceRequest> queue_;
    ref_ptr<KestScVoiceMng> voiceMng_;
};

// The history screen: its own text window showing the current entry, the index moved by the
// keys, the wheel and the history bar, the end flag set by Escape, the right button or the
// bar's stop button. The name keeps its historical spelling.
class HistoyScreenJob : public KestJob {
public:
    // Opens on the page before the current one (index 1), on entry 0 when there is only one,
    // and on -1 (nothing shown) for an empty history.
    HistoyScreenJob(IKScPlayer* player, IKCDBNode* history, AvgDirector* director);
    ~HistoyScreenJob() override;

    void OnAttachedToRoot() override;
    void OnFrame() override;
    void OnDetach() override;

    // The entry of the current index, or null.
    IKCDBNode* GetCurrentPage();
    // Shows entry i in the text window (and plays its voices when the voice replay setting is
    // on); an index without an entry does nothing.
    void ShowEntry(int32_t index);

    bool IsEnded() const { return end_; }
    int32_t GetIndex() const { return index_; }
    int32_t GetCount() const { return count_; }
    AVG_TextWindow* GetTextWindow() { return textWindow_.get(); }
    HistoryVoiceJob* GetVoiceJob() { return voiceJob_.get(); }

private:
    // The index after this frame's keys and bar presses.
    void ReadMoves();
    // The entry's voices from the first piece.
    void QueueEntryVoices(IKCDBNode* entry);
    IKCDBDataLong* LocalLong(const char* path);

    IKScPlayer* player_;  // not owned: the director's player outlives the mode
    ref_ptr<IKCDBNode> history_;
    int32_t count_ = 0;
    int32_t index_ = -1;
    ref_ptr<AVG_TextWindow> textWindow_;
    bool end_ = false;
    ref_ptr<IKCDBNode> input_;
    ref_ptr<HistoryVoiceJob> voiceJob_;
};

class KestStandMng;

// The effector that keeps the stage's picture under the history screen: a child of the screen
// job at order 5, active and frozen. Empty when it cannot be created.
ref_ptr<KestSpriteEffector> AvgAttachHistoryEffector(HistoyScreenJob* job);

// One page of screen replay: the effector lets the live stage through for two frames, the
// screen is frozen, the director builds the page's planes and the stands are laid out, then a
// 300 ms cross fade runs; when the screen's end flag is set meanwhile the fade ends at once.
// The effector is frozen again at the end. stands, effector and job may be null.
void AvgReplayHistoryPage(AvgDirector* director, IKCDBNode* page, KestStandMng* stands, KestSpriteEffector* effector,
                          HistoyScreenJob* job);

// The play tool's view of the mode, through the interface watcher (game/ui_events.h): one line
// per event, "history open <count> at <index>", "history show <index> line <n>", "history voice
// <name>" (a piece that started), "history close".
void AvgHistoryEvent(const std::string& line);
