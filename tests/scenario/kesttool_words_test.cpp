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

}  // namespace
