// kesttool scenario play, end to end on a small game folder: the page lines, the page frames
// (background around the text box, an event picture, the colour table, the letterbox bars, a
// placed picture), the numbered frames, a missing picture, and the three ways a run ends; choice
// menus decided by --answers and by clicks, the --check lines of the pages the run reaches, the
// add-on folders of "config.cfg", the pages of a macro, and a page past the page bound in the
// script check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"
#include "tests/director/play_folder_fixture.h"

namespace {

constexpr uint32_t kBg1 = 0xC82828;  // (200, 40, 40)
constexpr uint32_t kBg2 = 0x287828;  // (40, 120, 40)
constexpr uint32_t kCg1 = 0x2828C8;  // (40, 40, 200)

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
};

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

// Each channel within `tolerance` of the expected value.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, uint32_t tolerance = 0) {
    for (int shift : {16, 8, 0}) {
        const int32_t d = int32_t(Channel(actual, shift)) - int32_t(Channel(expected, shift));
        if (d > int32_t(tolerance) || -d > int32_t(tolerance)) {
            char text[64];
            std::snprintf(text, sizeof text, "%06X, expected %06X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class KesttoolPlay : public director_test::PlayFolderTest {
protected:
    void SetUp() override {
        PlayFolderTest::SetUp();
        Picture("pic/bg1.pgx", 800, 600, [](int32_t, int32_t) { return kBg1; });
        Picture("pic/bg2.pgx", 800, 600, [](int32_t, int32_t) { return kBg2; });
        Picture("pic/cg1.pgx", 800, 600, [](int32_t, int32_t) { return kCg1; });
        Picture("pic/ov.pgx", 100, 60, [](int32_t, int32_t) { return 0x00C800u; });
        // The colour table: entry i is (i, i / 2, 255 - i).
        Picture("pic/sys/sep.pgx", 256, 1, [](int32_t x, int32_t) { return uint32_t(x) << 16 | uint32_t(x / 2) << 8 | uint32_t(255 - x); });
        Write("scenario/_project.csv", "%filename%\nmain\n");
        Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n2,bg2.pgx\n3,none.pgx\n");
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n1,cg1.pgx,\n");
        Write("scenario/main.csv",
              "%line%,%seq%,%bg%,%cg%,%ov%,%name%,%text%\n"
              "1,@start,,,,,\n"
              "2,,1,,,ミオ,こんにちは\n"
              "3,,,1,,,絵です\n"
              "4,,,,,,戻った\n"
              "5,,,,#sep,,セピア\n"
              "6,,,,#obi,,帯\n"
              "7,,,,\"ov.pgx,10,-20,128\",,重ね\n"
              "8,,3,,,,無い絵\n"
              "9,,2,,,,\n");
    }

    // Pages with problems for the page check (an undefined BG and CG, a missing voice, a name
    // and a text too long for the window), then a choice menu of two entries; menuRows go after
    // its items.
    void MenuScript(const std::string& menuRows) {
        kest_test::WriteFile(Game() / "voice" / "a.wav", "RIFF");
        Write("scenario/main.csv",
              "%line%,%seq%,%bg%,%cg%,%name%,%text%,%voice%\n"
              "1,@start,,,,,\n"
              "2,,9,,,背景,\n"
              "3,,1,7,,絵,\n"
              "4,,,1,,声,a.wav＠b.wav\n"
              "5,,,," + LongName() + "," + LongText() + ",\n"
              "6,$menu_begin,,,,,\n"
              "↓,\"$menu_item 1,一,one\",,,,,\n"
              "↓,\"$menu_item 2,二,two\",,,,,\n" + menuRows +
              "↓,$menu_end,,,,,\n"
              "7,*one,,,,,\n8,,,,,選んだ一,\n9,$exit,,,,,\n"
              "10,*two,,,,,\n11,,,,,選んだ二,\n");
    }
    static std::string LongName() {
        std::string name;
        for (int i = 0; i < 100; ++i) name += "名";
        return name;
    }
    static std::string LongText() {
        std::string text;
        for (int i = 0; i < 400; ++i) text += "文";
        return text;
    }

    Frame Read(const std::string& name) {
        Frame frame;
        EXPECT_TRUE(kp::ReadPng((Out() / name).string(), frame.pixels, frame.width, frame.height)) << name;
        if (frame.width != 800 || frame.height != 600) {
            ADD_FAILURE() << name << " is " << frame.width << " x " << frame.height;
            frame.pixels.assign(800 * 600, 0);
            frame.width = 800;
            frame.height = 600;
        }
        return frame;
    }
};

// Clicks on the menu's second entry (around (400, 220)) every 1.5 s for 40 s, each after a
// small move so that the entry under the pointer takes the focus: they also end the text pages.
std::string MenuClicks() {
    std::string script;
    for (int t = 1500; t <= 40000; t += 1500) {
        script += std::to_string(t - 100) + " move " + std::to_string(400 + t / 1500 % 2) + " 220\n" +
                  std::to_string(t) + " button left down\n+50 button left up\n";
    }
    return script;
}

// The lines of out that start with prefix.
std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The durations of the page lines replaced by "#".
std::string WithoutDurations(const std::string& out) {
    return std::regex_replace(out, std::regex(" [0-9]+ ms -> "), " # ms -> ");
}

TEST_F(KesttoolPlay, PlaysThePagesWithTheirPictures) {
    // One click every three seconds: each text page is shown by then.
    std::string script = "100 move 400 300\n";
    for (int i = 1; i <= 7; ++i) {
        script += std::to_string(i * 3000) + " button left down\n+50 button left up\n";
    }
    const kest_test::ToolRun run = Play(script, " --frames-every 100");
    // The missing picture's box is the run's one fault: it plays on, and the status says so.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err, "messagebox: ").size(), 1u) << run.err;
    EXPECT_EQ(Lines(run.err, "kesttool: "), std::vector<std::string>{"kesttool: the run showed 1 error box"}) << run.err;
    EXPECT_EQ(WithoutDurations(run.out),
              "page 1 start:2 # ms -> 1 [ミオ] [こんにちは] music 0 0 voice off wait 0\n"
              "page 2 start:3 # ms -> 1 [] [絵です] music 0 0 voice off wait 0\n"
              "page 3 start:4 # ms -> 1 [] [戻った] music 0 0 voice off wait 0\n"
              "page 4 start:5 # ms -> 1 [] [セピア] music 0 0 voice off wait 0\n"
              "page 5 start:6 # ms -> 1 [] [帯] music 0 0 voice off wait 0\n"
              "page 6 start:7 # ms -> 1 [] [重ね] music 0 0 voice off wait 0\n"
              "page 7 start:8 # ms -> 1 [] [無い絵] music 0 0 voice off wait 0\n"
              "page 8 start:9 # ms -> 1 [] [] music 0 0 voice off wait 0\n"
              "ended after 8 pages at main(9): the file ends after this row\n");
    // The first page played until the click at 3000 ms (its start lies in the first second).
    std::smatch first;
    ASSERT_TRUE(std::regex_search(run.out, first, std::regex("^page 1 start:2 ([0-9]+) ms")));
    EXPECT_GT(std::stoi(first[1]), 2000);
    EXPECT_LT(std::stoi(first[1]), 3100);

    // The background around the text box, the box over it, and the wait mark in its corner.
    const Frame page1 = Read("page-0001.png");
    for (auto [x, y] : {std::pair{10, 500}, {400, 300}, {400, 590}, {790, 430}}) EXPECT_TRUE(Near(page1.At(x, y), kBg1)) << x << "," << y;
    EXPECT_FALSE(Near(page1.At(30, 450), kBg1, 8));
    EXPECT_TRUE(Near(page1.At(758, 558), 0xFFFFFF));
    bool white = false;  // the text's glyphs are white
    for (int32_t y = 474; y < 500 && !white; ++y)
        for (int32_t x = 36; x < 300 && !white; ++x) white = Near(page1.At(x, y), 0xFFFFFF, 40);
    EXPECT_TRUE(white);

    EXPECT_TRUE(Near(Read("page-0002.png").At(400, 300), kCg1));
    EXPECT_TRUE(Near(Read("page-0003.png").At(400, 300), kBg1));
    // The colour table's entry at the mean brightness (200 + 40 + 40) / 3 = 93.
    EXPECT_TRUE(Near(Read("page-0004.png").At(400, 300), 0x5D2EA2));
    const Frame bars = Read("page-0005.png");
    for (auto [y, colour] : {std::pair{0, 0u}, {74, 0u}, {75, kBg1}, {524, kBg1}, {525, 0u}, {599, 0u}}) {
        EXPECT_TRUE(Near(bars.At(10, y), colour)) << "y " << y;
    }
    // The placed picture centred at (410, 280), 100 x 60, at alpha 128 over the background.
    const Frame placed = Read("page-0006.png");
    const uint32_t mixed = placed.At(410, 280);
    EXPECT_TRUE(Near(mixed, 0x647814, 2));  // (200, 40, 40) and (0, 200, 0) at 128 / 255
    for (auto [x, y] : {std::pair{360, 250}, {459, 309}}) EXPECT_EQ(placed.At(x, y), mixed) << x << "," << y;
    for (auto [x, y] : {std::pair{359, 280}, {460, 280}, {410, 249}, {410, 310}}) {
        EXPECT_TRUE(Near(placed.At(x, y), kBg1)) << x << "," << y;
    }
    // A missing background: nothing on the stage, the box's text and one line of the director
    // in the system log, the run goes on.
    EXPECT_TRUE(Near(Read("page-0007.png").At(400, 300), 0));
    const std::string log = kest_test::ReadFile(Game() / "log_system.txt");
    size_t lines = 0;
    const std::string path = "pic/none.pgx";  // once in each line, the file name quoted beside it
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_NE(log.find("messagebox: "), std::string::npos) << log;
    // A page without text: its last frame.
    EXPECT_TRUE(Near(Read("page-0008.png").At(400, 300), kBg2));

    // Every hundredth presented frame.
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(Out())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0) frames.push_back(name);
    }
    ASSERT_FALSE(frames.empty());
    for (const std::string& name : frames) EXPECT_TRUE(std::regex_match(name, std::regex("frame-[0-9]{4}00\\.png"))) << name;
    EXPECT_TRUE(std::filesystem::exists(Out() / "frame-000100.png"));
}

