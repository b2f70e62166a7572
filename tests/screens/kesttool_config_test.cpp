// kesttool game config end to end on a folder made by kesttool demo: the layout lines of both
// pages, and the events of a scripted run (a sample, the reset's question, the close and the
// changed settings), with clicks placed from the printed layout.
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

class KesttoolConfig : public ::testing::Test {
protected:
    void SetUp() override {
        game = GameDir(dir).string();
        MakeToolDemoFolder(dir);
    }
    kest_test::ToolRun Run(const std::string& page, const std::string& script) {
        kest_test::WriteFile(dir / "input.txt", script);
        return kest_test::Kesttool(dir, "game config '" + game + "' --page " + page + " --script '" + (dir / "input.txt").string() + "' --keep-saves");
    }
    // "<word> ... <x>,<y> ..." lines by their first words.
    static std::map<std::string, std::string> Lines(const std::string& out) {
        std::map<std::string, std::string> lines;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            const size_t a = line.find(' ');
            const size_t b = line.find(' ', a + 1);
            const size_t c = line.find(' ', b + 1);
            if (line.rfind("row ", 0) == 0) lines[line.substr(0, c)] = line;
            if (line.rfind("button ", 0) == 0 || line.rfind("frame ", 0) == 0) lines[line.substr(0, b)] = line;
        }
        return lines;
    }
    static std::pair<int, int> At(const std::string& line, const char* after = " ") {
        // The first "<x>,<y>" of the line.
        std::istringstream in(line.substr(line.find(after)));
        std::string word;
        while (in >> word) {
            const size_t comma = word.find(',');
            if (comma != std::string::npos && comma > 0 && isdigit(static_cast<unsigned char>(word[0])))
                return {std::stoi(word.substr(0, comma)), std::stoi(word.substr(comma + 1))};
        }
        return {-1, -1};
    }

    kest_test::TempDir dir;
    std::string game;
};

TEST_F(KesttoolConfig, PrintsTheLayoutOfBothPagesAndTheirEvents) {
    // Escape at once: the layout, the close, nothing changed.
    kest_test::ToolRun run = Run("settings", "1000 key escape down\n1020 key escape up\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = Lines(run.out);
    EXPECT_EQ(lines["frame 680x540"], "frame 680x540 at 60,10");
    EXPECT_EQ(lines["row 1 list"], "row 1 list /config/screen/text_speed 466,52 240x32");
    EXPECT_EQ(lines["row 9 slider"].substr(0, 40), "row 9 slider /config/avg/autoplay_speed ");
    EXPECT_EQ(lines["button ok"], "button ok 540,506");
    EXPECT_NE(run.out.find(" close cancel\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(" changed "), std::string::npos) << run.out;

    // The volume page: the sound-effect sample, then the reset answered yes, then OK.
    run = Run("volume", "1000 key escape down\n1020 key escape up\n");
    ASSERT_EQ(run.status, 0) << run.err;
    lines = Lines(run.out);
    EXPECT_EQ(lines["frame 680x392"], "frame 680x392 at 50,100");
    const auto se = At(lines["row 1 sample"], "/config/volume/se");
    const auto def = At(lines["button default"]);
    const auto ok = At(lines["button ok"]);
    ASSERT_GT(se.first, 0) << run.out;
    auto click = [](int t, int x, int y) {
        return std::to_string(t) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(t + 20) +
               " button left down\n" + std::to_string(t + 40) + " button left up\n";
    };
    // The question opens on "no": the left arrow moves to "yes". The sample button stands 270 px right of the slider row and 9 px above it.
    const std::string script = click(1000, se.first + 270 + 20, se.second - 9 + 10) + click(1500, def.first + 20, def.second + 10) +
                               "2500 key left down\n2580 key left up\n2660 key return down\n2740 key return up\n" +
                               click(3500, ok.first + 20, ok.second + 10);
    run = Run("volume", script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" sample se se/knock_schoool_toilet.wav\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" yesno 設定を初期設定に戻します。よろしいですか？ -> yes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" close ok\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" changed /config/volume/bgm -4 -> -5\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(GameDir(dir) / "save" / "data0000.sav"));
}

}  // namespace
