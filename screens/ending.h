// The ending: the staff roll that the script's "$staffroll" runs, played as a staff-roll game
// of the minigame with the credits scrolling over it.
//
// Not built yet: AvgRunStaffRoll is a stand-in that records its call (game/stand_in_log.h) as
// "AvgRunStaffRoll <skip allowed 0|1>" and returns at once.
#pragma once

// Runs the staff roll as a modal screen; skipAllowed lets Escape and the skip sign end it.
void AvgRunStaffRoll(bool skipAllowed);