// The page that shows when the run ends has its picture and its line, "-> none" (it gave no
// answer). Before, its picture was written without a line.
TEST_F(KesttoolPlay, EndsByCloseOrByWaiting) {
    const std::string firstPage = "page 1 start:2 [0-9]+ ms -> none \\[ミオ\\] \\[こんにちは\\] music 0 0 voice off wait 0\n";
    // Without input past its script the first page waits until 60 virtual seconds have passed.
    kest_test::ToolRun run = Play("10 move 1 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(firstPage + "stopped waiting at page in main\\(2\\)\n"))) << run.out;
    EXPECT_TRUE(std::filesystem::exists(Out() / "page-0001.png"));

    // The script's close, with every page checked first (no report lines).
    run = Play("1500 close\n", " --check");
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch closed;
    ASSERT_TRUE(std::regex_match(run.out, closed, std::regex(firstPage + "closed at ([0-9]+) ms\n"))) << run.out;
    EXPECT_GE(std::stoi(closed[1]), 1500);
    EXPECT_LT(std::stoi(closed[1]), 1600);
}

// A run without input would show its first page and wait: without --script or --auto it is a
// usage mistake, refused before anything starts, plain as with --game.
TEST_F(KesttoolPlay, ARunWithoutInputIsRefused) {
    for (const std::string mode : {"", " --game"}) {
        SCOPED_TRACE(mode);
        const kest_test::ToolRun run = Play("", mode + " --frames-every 10");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kesttool: scenario play" + mode + " needs an input script (--script) or --auto\n");
        EXPECT_FALSE(std::filesystem::exists(Out() / "page-0001.png"));
    }
}

// A story that loops back to an earlier page and counts its rounds, or draws a number each
// round (the generator moves on), never shows the same state twice, so no loop is seen: on
// --auto the run ends at the page bound with a line naming it and status 1, with a script or
// without. The bound is lowered for the test (each page writes its picture).
TEST_F(KesttoolPlay, AnAutoRunOnALoopThatChangesItsStateEndsAtThePageBound) {
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%n,l,0\n");
    for (const auto& [row, script] : std::vector<std::pair<std::string, std::string>>{
             {"$fadd %n,1", ""}, {"$fadd %n,1", "10 move 1 1\n"}, {"$frand %n,2", ""}}) {
        SCOPED_TRACE(row + " " + script);
        Write("scenario/main.csv", "%line%,%seq%,%bg%,%text%\n1,@start,\n2,,1,a\n3,,2,b\n4,\"" + row + "\",\n5,$go start,\n");
        std::filesystem::remove_all(Out());
        const kest_test::ToolRun run = Play(script, " --auto", "KEST_TOOL_PAGE_LIMIT=12");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("page 12 start:3 "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("page 13 "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1), "stopped after 12 pages\n");
        EXPECT_EQ(run.err, "kesttool: the run stopped after 12 pages\n");
        EXPECT_TRUE(std::filesystem::exists(Out() / "page-0012.png"));
        EXPECT_FALSE(std::filesystem::exists(Out() / "page-0013.png"));
    }
}

// A story that loops back to an earlier page with nothing changed ends on --auto as soon as a
// page row shows again with the same state (the read marks of its first round set), long
// before the page bound: a line naming the pages and the virtual time, status 1, no picture of
// the repeated page. Input between (the script's lines) makes the pages new; once it has run
// out the loop is seen again. Without --auto, a wait whose colour never comes clicking the pages
// on is no input: its loop ends the same way.
TEST_F(KesttoolPlay, ALoopingStoryEndsAtTheFirstRepeatedPage) {
    Write("scenario/main.csv", "%line%,%seq%,%bg%,%text%\n1,@start,\n2,,1,a\n3,,2,b\n4,$go start,\n");
    const struct {
        const char* script;
        const char* options;
        const char* stop;  // the run's last line on standard output
    } cases[] = {
        {"", " --auto", "page 4 start:3 repeats page 2"},
        // Moves on each of the first pages: the repeat is counted from the last of them.
        {"10 move 1 1\n2000 move 2 2\n4000 move 3 3\n6000 move 4 4\n", " --auto", "page 6 start:3 repeats page 4"},
        {"0 wait 86400000 pixel 0 0 010203 clicking 400 300\n", "", "page 4 start:3 repeats page 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::filesystem::remove_all(Out());
        const kest_test::ToolRun run = Play(c.script, c.options);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(last, m, std::regex("stopped in a loop at ([0-9]+) ms: (.*)\n"))) << run.out;
        EXPECT_EQ(m[2].str(), c.stop);
        // A few pages of the virtual clock, not thousands.
        EXPECT_LT(std::stoul(m[1].str()), 20000u) << run.out;
        EXPECT_EQ(run.err, "kesttool: the run stopped in a loop: " + std::string(c.stop) +
                               " with the same state and no input between\n");
        const std::string repeated = std::string(c.stop).substr(5, 1);
        EXPECT_FALSE(std::filesystem::exists(Out() / ("page-000" + repeated + ".png")));
    }
    // A page whose effect cell calls a macro shows after the macro's page: its repeat names the
    // number it showed as (4), not the macro's page that began within it (3).
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%x,l,0\n");
    Write("scenario/main.csv", "%line%,%seq%,%effect%,%text%\n1,@start,,\n2,,<macro label=bow>,a\n3,\"$fset %x,1\",,\n"
                               "4,$go start,,\n5,&bow,,\n6,,,b\n7,$return,,\n");
    const kest_test::ToolRun run = Play("", " --auto");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Lines(WithoutDurations(run.out), "page "),
              (std::vector<std::string>{"page 1 bow:6 # ms -> 1 [] [b] music 0 0 voice off wait 1790",
                                        "page 2 start:2 # ms -> 1 [] [a] music 0 0 voice off wait 1790",
                                        "page 3 bow:6 # ms -> 1 [] [b] music 0 0 voice off wait 1790",
                                        "page 4 start:2 # ms -> 1 [] [a] music 0 0 voice off wait 1790"}));
    EXPECT_NE(run.out.find(": page 5 start:2 repeats page 4\n"), std::string::npos) << run.out;
}

