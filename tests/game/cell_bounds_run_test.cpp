// The cells of a script that become pictures, end to end on the demo: a page whose speaker name
// holds 1,000,000 characters and a chapter title of 1,000 more play in the real program and in
// `kesttool scenario play`, and are checked by `kesttool scenario check`, each cut at its bound
// with one report naming the row, the runs staying within a few hundred megabytes at their peak
// (each character drawn costs some 5 KB of sprites, so the whole name would cost gigabytes).
// `kesttool game textwin` refuses a name past the bound.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"
#include "support/support.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The first chapter's first page with a speaker (file row 5, line 3) and its title row (file
// row 2, line 1), in code page 932.
const char* const kSpeakerRow = "3,,,q47_0001.wav,,,灯里,灯里,";
const char* const kTitleRow = "$set_title 第一話　噴水の広場";

// The demo with the speaker's name of that page 1,000,000 characters long and the chapter title
// 1,000 characters longer.
void MakeLongCells(const kest_test::TempDir& dir) {
    MakeToolDemoFolder(dir);
    const fs::path script = GameDir(dir) / "data" / "scenario" / "q47.csv";
    std::string text = kest_test::ReadFile(script);
    const std::string speaker = Sjis(kSpeakerRow);
    const size_t at = text.find(speaker);
    ASSERT_NE(at, std::string::npos);
    std::string name;
    const std::string character = Sjis("名");
    for (int i = 0; i < 1000000; ++i) name += character;
    text.replace(at, speaker.size(), Sjis("3,,,q47_0001.wav,,,灯里,") + name + ",");
    const std::string title = Sjis(kTitleRow);
    const size_t titleAt = text.find(title);
    ASSERT_NE(titleAt, std::string::npos);
    std::string longer;
    for (int i = 0; i < 1000; ++i) longer += Sjis("話");
    text.insert(titleAt + title.size(), longer);
    kest_test::WriteFile(script, text);
}

// The peak resident size (KB) of the largest program this test has run and waited for.
long PeakKb() {
    rusage usage{};
    EXPECT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    return usage.ru_maxrss;
}

const std::string kNameCut = "名前が長すぎるため256バイトで切りました";
const std::string kTitleCut = "章タイトルが長すぎるため256バイトで切りました";

// The real program: the new game's first pages, the second with the long name (its plate
// shows), then the close box answered OK. Each cut is one box and one line of the system log.
TEST(CellBoundsRun, AMillionCharacterNamePlaysInTheGameWithinItsBound) {
    kest_test::TempDir dir;
    MakeLongCells(dir);
    if (HasFatalFailure()) return;
    const std::string body = "3000 move 400 300\n"
                             "5000 button left down\n5050 button left up\n"
                             "5400 button left down\n5450 button left up\n"
                             "7000 answer ok\n7000 close\n";
    kest_test::WriteFile(dir / "script.txt", FromNewGame(body));
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    ExpectCleanRun(run, "folders",
                   {"messagebox: エラー: [q47(2):1] " + kTitleCut, "messagebox: エラー: [q47(5):3] " + kNameCut,
                    "messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"});
    const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
    EXPECT_NE(log.find(Sjis("q47(5): " + kNameCut + "\n")), std::string::npos);
    EXPECT_NE(log.find(Sjis("q47(2): " + kTitleCut + "\n")), std::string::npos);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory aside (its quarantine): its peak says nothing.
    EXPECT_LT(PeakKb(), 300L * 1024) << "peak resident size in KB";
#endif
}

// The developer tools on the same folder: the check names the cut name with its row, the plays
// show the cuts as the game does; `game textwin` takes a name of the bound and refuses a longer
// one with status 2.
TEST(CellBoundsRun, TheToolsCutTheLongCellsAndStayWithinTheirBound) {
    kest_test::TempDir dir;
    MakeLongCells(dir);
    if (HasFatalFailure()) return;
    const std::string game = "'" + GameDir(dir).string() + "'";
    const std::string out = "'" + (dir / "out").string() + "'";
    std::string bound, past = "x";
    for (int i = 0; i < 128; ++i) bound += "名";
    for (int i = 0; i < 128; ++i) past += "名";
    const struct Case {
        std::string args;
        int status;
        std::vector<std::string> lines;  // lines of standard output and error the run must show
    } cases[] = {
        {"scenario check " + game, 1, {"other: [q47(5):3] " + kNameCut}},
        {"scenario play " + game + " " + out + " --auto --label q47_start", 1, {"messagebox: エラー: [q47(5):3] " + kNameCut}},
        {"scenario play " + game + " " + out + " --game --auto --label q47_start",
         1,
         {"messagebox: エラー: [q47(2):1] " + kTitleCut, "messagebox: エラー: [q47(5):3] " + kNameCut}},
        {"game textwin " + game + " " + out + ".png --name '" + bound + "' 'text'", 0, {}},
        {"game textwin " + game + " " + out + ".png --name '" + past + "' 'text'",
         2,
         {"kesttool: the name is longer than the 256 bytes (CP932) a name keeps"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.substr(0, 60));
        fs::remove_all(dir / "out");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, c.args, "KEST_PLATFORM=headless");
        EXPECT_EQ(run.status, c.status) << run.err.substr(0, 2000);
        const std::string all = "\n" + run.out + run.err;
        for (const std::string& line : c.lines) EXPECT_NE(all.find("\n" + line + "\n"), std::string::npos) << all.substr(0, 2000);
    }
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(PeakKb(), 300L * 1024) << "peak resident size in KB";
#endif
}

}  // namespace
