// kesttool's previews: the commands that set the game up on a game folder and run its screens,
// a game or the minigame on the virtual clock. They work on a copy of the folder's saves and
// global data unless --keep-saves asks them to keep what the run wrote, and a preview that
// waits for input ends by itself once nothing has happened in it for a while:
//
//   KestGameSetup game(folder, MakePreviewApp);   // its frames are watched
//   IdleEnd idle;                                 // watches from Start on
//   game.Start(error); kp::headless::LoadScriptText(script); idle.Start();
//   events.menu = [&](...) { idle.Touch(); ... };  // what the command reports counts too
//   ... the run ends by the window's close ...
//   if (idle.Reached()) PrintLine(IdleEnd::Line());
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "game/app_class.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/play_wait.h"

namespace kesttool {

// Ends a preview by the idle rule (IdleLimitReached): once nothing has happened in it for
// kIdleLimitMs: no script line ran and none is left (a pending wait ends by its thing or its
// own time-out first), no page turned, no screen opened or closed, no song is in its first
// play-through (a looping one counts until it starts again) and the command reported no event
// (Touch). Then
// the run is ended the way the player would end it: the window's close button, its question
// answered OK as headless boxes are (Ending::kClose), or first Escape three times a second
// apart, which closes a popup, answers a question and leaves a page (Ending::kEscape), the
// close coming after. A run that is still going kCloses closes later (a screen that ignores
// the close, a question that keeps answering no) is stopped by the tool itself (GaveUp): the
// preview says so and ends with status 1. The frames are watched through the preview's
// application (PreviewApp), for the one IdleEnd started last.
//
//   } catch (KestAppQuitException&) {
//       return idle.EndOnQuit(PrintLine, "closed");
class IdleEnd {
public:
    enum class Ending { kClose, kEscape };
    explicit IdleEnd(Ending ending = Ending::kClose) : ending_(ending) {}
    ~IdleEnd();
    IdleEnd(const IdleEnd&) = delete;
    IdleEnd& operator=(const IdleEnd&) = delete;

    // The run starts now: the idle time counts from here, and frames are watched from now on.
    // Only once the game is set up: the engine's services looked up before they are published
    // would stay missing for the whole run.
    void Start();
    // Something happened (an event the command reported).
    void Touch();
    // True once the run had nothing more happen and was ended by this.
    bool Reached() const { return reached_; }
    // The line a preview prints when it ended so.
    static std::string Line();
    // The window closes sent before the tool stops a run that will not close.
    static constexpr uint32_t kCloses = 10;
    // True once the run did not close after kCloses closes and the tool stopped it.
    bool GaveUp() const { return gaveUp_; }
    // The failure line of such a stop (for kesttool::Fail).
    static std::string GaveUpLine();
    // How a screen preview ends by the window's quit, whoever asked for it (the input script's
    // close, the player's, the idle end's): Line() through `print` when the idle end asked,
    // then the command's close line `closed` and 0; a run the tool had to stop (GaveUp):
    // kesttool::Fail(GaveUpLine()) instead of the close line, 1. A close is the run's end at
    // every moment of it, as in the game, never a failure.
    int EndOnQuit(const std::function<void(const std::string&)>& print, const std::string& closed) const;

    // One frame of the run (PreviewApp::Step calls it for the watching IdleEnd).
    static void WatchFrame();

private:
    void Watch();
    void End(uint32_t now);

    Ending ending_;
    bool started_ = false;
    bool reached_ = false;
    bool gaveUp_ = false;
    uint32_t closes_ = 0;  // window closes sent
    uint32_t last_ = 0;    // when something last happened
    uint32_t next_ = 0;    // when the next ending step is due, once reached
    uint32_t step_ = 0;    // ending steps taken
    AvgRunActivity activity_;
};

// The game's application for a preview: every frame is watched by the IdleEnd started last.
class PreviewApp : public AppClass {
public:
    HRESULT Step() override;
};

// Makes a PreviewApp (a KestGameSetup maker).
AppClass* MakePreviewApp();

// Takes "--keep-saves" out of a command's words: with it, the run's saves and global data are
// written to the game folder's own (KestGameSetup::Saves::kFolder). Returns whether it was there.
bool TakeKeepSaves(Args& args);
// Whether the command took "--keep-saves": what its run writes goes into the game folder.
bool KeepsSaves();

}  // namespace kesttool