// A chapter that counts its rounds in a node the script writes (the play's own data, the
// global data, the tables) and leaves at the third round never shows the same state twice: on
// --auto it plays to its `$exit` and names it, as the trace does.
TEST_F(KesttoolPlay, AnAutoRunOnACountingChapterEndsAtItsExit) {
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%x,l,0\n$g,g,0\n");
    Write("scenario/_music.csv", "%no%,%filename%\n1,bgm/a\n");
    const struct {
        const char* node;
        const char* count;  // the rows that add one to the counter and leave it in %x
    } cases[] = {
        {"local", "2,\"$fadd %x,1\",\n"},
        {"global", "2,\"$fadd $g,1\",\n↓,\"$fset %x,$g\",\n"},
        {"tables", "2,\"$fcdb_get_table %x,music/1/start_pos\",\n↓,\"$fadd %x,1\",\n"
                   "↓,\"$fcdb_set_table music/1/start_pos,%x\",\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        Write("scenario/main.csv", std::string("%line%,%seq%,%text%\n1,@start,\n") + c.count +
                                       "3,\"$cmp %x,>=,3\",\n4,$true_begin,\n↓,$exit normal,\n↓,$true_end,\n"
                                       "5,,round\n6,$go start,\n");
        const kest_test::ToolRun trace = kest_test::Kesttool(dir, "scenario trace " + Game().string());
        EXPECT_EQ(trace.status, 0) << trace.err;
        EXPECT_NE(trace.out.find("term\nended at $exit normal after 2 pages\n"), std::string::npos) << trace.out;
        std::filesystem::remove_all(Out());
        const kest_test::ToolRun run = Play("", " --auto");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.out, "page ").size(), 2u) << run.out;
        EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1), "ended at $exit normal after 2 pages\n");
        EXPECT_EQ(run.err, "");
    }
}

