// The tallies, the result numbers and the ranking of a game (see minigame_result.h).
#include "minigame/minigame_result.h"

#include <algorithm>
#include <string>

#include "core/counter.h"
#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "minigame/events.h"
#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"
#include "scenario/sc_player.h"
#include "sprite/sprite_bg.h"

namespace {

// Closes a finished game: note kinds become tallies, the tallies roll up on screen, and in free
// play the score enters the stored ranking and its rows slide in. The caller runs these steps in
// that order. Both screens are modal loops that run frames themselves and read the same input, so
// the first drains its press before returning. Without a root job the sprites are simply not
// attached.
KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

bool Pressed(IKInput* input) { return input != nullptr && input->AnyPressed(); }

}  // namespace

ZbTallies ZbCountTallies(const std::vector<ref_ptr<SnowBall>>& notes, int32_t score) {
    ZbTallies t;
    t.score = score;
    int32_t run = 0;
    for (const auto& note : notes) {
        const int32_t kind = note->GetKind();
        if (kind == 2 || kind == 1) {
            ++(kind == 2 ? t.best : t.better);
            // The run is raised before it is compared, so this note counts; a later break leaves
            // the maximum alone. Kinds 2, 1, 0, 2 give best 2, better 1, poor 1 and combo 2.
            t.maxCombo = std::max(t.maxCombo, ++run);
        } else {
            ++t.poor;
            run = 0;
        }
    }
    return t;
}

std::vector<int32_t> ZbInsertRanking(IKCDBNode* global, int32_t song, int32_t score) {
    std::vector<int32_t> rows(10, 0);
    int32_t carried = score;
    for (int k = 0; k < 10; ++k) {
        const std::string path = "ranking/" + std::to_string(song) + "/" + std::to_string(k);
        IKCDBDataLong* stored = global != nullptr ? global->FindLong(path.c_str()) : nullptr;
        const int32_t old = stored != nullptr ? stored->Get() : 0;
        // From the first row it reaches, the score displaces each old value into the next turn.
        // With 900, 500, 100 stored, a score of 500 gives 900, 500, 500, 100. An absent row reads
        // as 0, and with no node the score simply lands in the first row.
        if (old <= carried) {
            rows[k] = carried;
            carried = old;
        } else {
            rows[k] = old;
        }
        if (global != nullptr) global->GetLong(path.c_str())->Set(rows[k]);
    }
    return rows;
}

ref_ptr<EndingNum> ZbShowResultNumbers(const ZbTallies& tallies, IKInput* input) {
    KestFadeAndWait(new SfCrossFade(4), 0);
    ref_ptr<EndingNum> numbers(new EndingNum());
    if (KestRootJob* root = Root()) root->AddChild(numbers.get(), 101);
    numbers->SetValues(tallies.best, tallies.better, tallies.poor, tallies.maxCombo, tallies.score);
    numbers->Start();
    while (numbers->GetStep() < 12) {
        KestRunFrame();
        if (Pressed(input)) numbers->Finish();
    }
    // The press that settled the numbers must not reach the next screen.
    while (Pressed(input)) KestRunFrame();
    return numbers;
}

void ZbShowRanking(int32_t song, int32_t score, KestSpriteBg* result, IKInput* input) {
    IKScPlayer* player = AvgGetScPlayer();
    const std::vector<int32_t> rows = ZbInsertRanking(player != nullptr ? player->GetGlobalNode() : nullptr, song, score);
    std::string line = "ranking " + std::to_string(song);
    for (int32_t r : rows) line += " " + std::to_string(r);
    ZbEvent(line);
    if (result != nullptr) result->SelectCell(1);

    ref_ptr<RankingNum> shown[10];
    int32_t startX[10];
    for (int k = 0; k < 10; ++k) {
        shown[k] = new RankingNum(k + 1);
        shown[k]->SetValue(rows[k]);
        // Even rows start 800 to the right and odd rows 800 to the left; both ease to x 0, at
        // heights 50 to 500.
        startX[k] = k % 2 == 0 ? 800 : -800;
        shown[k]->SetPosition(startX[k], 50 + 50 * k, 0);
        if (KestRootJob* root = Root()) root->AddChild(shown[k].get(), 110);
    }
    KestTimeCounter slide;
    slide.Reset();
    for (;;) {
        const int32_t t = slide.GetTime();
        for (int k = 0; k < 10; ++k) shown[k]->SetPosition(KestEaseValue<int32_t>(0, 1000, t, startX[k], 0), 50 + 50 * k, 0);
        if (Pressed(input)) break;
        KestRunFrame();
    }
}
