// The end-to-end runs' shared checker: the allowlist beside the tests is well formed, and a
// not-found line is explained only by an entry of its layout whose name matches it.
#include "run_checks.h"

using namespace game_test;

namespace {

TEST(RunChecks, TheAllowlistGivesEveryEntryALayoutAndAReason) {
    std::vector<std::string> bad;
    const std::vector<NotFoundEntry> entries =
        ParseNotFoundAllowlist(kest_test::ReadFile(std::filesystem::path(KEST_SOURCE_DIR) / "tests/game/not_found_allowlist.txt"), &bad);
    EXPECT_TRUE(bad.empty()) << bad.front();
    EXPECT_FALSE(entries.empty());
    ParseNotFoundAllowlist("both save/x.sav\nsomewhere a.pgx why\n# comment\n\nfolders a.pgx why not\n", &bad);
    EXPECT_EQ(bad, (std::vector<std::string>{"both save/x.sav", "somewhere a.pgx why"}));
}

TEST(RunChecks, ANotFoundLineIsExplainedOnlyByAnEntryOfItsLayout) {
    const std::vector<NotFoundEntry> entries = ParseNotFoundAllowlist(
        "both save/data0000.sav first run\narchives scenario/*.csv archive probes\nfolders pic/a*b.pgx test\n");
    const struct {
        const char* layout;
        const char* name;
        bool explained;
    } cases[] = {
        {"folders", "save/data0000.sav", true},   {"archives", "save/data0000.sav", true},
        {"archives", "scenario/q47.csv", true},   {"folders", "scenario/q47.csv", false},
        {"archives", "scenario/sub/q47.csv", false},  // '*' stays inside one folder level
        {"archives", "scenario/q47.csvx", false}, {"folders", "pic/ab.pgx", true},
        {"folders", "pic/axxb.pgx", true},        {"folders", "pic/a/b.pgx", false},
        {"folders", "save/data0001.sav", false},
    };
    for (const auto& c : cases) {
        const std::string err = std::string("other line\nstream: not found: ") + c.name + "\n";
        EXPECT_EQ(UnexplainedNotFound(err, c.layout, entries).empty(), c.explained) << c.layout << " " << c.name;
    }
}

}  // namespace