// The end line names the `$exit` the story reached, its word and code as the script wrote
// them; a story whose label runs out (past a `$exit` refused for its parameters or a mistyped
// one too) names the row where it did and why, as the check does. The trace says the same.
TEST_F(KesttoolPlay, TheEndLineNamesTheExitReached) {
    const struct {
        const char* rows;  // after the page
        const char* end;
    } cases[] = {
        {"3,$exit normal,\n4,,never\n", "ended at $exit normal after 1 pages"},
        {"3,$Exit バッド,\n", "ended at $Exit バッド after 1 pages"},
        {"3,$exit,\n4,,never\n", "ended at $exit after 1 pages"},
        {"", "ended after 1 pages at main(2): the file ends after this row"},
        {"3,\"$exit a,b\",\n", "ended after 1 pages at main(3): the file ends after this row"},
        {"3,$exti true,\n", "ended after 1 pages at main(3): the file ends after this row"},
        {",,\n4,,never\n", "ended after 1 pages at main(3): the %line% cell is empty, which ends the label"},
        {"3,&sub,\n4,,never\n", "ended after 1 pages at main(3): the next label begins, which ends the label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Write("scenario/main.csv", std::string("%line%,%seq%,%text%\n1,@start,\n2,,a\n") + c.rows);
        const kest_test::ToolRun trace = kest_test::Kesttool(dir, "scenario trace " + Game().string());
        EXPECT_NE(trace.out.find("term\n" + std::string(c.end) + "\nflag "), std::string::npos) << trace.out;
        const kest_test::ToolRun run = Play("", " --auto");
        EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1), std::string(c.end) + "\n");
        EXPECT_EQ(run.out.find("never"), std::string::npos) << run.out;
    }
}

