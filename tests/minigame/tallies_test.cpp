// The tallies of a game's result: counted over the notes in chart order (not in the order
// they were judged), a note never judged counted poor and breaking the run, and the score
// taken as given (the score digits' total).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minigame/minigame_result.h"
#include "minigame_fixture.h"

namespace {

using minigame_test::MinigameTest;

TEST_F(MinigameTest, TalliesFollowTheChartOrder) {
    // Each note in chart order: its time and how it is pressed (B best, b better, p poor;
    // u: its time never comes, so it is never judged).
    struct Planned {
        int64_t time;
        char press;
    };
    const struct {
        std::vector<Planned> notes;
        ZbTallies expected;  // best, better, poor, max combo, score
    } cases[] = {
        // Judged best, poor, best, best in time order (a run of 2); in chart order the poor
        // comes last (a run of 3).
        {{{10000, 'B'}, {12000, 'B'}, {13000, 'B'}, {11000, 'p'}}, {3, 0, 1, 3, 777}},
        // Without the unjudged note the run would be 3.
        {{{10000, 'b'}, {30000, 'u'}, {11000, 'B'}, {12000, 'B'}}, {2, 1, 1, 2, 777}},
        {{{30000, 'u'}, {30000, 'u'}}, {0, 0, 2, 0, 777}},
        {{}, {0, 0, 0, 0, 777}},
    };
    for (const auto& c : cases) {
        std::vector<ref_ptr<SnowBall>> notes;
        for (size_t i = 0; i < c.notes.size(); ++i) notes.push_back(Note(static_cast<int>(i), c.notes[i].time));
        for (int32_t position = 6000; position <= 14000; position += 100) {
            std::vector<uint32_t> down;
            for (size_t i = 0; i < c.notes.size(); ++i) {
                const int d = c.notes[i].press == 'B' ? 0 : c.notes[i].press == 'b' ? 100 : c.notes[i].press == 'p' ? 200 : -1;
                if (d >= 0 && position == c.notes[i].time + d) down.push_back(kZbDefaultKeys[i]);
            }
            Frame(position, down);
        }
        const ZbTallies t = ZbCountTallies(notes, 777);
        const std::string what = std::to_string(c.notes.size()) + " notes";
        EXPECT_EQ(t.best, c.expected.best) << what;
        EXPECT_EQ(t.better, c.expected.better) << what;
        EXPECT_EQ(t.poor, c.expected.poor) << what;
        EXPECT_EQ(t.maxCombo, c.expected.maxCombo) << what;
        EXPECT_EQ(t.score, c.expected.score) << what;
        for (auto& n : notes) n->RemoveFromParent();
    }
}

}  // namespace
