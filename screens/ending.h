// The ending: the staff roll (the scene fades to white with the music, then the credits play
// as the minigame's staff-roll mode) and the fin sequence (the closing picture with falling
// snow until a fresh press, then a fade to white, returning with the screen frozen).
//
//   AvgRunStaffRoll(finishedBefore);   // "$staffroll"
//   AvgRunFinSequence();               // the end of a played scenario
#pragma once

// The staff roll; `skipAllowed` lets Escape and the skip sign end it.
void AvgRunStaffRoll(bool skipAllowed);
// The closing picture with snow until a fresh press, then white over 3000 ms; returns frozen.
void AvgRunFinSequence();