// A loop whose state changes every round (a counter, a random draw) repeats no state, but its
// rows: once the last pages (20 here; the bound is lowered for the test, each page writes its
// picture) showed no row the run had not shown, the next page ends the run as a loop, well
// before the page bound, with a line that says how to give it longer. A straight story longer
// than that is no loop; a story that counts 15 rounds of two pages and then ends (31 pages) is
// stopped too, and reaches its `$exit` once the bound is raised past its rounds.
TEST_F(KesttoolPlay, AnAutoRunThatShowsOnlyOldRowsEndsAsALoop) {
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%route,l,0\n");
    std::string straight = "%line%,%seq%,%text%\n1,@start,\n";
    for (int i = 2; i <= 31; ++i) straight += std::to_string(i) + ",,p\n";
    const std::string counted = "%line%,%seq%,%text%\n1,@start,\n2,\"$fadd %route,1\",\n3,,a\n4,,b\n"
                                "5,\"$cmp %route,<,15\",\n↓,$true,\n↓,$go start,\n↓,$false,\n6,,end\n7,$exit done,\n";
    const std::string longer =
        "; a story that counts its rounds may still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)";
    const struct {
        std::string script;
        std::string last;  // the run's last line on standard output, without its time
        int status;
        const char* limit;
    } cases[] = {
        {"%line%,%seq%,%text%\n1,@start,\n2,\"$fadd %route,1\",\n3,,a\n4,,b\n5,$go start,\n",
         "page 23 start:3 after 20 pages and menus that showed no new row" + longer, 1, "20"},
        {"%line%,%seq%,%text%\n1,@start,\n2,\"$frand %route,1000\",\n3,,a\n4,$go start,\n",
         "page 22 start:3 after 20 pages and menus that showed no new row" + longer, 1, "20"},
        {straight, "ended after 30 pages at main(31): the file ends after this row", 0, "20"},
        {counted, "page 23 start:3 after 20 pages and menus that showed no new row" + longer, 1, "20"},
        {counted, "ended at $exit done after 31 pages", 0, "40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script + c.limit);
        Write("scenario/main.csv", c.script);
        std::filesystem::remove_all(Out());
        const kest_test::ToolRun run = Play("", " --auto", std::string("KEST_TOOL_LOOP_LIMIT=") + c.limit);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string last = std::regex_replace(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
                                                    std::regex("^stopped in a loop at [0-9]+ ms: "), "");
        EXPECT_EQ(last, c.last + "\n") << run.out;
        EXPECT_EQ(run.err, c.status == 1 ? "kesttool: the run stopped in a loop: " + c.last + "\n" : "");
    }
}

// A run the player's own bounds stop (a loop of rows without a page, ten errors without a
// page) says so on both streams and never that it ended.
TEST_F(KesttoolPlay, ARunThePlayerStopsSaysItStopped) {
    const struct {
        const char* rows;
        const char* stop;
    } cases[] = {
        {"2,*spin,\n3,\"$cmp 1,==,1\",\n4,$go spin,\n", "main(4): a loop of commands without a page"},
        {"2,*spin,\n3,$go nowhere,\n4,$go spin,\n", "main(3): 10 errors without a page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Write("scenario/main.csv", std::string("%line%,%seq%,%text%\n1,@start,\n") + c.rows);
        const kest_test::ToolRun run = Play("", " --auto");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "stopped at " + std::string(c.stop) + "\n");
        EXPECT_NE(run.err.find("kesttool: the run stopped at " + std::string(c.stop) + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("ended"), std::string::npos) << run.err;
    }
}

// The page line shows the name and text as the page shows them: the marks applied by the
// game's own rules (a ruby over its base, an emphasis dot over each character, the name mark's
// default name, a line feed), nothing of what an unclosed mark leaves out, and no ruby where the
// page draws none (an empty reading, a reading over nothing).
TEST_F(KesttoolPlay, ThePageLineShowsTheTextAsThePageShowsIt) {
    Write("scenario/main.csv",
          "%line%,%seq%,%name%,%text%\n1,@start,,\n"
          "2,,＜ミオ＠名＞,＜漢字＝かんじ＞と≪強≫\\n次\n"
          "3,,,前＜閉じない\n"
          "4,,,\\＜そのまま\n"
          "5,,,＜＞空≪≫漢＜＞＜よみ＞\n");
    const kest_test::ToolRun run = Play("", " --auto");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> pages = Lines(WithoutDurations(run.out), "page ");
    ASSERT_EQ(pages.size(), 4u) << run.out;
    EXPECT_NE(pages[0].find(" [ミオ] [漢字《かんじ》と強《●》\\n次] "), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find(" [] [] "), std::string::npos) << pages[1];
    EXPECT_NE(pages[2].find(" [] [＜そのまま] "), std::string::npos) << pages[2];
    EXPECT_NE(pages[3].find(" [] [空漢] "), std::string::npos) << pages[3];
}

// Ten errors without a page in a page's macro (a nested run) end that run alone: the log says
// so, the play goes on with the next page to its end, and the run names no stop of the play
// (its status is that of the boxes it showed).
TEST_F(KesttoolPlay, TenErrorsInAMacroEndTheMacrosRunOnly) {
    Write("scenario/main.csv",
          "%line%,%seq%,%effect%,%text%\n1,@start,,\n2,,<macro label=bad>,呼ぶ頁\n3,,,後の頁\n4,$exit,,\n"
          "5,&bad,,\n6,*spin,,\n7,$go nowhere,,\n8,$go spin,,\n");
    const kest_test::ToolRun run = Play("", " --auto");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("[後の頁]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ended at $exit after 2 pages\n"), std::string::npos) << run.out;
    EXPECT_EQ(Lines(run.err, "messagebox: エラー: ").size(), 10u) << run.err;
    EXPECT_EQ(run.err.find("the run stopped"), std::string::npos) << run.err;
    const std::string log = kest_test::ReadFile(Game() / "log_system.txt");
    EXPECT_NE(log.find("10 errors without a page: the macro's run ends"), std::string::npos) << log;
    EXPECT_EQ(log.find("the play ends"), std::string::npos) << log;
}

// An answer the menu does not offer (no entry of its id, or one shown disabled) decides nothing:
// it is refused with the line --game and the trace give, status 1, and the menu waits for the
// clicks. Before, the menu handed the player the id, whose error box followed and a branch
// nobody chose played.
TEST_F(KesttoolPlay, MenusAreDecidedByAnswersAndClicks) {
    const struct {
        const char* menuRows;
        const char* options;
        const char* chosen;   // the text of the page after the menu; "" none
        const char* event;    // the menu's line in events.txt
        const char* refusal;  // the line on standard error; "" for none (status 0)
    } cases[] = {
        // the click on the second entry
        {"", "", "選んだ二", "menu [1:1:一] [2:1:二] -> 2", ""},
        // the answer before any click
        {"", " --answers 1", "選んだ一", "menu [1:1:一] [2:1:二] -> 1", ""},
        // shown disabled: the clicks choose nothing
        {"↓,$menu_disable 2,,,,,\n", "", "", "menu [1:1:一] [2:2:二] -> none", ""},
        // an id no entry has: refused, then the click chooses
        {"", " --answers 9", "選んだ二", "menu [1:1:一] [2:1:二] -> 2", "kesttool: the choice menu in main(6) offers no entry 9\n"},
        // an entry shown disabled: refused, and the clicks choose nothing
        {"↓,$menu_disable 2,,,,,\n", " --answers 2", "", "menu [1:1:一] [2:2:二] -> none",
         "kesttool: the choice menu in main(6) offers no entry 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.menuRows) + c.options);
        MenuScript(c.menuRows);
        std::filesystem::remove(Out() / "menu-0001.png");
        const kest_test::ToolRun run = Play(MenuClicks(), std::string(c.options) + " --events");
        ASSERT_EQ(run.status, c.refusal[0] != '\0' ? 1 : 0) << run.err;
        EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
        if (c.refusal[0] != '\0') {
            EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
        }
        // The menu's frame, before it is decided: it is not the page before it.
        EXPECT_TRUE(std::filesystem::exists(Out() / "menu-0001.png"));
        EXPECT_NE(kest_test::ReadFile(Out() / "menu-0001.png"), kest_test::ReadFile(Out() / "page-0004.png"));
        const std::vector<std::string> chosen = Lines(run.out, "page 5 ");
        if (c.chosen[0] != '\0') {
            ASSERT_EQ(chosen.size(), 1u) << run.out;
            EXPECT_NE(chosen[0].find(std::string("[") + c.chosen + "]"), std::string::npos) << run.out;
        } else {
            EXPECT_TRUE(chosen.empty()) << run.out;
            EXPECT_EQ(Lines(run.out, "stopped waiting").size(), 1u) << run.out;
            EXPECT_NE(run.out.find("stopped waiting at choice menu in main(6)\n"), std::string::npos) << run.out;
        }
        const std::string events = kest_test::ReadFile(Out() / "events.txt");
        EXPECT_NE(events.find(std::string(" ") + c.event + "\n"), std::string::npos) << events;
    }
}

TEST_F(KesttoolPlay, CheckPrintsEachProblemOfThePagesReached) {
    MenuScript("");
    const kest_test::ToolRun run = Play(MenuClicks(), " --check");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> checks = Lines(run.out, "check ");
    const std::vector<std::string> expected = {
        "未定義のＢＧが使用されている:9",  "未定義のＣＧが使用されている:7",
        "ボイスファイルが存在しない:b.wav", "名前がはみ出している:" + LongName(),
        // 825 bytes of message: cut at the whole character before byte 512, with its length.
        "テキストがはみ出している:" + LongText().substr(0, 243 * 3) + "…(825 bytes)",
    };
    ASSERT_EQ(checks.size(), expected.size()) << run.out;
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = checks[i];
        EXPECT_GE(line.size(), expected[i].size());
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected[i].size())), expected[i]) << line;
    }
    // The reports come before the page's own line.
    EXPECT_LT(run.out.find("check"), run.out.find("page 1 "));
}

