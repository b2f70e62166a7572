// The stands of a history replay: the replayed pages' stands stand in a stand manager of the
// replay's own while the page's own wait hidden under them (their moves run on unseen), and the
// page's come back as they are when the replay ends. Both the engine's backlog and the game's
// history mode replay a page's stage so; without it the live stands (a held character above
// all) would show through the replayed page.
//
//   KestReplayStands stands(director);   // keeps the page's manager
//   stands.Begin();                      // the replay's own manager takes its place
//   stands.HidePage();                   // once the replay shows a stage of its own
//   ... lay out a replayed page in stands.Own() ...
//   stands.End();                        // also when the application quits inside the replay
#pragma once
#include "core/object.h"
#include "director/stand_mng.h"

class KestScDirector;

class KestReplayStands {
public:
    explicit KestReplayStands(KestScDirector* director);
    KestReplayStands(const KestReplayStands&) = delete;
    KestReplayStands& operator=(const KestReplayStands&) = delete;

    // Puts a stand manager of the replay's own in the director's place; nothing when the
    // director has none (a stage that was never started).
    void Begin();
    // Hides the page's stands under the replay.
    void HidePage();
    KestStandMng* Own() { return own_.get(); }
    // Lets the replay's manager go with its stands and puts the page's back, shown again if
    // HidePage hid them. Runs once; later calls do nothing.
    void End();

private:
    KestScDirector* director_;
    ref_ptr<KestStandMng> kept_;
    ref_ptr<KestStandMng> own_;
    bool hid_ = false;
};
