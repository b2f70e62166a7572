// kesttool scenario words and the script reference (SCRIPTING.md): the reference's word list is
// the command's output, and every word the interpreter, a menu block, the game or a page's effect
// lines accept is in it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "director/effect_words.h"
#include "game/app_class.h"
#include "game/avg_director.h"
#include "platform/text.h"
#include "sprite/sc_text_marks.h"
#include "scenario/sc_word_list.h"
#include "support/support.h"

namespace {

// The text of SCRIPTING.md between "<!-- <name>:begin -->" and "<!-- <name>:end -->".
std::string MarkedSection(const std::string& name) {
    const std::string text = kest_test::ReadFile(std::string(KEST_SOURCE_DIR) + "/SCRIPTING.md");
    const std::string begin = "<!-- " + name + ":begin -->\n";
    const size_t from = text.find(begin);
    const size_t to = text.find("<!-- " + name + ":end -->");
    if (from == std::string::npos || to == std::string::npos || to < from) return "(no marked section)";
    return text.substr(from + begin.size(), to - from - begin.size());
}

std::string ReferenceSection() { return MarkedSection("words"); }

// The CP932 text a page shows for a text of the script (each appended segment in turn).
std::string Shown(const std::string& utf8) {
    std::string sjis;
    EXPECT_TRUE(kp::Utf8ToSjis(utf8, sjis)) << utf8;
    std::string shown;
    EXPECT_EQ(KestScExpandMarks([&](const char* text, const char*) { shown += text; }, sjis.c_str(), nullptr), 0);
    return shown;
}

// The cells of a markdown table row "| `a` | `b` | `c` |" without their back quotes.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    size_t at = row.find("| `");
    while (at != std::string::npos) {
        const size_t end = row.find("` |", at + 3);
        if (end == std::string::npos) break;
        cells.push_back(row.substr(at + 3, end - at - 3));
        at = row.find("| `", end + 2);
    }
    return cells;
}

TEST(KesttoolWords, TheReferenceHoldsTheCommandsOutput) {
    kest_test::TempDir dir;
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario words");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReferenceSection(), run.out)
        << "SCRIPTING.md is out of date: put the output of `kesttool scenario words` between its markers";
}

TEST(KesttoolWords, EveryAcceptedWordIsInTheReference) {
    std::vector<std::string> words = AvgDirector::CommandWords();
    for (const KestScWordInfo& word : KestScInterpreterWords()) words.push_back(word.word);
    for (const std::string& word : KestScMenuBlockWords()) words.push_back(word);
    for (const KestEffectWord& word : KestEffectWords()) words.push_back(word.word);
    ASSERT_GT(words.size(), 40u);
    const std::string section = ReferenceSection();
    for (const std::string& word : words) {
        EXPECT_NE(section.find("| `" + word + "` |"), std::string::npos) << word;
    }
}

// The picture-mark table lists exactly the marks the text layer converts, each with the picture
// the game's text font draws for it, and its way to show the characters does show them.
TEST(KesttoolWords, ThePictureMarkTableIsTheTextLayersMarks) {
    std::vector<std::vector<std::string>> rows;
    const std::string section = MarkedSection("picture-marks");
    for (size_t at = 0, end; (end = section.find('\n', at)) != std::string::npos; at = end + 1) {
        std::vector<std::string> cells = Cells(section.substr(at, end - at));
        if (cells.size() == 3) rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), std::size(kKestScFaceMarks)) << section;
    for (size_t i = 0; i < rows.size(); ++i) {
        const KestScFaceMark& mark = kKestScFaceMarks[i];
        SCOPED_TRACE(mark.text);
        EXPECT_EQ(rows[i][0], mark.text);
        const char* picture = AvgTextGlyphPicture(mark.code);
        EXPECT_EQ(rows[i][1], picture != nullptr ? picture : "(no picture)");
        const std::string code{static_cast<char>(mark.code >> 8), static_cast<char>(mark.code & 0xFF)};
        EXPECT_EQ(Shown(rows[i][0]), code);
        EXPECT_EQ(Shown(rows[i][2]), kp::Lit(mark.text)) << rows[i][2];
    }
}

// Everything the game's code says it needs of the tables is named in the reference, under the
// word that needs it.
TEST(KesttoolWords, TheReferenceNamesWhatTheGameItselfNeeds) {
    const std::string section = MarkedSection("game-needs");
    for (const AvgDirector::ScriptNeed& need : AvgDirector::ScriptNeeds()) {
        if (need.name.empty()) continue;  // a label named by a parameter
        const std::string word = need.word.empty() ? "**Every new game**" : "**`" + need.word + "`**";
        const size_t at = section.find(word);
        ASSERT_NE(at, std::string::npos) << need.word;
        const size_t end = section.find("\n- ", at);
        EXPECT_NE(section.substr(at, end - at).find("`" + need.name + "`"), std::string::npos)
            << need.name << " under " << word;
    }
}

// The reference covers what a script writer needs besides the words: every table, the file
// format and its conversion, the row kinds, the start label, the marks, input scripts and the
// check report's forms.
TEST(KesttoolWords, TheReferenceCoversEveryTopic) {
    const std::string text = kest_test::ReadFile(std::string(KEST_SOURCE_DIR) + "/SCRIPTING.md");
    for (const char* topic : {"`_project`", "`_bg`", "`_cg`", "`_music`", "`_stand`", "`_event`", "`_variable`",
                              "`_define`", "`%line%`", "`%seq%`", "`%text%`", "CR LF", "iconv -f UTF-8 -t CP932",
                              "`@name`", "`&name`", "`*name`", "**`↓` rows**", "**Pages**", "`@q47_start`",
                              "`＜湊＠名＞`", "`<!name>`", "<ms> key <vk> down|up", "<ms> capture <file.png>",
                              "■[エラー発生:       2行目(↓)]", "`[q47(24):18] <message>`",
                              "about words the game runs itself", "## Chapters and endings", "`$exit true`",
                              "## What the game itself needs", "`%%battle1_clear`",
                              "## The title, the logo and the window caption", "`pic/parts/title/title_logo.pgx`",
                              "a double\n  quote inside it is doubled", "the header is row 0",
                              "iconv -f UTF-8 -t CP932 -o q50.cp932 q50.txt &&"}) {
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
    }
    // The README's part on writing a game points to it.
    EXPECT_NE(kest_test::ReadFile(std::string(KEST_SOURCE_DIR) + "/README.md").find("(SCRIPTING.md)"), std::string::npos);
}

}  // namespace