// The add-on folder that "config.cfg" names joins the picture folder as at the game's start:
// its background shows (no "cannot open" box). A page of a macro that a page's effect cell
// calls plays before the calling page shows: the pages are numbered, printed and captured in
// the order they show, each with its own time (one click each, every three seconds).
TEST_F(KesttoolPlay, MountsTheAddOnsAndNumbersAMacrosPageOnItsOwn) {
    kest_test::WriteFile(Game() / "config.cfg", "[archive]\r\npic=pic\r\nadd=extra\r\n");
    kest_test::WriteFile(Game() / "extra" / "alias", "pic\r\n");
    Picture("extra/bg4.pgx", 800, 600, [](int32_t, int32_t) { return kCg1; });
    Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n4,bg4.pgx\n");
    Write("scenario/main.csv",
          "%line%,%seq%,%effect%,%bg%,%text%\n"
          "1,@start,,,\n"
          "2,,,4,追加の絵\n"
          "3,,<macro label=bow>,1,呼ぶ頁\n"
          "4,,,,後の頁\n"
          "5,$exit,,,\n"
          "6,&bow,,,\n"
          "7,,,,内の頁\n"
          "8,$return,,,\n");
    std::string script = "100 move 400 300\n";
    for (int i = 1; i <= 8; ++i) script += std::to_string(i * 3000) + " button left down\n+50 button left up\n";
    const kest_test::ToolRun run = Play(script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("messagebox"), std::string::npos) << run.err;
    EXPECT_EQ(WithoutDurations(run.out),
              "page 1 start:2 # ms -> 1 [] [追加の絵] music 0 0 voice off wait 0\n"
              "page 2 bow:7 # ms -> 1 [] [内の頁] music 0 0 voice off wait 0\n"
              "page 3 start:3 # ms -> 1 [] [呼ぶ頁] music 0 0 voice off wait 0\n"
              "page 4 start:4 # ms -> 1 [] [後の頁] music 0 0 voice off wait 0\n"
              "ended at $exit after 4 pages\n");
    // The calling page's time is its own three seconds, not the six it was playing.
    const std::vector<std::string> calling = Lines(run.out, "page 3 start:3 ");
    ASSERT_EQ(calling.size(), 1u) << run.out;
    const int32_t ms = std::atoi(calling[0].c_str() + std::string("page 3 start:3 ").size());
    EXPECT_GT(ms, 2000) << calling[0];
    EXPECT_LT(ms, 4000) << calling[0];
    EXPECT_TRUE(Near(Read("page-0001.png").At(400, 300), kCg1));
    // The macro runs as the calling page starts, on the stage of the page before.
    EXPECT_TRUE(Near(Read("page-0002.png").At(400, 300), kCg1));
    EXPECT_TRUE(Near(Read("page-0003.png").At(400, 300), kBg1));
}

