// The end of a free-play or staff-roll game: the tallies of the notes, the result numbers and
// the free-play ranking of a song (ten best scores, best first, in the player's global node).
#pragma once
#include <cstdint>
#include <vector>

#include "minigame/result_numbers.h"
#include "minigame/snow_ball.h"

class IKInput;
class IKCDBNode;
class KestSpriteBg;

struct ZbTallies {
    int32_t best = 0, better = 0, poor = 0, maxCombo = 0, score = 0;
};

// Over the notes in chart order: kind 2 a best, kind 1 a better (both extend the run), any
// other kind (poor, miss, never judged) a poor that ends the run. `score` is taken as given.
ZbTallies ZbCountTallies(const std::vector<ref_ptr<SnowBall>>& notes, int32_t score);

// Puts the score into the song's rows "ranking/<song>/0..9" of the node: above every equal
// score, the rows below moving down one and the tenth dropping out; a score below all ten
// leaves them. Every row is written. Returns the ten rows.
std::vector<int32_t> ZbInsertRanking(IKCDBNode* global, int32_t song, int32_t score);

// The result numbers in the root job (order 101), rolling until they settle or a press
// settles them, then frames while the press is still fresh. The numbers stay in the tree.
ref_ptr<EndingNum> ZbShowResultNumbers(const ZbTallies& tallies, IKInput* input);

// The ranking: the score inserted, the result picture on cell 1, ten rows sliding in from
// the sides over 1000 ms (order 110) until a press. The rows leave the tree at the next frame.
void ZbShowRanking(int32_t song, int32_t score, KestSpriteBg* result, IKInput* input);
