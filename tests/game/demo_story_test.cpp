// The demo shows what its story says: the backgrounds of the scenes a player reaches by the
// story's choices fit their pages' text, read from the generated scripts by the engine's table
// reader; and the stage label's pages come in the story's order when the game plays them.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;

// One generated script file with the columns the stage walk reads.
struct Script {
    KestCsvRead table;
    int32_t line = -1, seq = -1, bg = -1;
};

bool LoadScript(const std::string& name, Script& script) {
    std::string bytes = kest_test::ReadFile(fs::path(KEST_GAME_BUILD_DIR) / "data/scenario" / (name + ".csv"));
    ref_ptr<KestMemStream> stream(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (bytes.empty() || !script.table.LoadStream(stream.get())) return false;
    for (int32_t c = 0; c < script.table.GetColumnCount(0); ++c) {
        const std::string head = script.table.GetText(c, 0);
        if (head == "%line%") script.line = c;
        if (head == "%seq%") script.seq = c;
        if (head == "%bg%") script.bg = c;
    }
    return script.line >= 0 && script.seq >= 0 && script.bg >= 0;
}

// The page of script line `line`: the label it stands under (the nearest "@", "&" or "*" row
// above it) and the background it shows, as the game restores a stage: the row's own %bg%,
// else the nearest one above it in its label (an "@" or "&" row ends the walk, a "*" row is
// passed over). 0: none.
int32_t ShownBackground(const Script& script, int32_t line, std::string& label) {
    const KestCsvRead& t = script.table;
    int32_t row = -1;
    for (int32_t r = 1; r < t.GetRows() && row < 0; ++r) {
        if (t.GetText(script.line, r) == std::to_string(line)) row = r;
    }
    label.clear();
    int32_t shown = 0;
    for (int32_t r = row; r >= 1; --r) {
        const std::string seq = t.GetText(script.seq, r);
        const char kind = seq.empty() ? '\0' : seq[0];
        if (label.empty() && (kind == '@' || kind == '&' || kind == '*')) label = seq;
        if (shown == 0 && kind != '*' && kind != '#' && !t.GetText(script.bg, r).empty()) shown = t.GetInt(script.bg, r);
        if (kind == '@' || kind == '&') break;
    }
    return row < 0 ? -1 : shown;
}

// The demo's backgrounds: 1 the station front in the morning, 2 the square at sunset with its
// fountain, 3 the square at night under the moon.
TEST(DemoStory, ThePagesStandBeforeTheBackgroundsTheirTextNames) {
    const struct {
        const char* file;
        int32_t line;
        const char* label;
        int32_t background;
        const char* why;
    } cases[] = {
        {"q47", 5, "@q47_start", 2, "the two walk to the fountain at sunset"},
        {"q47", 102, "@q47_start", 1, "the morning station comes back to mind"},
        {"q47", 104, "@q47_start", 2, "back at the fountain"},
        {"q47", 26, "*fountain", 2, "「……やっぱり、ここにいたんだね」 at the fountain"},
        {"q47", 29, "@q47_event", 2, "the fountain scene"},
        {"q47", 34, "*talk_past", 2, "「子どものころ、ここでよく遊んだね」 at the fountain"},
        {"q48", 4, "@q48_start", 3, "the moonlit second chapter"},
        {"q48", 6, "@q48_start", 3, "the close-up stands in the night"},
        {"q48", 7, "@q48_start", 3, "ヌエリ's close-up"},
        {"q48", 8, "@q48_start", 3, "the close-up ends in the night"},
        {"q46", 10, "@q46_stage", 2, "only the wind is left in the square"},
        {"q46", 12, "@q46_stage", 2, "the evening fountain"},
    };
    Script q46, q47, q48;
    ASSERT_TRUE(LoadScript("q46", q46));
    ASSERT_TRUE(LoadScript("q47", q47));
    ASSERT_TRUE(LoadScript("q48", q48));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + ": " + c.why);
        const Script& script = std::string(c.file) == "q46" ? q46 : (std::string(c.file) == "q47" ? q47 : q48);
        std::string label;
        EXPECT_EQ(ShownBackground(script, c.line, label), c.background);
        EXPECT_EQ(label, c.label);
    }
}

// The stage label as the game plays it: the shadow that comes back to the fountain, then 灯里's
// bow (a macro's page, called from the next page's effect cell), then her words; the pages
// numbered in the order they show.
TEST(DemoStory, TheStageLabelBowsAfterTheShadowComesBack) {
    kest_test::TempDir dir;
    game_test::MakeLayoutFolder(dir, "folders");
    const kest_test::ToolRun run = game_test::PlayGame(dir, "--auto --label q46_stage");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> pages;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("page ", 0) != 0) continue;
        const size_t position = line.find(' ', 5);
        EXPECT_EQ(line.substr(5, position - 5), std::to_string(pages.size() + 1)) << line;
        pages.push_back(line.substr(position + 1, line.find(' ', position + 1) - position - 1));
    }
    ASSERT_GE(pages.size(), 3u) << run.out;
    EXPECT_EQ(std::vector<std::string>(pages.end() - 3, pages.end()),
              (std::vector<std::string>{"q46_stage:12", "q46_bow:16", "q46_stage:13"}))
        << run.out;
    EXPECT_NE(run.out.find("ended at $exit after " + std::to_string(pages.size()) + " pages\n"), std::string::npos) << run.out;
}

}  // namespace