// A page far past the page bound (200,000 characters) in the script check: the text is cut
// with one report line naming the file and its row, and the check goes on to the next page.
TEST_F(KesttoolPlay, ACheckCutsAnOverlongPageWithOneLineNamingItsPlace) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "あ";
    Write("scenario/main.csv", "%line%,%seq%,%bg%,%text%\n1,@start,,\n2,,," + text + "\n3,,9,短い\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario check " + Game().string());
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> cut = Lines(run.out, "[main(2):2] テキストが長すぎるため65536バイトで切りました");
    EXPECT_EQ(cut.size(), 1u) << run.out.substr(0, 2000);
    // The next page was checked too: its undefined background.
    EXPECT_EQ(Lines(run.out, "[main(3):3] 未定義のＢＧが使用されている:9").size(), 1u) << run.out.substr(0, 2000);
}

// A frame that cannot be written is told and makes the status 1; the run goes on to its end.
// (A folder at the name: a read-only folder would not stop a run as root.)
TEST_F(KesttoolPlay, APageThatCannotBeWrittenFailsTheRun) {
    std::filesystem::create_directories(Out() / "page-0001.png");
    const kest_test::ToolRun run = Play("1500 close\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("closed at "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("kesttool: cannot write " + (Out() / "page-0001.png").string() + " (a folder has its name)\n"),
              std::string::npos)
        << run.err;
}

