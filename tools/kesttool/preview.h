// kesttool's previews: the commands that set the game up on a game folder and run its screens,
// a game or the minigame on the virtual clock. They work on a copy of the folder's saves and
// global data unless --keep-saves asks them to keep what the run wrote, and a preview driven by
// an input script ends by itself once the script has had nothing more to do for a while:
//
//   IdleEnd idle(script);                 // the script with its ending lines
//   kp::headless::LoadScriptText(idle.Script()); idle.Start();
//   ... the run ends by the window's close ...
//   if (idle.Reached()) PrintLine(IdleEnd::Line());
#pragma once
#include <cstdint>
#include <string>

#include "tools/kesttool/command.h"

namespace kesttool {

// Play after an input script's last line before a preview ends itself (virtual ms).
constexpr uint32_t kIdleLimitMs = 60000;

// The largest time of the script's lines (0 for none).
uint32_t LastScriptTime(const std::string& script);

// An input script followed by the lines that end the run kIdleLimitMs after its last line: the
// next message box (the question whether to quit) answered OK and the window closed, which
// ends every screen's and game's loop the way the player's close button does.
class IdleEnd {
public:
    explicit IdleEnd(const std::string& script);
    const std::string& Script() const { return script_; }
    // The script was loaded now: its times count from here.
    void Start();
    // True once the run has come to the ending lines.
    bool Reached() const;
    // The line a preview prints when it ended so.
    static std::string Line();

private:
    std::string script_;
    uint32_t at_ = 0;
    uint32_t base_ = 0;
};

// Takes "--keep-saves" out of a command's words: with it, the run's saves and global data are
// written to the game folder's own (KestGameSetup::Saves::kFolder). Returns whether it was there.
bool TakeKeepSaves(Args& args);

}  // namespace kesttool
