// kesttool scenario words and the script reference (SCRIPTING.md): the reference's word list is
// the command's output, and every word the interpreter, a menu block or the game accepts is in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/avg_director.h"
#include "scenario/sc_word_list.h"
#include "support/support.h"

namespace {

std::string ReferenceSection() {
    const std::string text = kest_test::ReadFile(std::string(KEST_SOURCE_DIR) + "/SCRIPTING.md");
    const std::string begin = "<!-- words:begin -->\n";
    const size_t from = text.find(begin);
    const size_t to = text.find("<!-- words:end -->");
    if (from == std::string::npos || to == std::string::npos || to < from) return "(no marked section)";
    return text.substr(from + begin.size(), to - from - begin.size());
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
    ASSERT_GT(words.size(), 40u);
    const std::string section = ReferenceSection();
    for (const std::string& word : words) {
        EXPECT_NE(section.find("| `" + word + "` |"), std::string::npos) << word;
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
                              "about words the game runs itself"}) {
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
    }
    // The README's part on writing a game points to it.
    EXPECT_NE(kest_test::ReadFile(std::string(KEST_SOURCE_DIR) + "/README.md").find("(SCRIPTING.md)"), std::string::npos);
}

}  // namespace