TEST_F(KesttoolPlay, ARunThatShowedErrorBoxesEndsWithTheirCount) {
    // Two jumps to labels that do not exist: each shows its box and the run goes on past it.
    Write("scenario/main.csv",
          "%line%,%seq%,%bg%,%cg%,%ov%,%name%,%text%\n"
          "1,@start,,,,,\n2,$go nowhere,,,,,\n3,$go elsewhere,,,,,\n4,*after,,,,,\n");
    const struct {
        const char* command;
        const char* ranOn;  // a line of standard output that shows the run went on to its end
    } cases[] = {
        {"scenario trace ", "label start.after\n"},
        {"scenario play ", "ended after 0 pages at main(4): the file ends after this row\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string args = c.command + Game().string();
        if (std::string(c.command) == "scenario play ") args += " " + Out().string() + " --auto";
        const kest_test::ToolRun run = kest_test::Kesttool(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(c.ranOn), std::string::npos) << run.out;
        EXPECT_EQ(Lines(run.err, "messagebox: エラー: ").size(), 2u) << run.err;
        const std::string last = "kesttool: the run showed 2 error boxes\n";
        ASSERT_GE(run.err.size(), last.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
    }
}

// A box shown while the tables load (a music title cut at its bound) is the run's fault as
// much as one of the run itself: the trace ends with the count line and status 1, as the play
// does.
TEST_F(KesttoolPlay, ABoxWhileTheTablesLoadFailsTheRun) {
    Write("scenario/_music.csv", "%no%,%filename%,%title%\n1,bgm/a," + std::string(300, 'T') + "曲\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,a\n");
    for (const std::string command : {"scenario trace " + Game().string(),
                                      "scenario play " + Game().string() + " " + Out().string() + " --auto"}) {
        SCOPED_TRACE(command);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, command);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("ended after 1 pages at main(2): the file ends after this row\n"), std::string::npos) << run.out;
        EXPECT_EQ(Lines(run.err, "messagebox: エラー: ").size(), 1u) << run.err;
        const std::string last = "kesttool: the run showed 1 error box\n";
        ASSERT_GE(run.err.size(), last.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
    }
}

TEST_F(KesttoolPlay, RefusesAProjectThatDoesNotLoad) {
    const kest_test::ToolRun run = Play("10 close\n", " --label nowhere");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("kesttool: the label did not load: nowhere"), std::string::npos) << run.err;
}

}  // namespace
