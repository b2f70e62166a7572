// The loop rules of the scenario tools' runs: the state rule's states are compared whole, so
// that states whose hashes meet are still told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kesttool/loop_states.h"

namespace {

// Every image hashes alike: the states are still told apart by what they hold, and a state
// seen before is found with the number it was first seen with, until they are forgotten.
TEST(LoopStates, StatesWhoseHashesMeetAreNotTheSame) {
    struct OneHash {
        size_t operator()(const std::string&) const { return 7; }
    };
    kesttool::LoopStates<OneHash> states;
    const struct {
        std::vector<std::string> parts;
        uint32_t number;
        uint32_t found;  // 0: a new state
    } cases[] = {
        {{"main(3)", "n=1", "tables"}, 1, 0},
        {{"main(3)", "n=2", "tables"}, 2, 0},
        {{"main(4)", "n=1", "tables"}, 3, 0},
        // The parts are kept apart: the same bytes split otherwise are another state.
        {{"main(3)n", "=1", "tables"}, 4, 0},
        {{"main(3)", "n=2", "tables"}, 5, 2},
        {{"main(3)", "n=1", "tables"}, 6, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(states.Find(c.parts, c.number), c.found) << c.number;
    states.Clear();
    EXPECT_EQ(states.Find({"main(3)", "n=1", "tables"}, 7), 0u);
    EXPECT_EQ(states.Find({"main(3)", "n=1", "tables"}, 8), 7u);
}

}  // namespace
