// kesttool scenario play with choice menus and the page check, end to end on a small game
// folder: --answers decides a menu, a click on the second entry does, a disabled entry cannot
// be chosen, and --check prints each problem of the pages the run reaches as a "check" line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/support.h"

namespace {

class KesttoolPlayMenu : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(Game() / "module");
        for (const char* m : {"loader.dll", "secure.dll"}) {
            fs::copy_file(fs::path(KEST_GAME_BUILD_DIR) / "module" / m, Game() / "module" / m);
        }
        kest_test::WriteFile(Game() / "voice" / "a.wav", "RIFF");
        Write("scenario/_project.csv", "%filename%\nmain\n");
        Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n");
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n1,cg1.pgx,\n");
    }
    // The script: pages with problems for the check, then a menu of two entries.
    void Script(const std::string& menuRows) {
        std::string longName, longText;
        for (int i = 0; i < 100; ++i) longName += "名";
        for (int i = 0; i < 400; ++i) longText += "文";
        Write("scenario/main.csv",
              "%line%,%seq%,%bg%,%cg%,%name%,%text%,%voice%\n"
              "1,@start,,,,,\n"
              "2,,9,,,背景,\n"
              "3,,1,7,,絵,\n"
              "4,,,1,,声,a.wav＠b.wav\n"
              "5,,,," + longName + "," + longText + ",\n"
              "6,$menu_begin,,,,,\n"
              "↓,\"$menu_item 1,一,one\",,,,,\n"
              "↓,\"$menu_item 2,二,two\",,,,,\n" + menuRows +
              "↓,$menu_end,,,,,\n"
              "7,*one,,,,,\n8,,,,,選んだ一,\n9,$exit,,,,,\n"
              "10,*two,,,,,\n11,,,,,選んだ二,\n");
    }
    std::filesystem::path Game() const { return dir / "game"; }

    void Write(const std::string& name, const std::string& utf8) {
        std::string crlf;
        for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::string sjis;
        ASSERT_TRUE(kp::Utf8ToSjis(crlf, sjis)) << utf8;
        kest_test::WriteFile(Game() / name, sjis);
    }

    // Clicks on the menu's second entry (around (400, 220)) every 1.5 s for 40 s, each after a
    // small move so that the entry under the pointer takes the focus: they also end the text
    // pages.
    kest_test::ToolRun Play(const std::string& options) {
        std::string script;
        for (int t = 1500; t <= 40000; t += 1500) {
            script += std::to_string(t - 100) + " move " + std::to_string(400 + t / 1500 % 2) + " 220\n" +
                      std::to_string(t) + " button left down\n+50 button left up\n";
        }
        kest_test::WriteFile(dir / "input.txt", script);
        return kest_test::Kesttool(dir, "scenario play " + Game().string() + " " + (dir / "out").string() +
                                            " --script " + (dir / "input.txt").string() + options);
    }

    static std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    kest_test::TempDir dir;
};

TEST_F(KesttoolPlayMenu, MenusAreDecidedByAnswersAndClicks) {
    const struct {
        const char* menuRows;
        const char* options;
        const char* chosen;  // the text of the page after the menu; "" none
    } cases[] = {
        {"", "", "選んだ二"},              // the click on the second entry
        {"", " --answers 1", "選んだ一"},  // the answer before any click
        {"↓,$menu_disable 2,,,,,\n", "", ""},  // shown disabled: the clicks choose nothing
    };
    for (const auto& c : cases) {
        Script(c.menuRows);
        const kest_test::ToolRun run = Play(c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> chosen = Lines(run.out, "page 5 ");
        if (c.chosen[0] != '\0') {
            ASSERT_EQ(chosen.size(), 1u) << run.out;
            EXPECT_NE(chosen[0].find(std::string("[") + c.chosen + "]"), std::string::npos) << run.out;
        } else {
            EXPECT_TRUE(chosen.empty()) << run.out;
            EXPECT_EQ(Lines(run.out, "stopped waiting").size(), 1u) << run.out;
        }
    }
}

TEST_F(KesttoolPlayMenu, CheckPrintsEachProblemOfThePagesReached) {
    Script("");
    const kest_test::ToolRun run = Play(" --check");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> checks = Lines(run.out, "check ");
    std::string longName, longText;
    for (int i = 0; i < 100; ++i) longName += "名";
    for (int i = 0; i < 400; ++i) longText += "文";
    const std::vector<std::string> expected = {
        "未定義のＢＧが使用されている:9",  "未定義のＣＧが使用されている:7",
        "ボイスファイルが存在しない:b.wav", "名前がはみ出している:" + longName,
        "テキストがはみ出している:" + longText,
    };
    ASSERT_EQ(checks.size(), expected.size()) << run.out;
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = checks[i];
        EXPECT_GE(line.size(), expected[i].size());
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected[i].size())), expected[i]) << line;
    }
    // Each report comes before its page's own line.
    EXPECT_LT(run.out.find("check"), run.out.find("page 1 "));
}

}  // namespace
