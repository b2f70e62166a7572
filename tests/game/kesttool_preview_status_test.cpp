// How kesttool's previews say how their run went: a folder that is not a game is refused before
// the run (no result printed), a run that showed error boxes ends with the count line and status
// 1 whatever it printed before, and minigame play refuses a song whose chart cannot be opened
// before the game runs.
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "kesttool_preview_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace preview_status_test {

using preview_fixture::Fill;
using preview_fixture::RunTool;

// The last line of a text, without its line feed.
std::string LastLine(const std::string& text) {
    const size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

bool IsCountLine(const std::string& line) {
    return line.rfind("kesttool: the run showed ", 0) == 0 &&
           (line.size() > 10 && (line.compare(line.size() - 10, 10, " error box") == 0 ||
                                 line.compare(line.size() - 12, 12, " error boxes") == 0));
}

// Every preview on a game folder, with {f} for the folder.
const char* const kPreviews[] = {
    "game textwin {f} {d}/o.png hello",
    "game number {f} {d}/o.png 5",
    "game listframe {f} {d}/o.png pic/parts/common/cmn_select.pgx 40x20",
    "game nameq {f} {d}/o.png hello",
    "game fin {f} {d}/fin --at 100",
    "game menu {f} {d}/o.png one",
    "game dialog {f} {d}/o.png hello",
    "game toolbar {f} {d}/o.png",
    "game config {f}",
    "game title {f}",
    "game saveload {f} --script {d}/empty.txt",
    "game gallery {f} {d}/gallery",
    "minigame play {f} {d}/mini --freeplay",
    "minigame play {f} {d}/mini --mode 1 --song 101",
    "chart flight {f} {d}/c.zbs 100",
    "scenario trace {f}",
    "scenario play {f} {d}/plain --auto",
    "scenario play {f} {d}/play --game --auto",
    "scenario check {f}",
};

std::string WithFolder(std::string args, const std::string& folder) {
    for (size_t at = args.find("{f}"); at != std::string::npos; at = args.find("{f}")) args.replace(at, 3, folder);
    return args;
}

// The files a folder holds, with their sizes: what a refused run must leave as it was.
std::string Listing(const fs::path& folder) {
    std::string out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        out += entry.path().string() + (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "") + "\n";
    }
    return out;
}

// The first line of standard error but kesttool's note that it uses its own modules.
std::string FirstLine(const std::string& err) {
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line))
        if (line.find("; using the modules built beside kesttool in ") == std::string::npos) return line;
    return "";
}

// A folder that is not a game is refused before the run: status 1, its line first, nothing of a
// run on standard output, and nothing written into it (no log, no check report). A folder whose
// config.cfg gives the game none of its start keys (an empty folder, a copy of the demo without
// it or with one past the settings reader's bound) is named by that first, in the game's words,
// not by the boxes and load faults that follow it (the trace and the plain play, which play a
// folder without settings on their own defaults, name it before the project's faults).
TEST(KesttoolPreviewStatus, AFolderThatIsNotAGameIsRefusedBeforeTheRun) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    fs::create_directories(dir / "empty");
    kest_test::WriteFile(dir / "empty.txt", "");
    kest_test::WriteFile(dir / "notes.txt", "100 1\n");
    ASSERT_EQ(RunTool(dir, Fill("chart make {d}/notes.txt {d}/c.zbs", dir)).status, 0);
    const fs::path config = GameDir(dir) / "config.cfg";
    const std::string settings = kest_test::ReadFile(config);
    const std::string missing =
        "kesttool: settings: \"config.cfg\" is missing: no module folder and no archive folder is set, so the game looks "
        "for them in the game folder itself; the file is not created at exit";
    const struct {
        const char* name;
        std::string folder;
        std::function<void()> spoil;  // spoils the copy of the demo
        std::string first;            // the first line of standard error
    } folders[] = {
        {"an empty folder", "{d}/empty", [] {}, missing},
        {"no folder", "{d}/nothing-here", [] {}, "kesttool: not a folder: " + (dir / "nothing-here").string()},
        {"the demo without config.cfg", "{g}", [&] { fs::remove(config); }, missing},
        {"the demo with config.cfg of 16 MiB + 1", "{g}",
         [&] { kest_test::WriteFile(config, settings + std::string((16u << 20) + 1 - settings.size(), ';')); },
         "kesttool: settings: \"config.cfg\" is larger than the settings reader's bound of 16 MiB (16777217 bytes): none "
         "of it is read"},
    };
    for (const auto& f : folders) {
        f.spoil();
        const std::string before = Listing(dir / "empty") + Listing(GameDir(dir));
        for (const char* preview : kPreviews) {
            SCOPED_TRACE(std::string(preview) + " on " + f.name);
            const kest_test::ToolRun run = RunTool(dir, Fill(WithFolder(preview, f.folder), dir));
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(FirstLine(run.err), f.first) << run.err;
            EXPECT_EQ(Listing(dir / "empty") + Listing(GameDir(dir)), before);
        }
        kest_test::WriteFile(config, settings);
    }
}

// On the demo with one picture removed, the preview that needs it runs to its end (its usual last
// line) and then says how many error boxes it showed, with status 1.
TEST(KesttoolPreviewStatus, ARunThatShowedErrorBoxesEndsWithTheCountLine) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "empty.txt", "");
    const struct {
        const char* picture;  // removed from the demo's pic/parts/
        const char* args;
        const char* last;     // the run's last line on standard output
    } cases[] = {
        {"title/btn.pgx", "game title {g}", "closed"},
        {"config/cfg_textbtn.pgx", "game config {g}", "close cancel"},
        {"save/save.pgx", "game saveload {g} --script {d}/empty.txt", "closed"},
        {"memory/memory.pgx", "game gallery {g} {d}/gallery", "off"},
        {"staffroll/fin.pgx", "game fin {g} {d}/fin --at 100", "alpha"},
        {"game/game.pgx", "minigame play {g} {d}/mini --mode 1 --song 101", "closed at"},
    };
    const fs::path parts = GameDir(dir) / "data/pic/parts";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string kept = kest_test::ReadFile(parts / c.picture);
        ASSERT_TRUE(fs::remove(parts / c.picture));
        const kest_test::ToolRun run = RunTool(dir, Fill(c.args, dir));
        kest_test::WriteFile(parts / c.picture, kept);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(LastLine(run.out).find(c.last), std::string::npos) << run.out;
        EXPECT_TRUE(IsCountLine(LastLine(run.err))) << run.err;
    }
}

// A game of the minigame that cannot play its chart is refused before it runs: one line naming
// the song, no result line, no "ended".
TEST(KesttoolPreviewStatus, MinigameRefusesASongWithoutItsChartBeforeTheRun) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    fs::remove(GameDir(dir) / "data/score/zb_song01_e.zbs");
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        // Song 1 is in the music table with an empty %score% cell; song 101's easy chart is gone.
        {"--mode 0 --song 1", "kesttool: song 1 has no chart: its %score% cell is empty\n"},
        {"--mode 1 --song 1 --easy", "kesttool: song 1 has no chart: its %score% cell is empty\n"},
        {"--mode 1 --song 101 --easy", "kesttool: the chart of song 101 cannot be opened: score/zb_song01_e.zbs\n"},
        {"--mode 0 --song 99", "kesttool: song 99 has no chart: the game's music table has no entry naming one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const kest_test::ToolRun run = RunTool(dir, Fill("minigame play {g} {d}/mini ", dir) + c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line);
    }
}

// A project the game's start ends on before its title (its first chapter defines a label twice,
// so no listed script loads whole) is played by no tool either: the scenario runs and the
// previews on the game's set-up say the game's lines, "the game ends before its title" last,
// show no page and end with the game's status 1 (the count line of the box after it), writing
// nothing into the folder.
TEST(KesttoolPreviewStatus, AProjectTheGameEndsBeforeItsTitleIsNotPlayed) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path chapter = GameDir(dir) / "data/scenario/q47.csv";
    kest_test::WriteFile(chapter, kest_test::ReadFile(chapter) + "200,@q47_start,,,,,,,\r\n");
    const std::string ends =
        "kesttool: scenario/_project: no listed script file loaded whole (4 listed): there is no script to start\n"
        "kesttool: the game ends before its title: the scripts and tables could not be loaded (80004005)\n"
        "kesttool: the run showed 1 error box\n";
    fs::remove(GameDir(dir) / "log_system.txt");
    for (const char* args : {"scenario play {g} {d}/play --game --auto", "scenario play {g} {d}/plain --auto",
                             "scenario trace {g}", "game title {g}"}) {
        SCOPED_TRACE(args);
        const kest_test::ToolRun run = RunTool(dir, Fill(args, dir));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        ASSERT_GE(run.err.size(), ends.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - ends.size()), ends) << run.err;
        // Refused before the run, the folder gets no log of it.
        EXPECT_FALSE(fs::exists(GameDir(dir) / "log_system.txt"));
    }
}

// On --auto a scenario run is to reach the story's end: any other end is a stop, with a line
// that says "stopped" on standard output, "kesttool: the run stopped ..." on standard error and
// status 1. The trace plays no waits and answers its menus itself, so only the loop and a menu
// that offers no entry to choose stop it. Before, a wait that never ended and a menu nobody
// answered ended the plays with status 0.
TEST(KesttoolPreviewStatus, AnAutoRunThatDoesNotReachTheStorysEndStopped) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path chapter = GameDir(dir) / "data/scenario/q47.csv";
    const std::string head = "%line%,%seq%,%effect%,%text%\n1,@q47_start,,\n";
    const struct {
        const char* what;
        std::string rows;      // after the label row
        const char* play;      // what the plays' stop line starts with
        const char* trace;     // the trace's last run line ("" for its stop line as the plays')
    } cases[] = {
        // An hour's wait that no click passes: the idle end of the plays.
        {"a wait that outlasts the run", "2,,<wait time=3600000 skip=false>,a\n3,$exit normal,,\n",
         "stopped waiting at ", "ended at $exit normal after 1 pages"},
        // A choice menu that --auto does not answer.
        {"a menu", "2,,,a\n3,$menu_begin,,\n↓,\"$menu_item 1,x,done\",,\n↓,$menu_end,,\n4,*done,,\n5,$exit normal,,\n",
         "stopped waiting at choice menu in q47(", "ended at $exit normal after 1 pages"},
        // A story that loops back to its page.
        {"a loop", "2,,,a\n3,$go q47_start,,\n", "stopped in a loop at ", ""},
        // A menu whose only entry is hidden: nothing can answer it, so the run ends there.
        {"a menu with no entry to choose",
         "2,,,a\n3,$menu_begin,,\n↓,\"$menu_item 1,x,done,0\",,\n↓,$menu_end,,\n4,*done,,\n5,$exit normal,,\n",
         "stopped at q47(3): the choice menu offers no entry to choose\n", ""},
    };
    const char* const commands[] = {"scenario play {g} {d}/plain --auto --label q47_start",
                                    "scenario play {g} {d}/game --game --auto --label q47_start",
                                    "scenario trace {g} --label q47_start"};
    for (const auto& c : cases) {
        ASSERT_TRUE(kest_test::WriteTable(chapter, head + c.rows));
        for (const char* command : commands) {
            SCOPED_TRACE(std::string(c.what) + ": " + command);
            const kest_test::ToolRun run = RunTool(dir, Fill(command, dir));
            const bool trace = std::string(command).rfind("scenario trace", 0) == 0;
            if (trace && *c.trace != 0) {
                EXPECT_EQ(run.status, 0) << run.out << run.err;
                EXPECT_NE(run.out.find(std::string(c.trace) + "\n"), std::string::npos) << run.out;
                continue;
            }
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            if (!trace || std::string(c.play).rfind("stopped waiting", 0) != 0) {
                EXPECT_NE(run.out.find(c.play), std::string::npos) << run.out;
            }
            EXPECT_EQ(run.out.find("ended "), std::string::npos) << run.out;
            EXPECT_NE(run.err.find("kesttool: the run stopped "), std::string::npos) << run.err;
        }
    }
}

// A run its input script drives ends with the script: the idle end after the script's last line
// and the script's close keep status 0, on --auto too for the close. Every page picture written
// has its page line: the page that shows when the run ends gets its line with "-> none" (before,
// its picture was written without one); a page held before its text shows has neither.
TEST(KesttoolPreviewStatus, ARunItsScriptDrivesKeepsZeroWhenItEndsWithTheScript) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv",
                                      "%line%,%seq%,%effect%,%text%\n1,@q47_start,,\n2,,,a\n3,,<wait time=3600000 skip=false>,b\n"
                                      "4,$exit normal,,\n"));
    kest_test::WriteFile(dir / "idle.txt", "0 move 400 300\n");
    // Closed while auto play is held by the hour's wait of the second page.
    kest_test::WriteFile(dir / "close.txt", "20000 close\n");
    // Closed while the first page shows, waiting for a click.
    kest_test::WriteFile(dir / "early.txt", "3000 close\n");
    const struct {
        const char* args;
        const char* last;
        const char* pages;  // the page lines' starts up to their results
    } cases[] = {
        {"scenario play {g} {d}/out-plain --label q47_start --script {d}/idle.txt", "stopped waiting at page in q47(2)\n",
         "page 1 q47_start:2 -> none"},
        {"scenario play {g} {d}/out-game --game --label q47_start --script {d}/idle.txt", "stopped waiting at page in q47(2)\n",
         "page 1 q47_start:2 -> none"},
        {"scenario play {g} {d}/out-plain --auto --label q47_start --script {d}/close.txt", "closed at ", "page 1 q47_start:2 -> 1"},
        {"scenario play {g} {d}/out-game --game --auto --label q47_start --script {d}/close.txt", "closed at ", "page 1 q47_start:2 -> 1"},
        {"scenario play {g} {d}/out-plain --label q47_start --script {d}/early.txt", "closed at ", "page 1 q47_start:2 -> none"},
        {"scenario play {g} {d}/out-game --game --label q47_start --script {d}/early.txt", "closed at ", "page 1 q47_start:2 -> none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(dir / "out-plain");
        fs::remove_all(dir / "out-game");
        const kest_test::ToolRun run = RunTool(dir, Fill(c.args, dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(c.last), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("kesttool: the run stopped"), std::string::npos) << run.err;
        // The page lines without their times, names, texts and sound parts.
        std::string pages;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch page;
            if (std::regex_search(line, page, std::regex("^(page [0-9]+ [^ ]+) [0-9]+ ms (-> [^ ]+) "))) {
                pages += (pages.empty() ? "" : "\n") + page[1].str() + " " + page[2].str();
            }
        }
        EXPECT_EQ(pages, c.pages) << run.out;
        const fs::path out = dir / (std::string(c.args).find("--game") != std::string::npos ? "out-game" : "out-plain");
        EXPECT_TRUE(fs::exists(out / "page-0001.png"));
        EXPECT_FALSE(fs::exists(out / "page-0002.png"));
    }
}

// A menu that offers no entry to choose ends the story there whatever drives the run: a run its
// input script drives stops there too, with the same lines and status 1.
TEST(KesttoolPreviewStatus, AMenuThatOffersNoEntryStopsAScriptedRun) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv",
                                      "%line%,%seq%,%effect%,%text%\n1,@q47_start,,\n2,$menu_begin,,\n"
                                      "↓,\"$menu_item 1,x,done,0\",,\n↓,$menu_end,,\n3,*done,,\n4,$exit normal,,\n"));
    kest_test::WriteFile(dir / "idle.txt", "0 move 400 300\n");
    for (const char* args : {"scenario play {g} {d}/plain --label q47_start --script {d}/idle.txt",
                             "scenario play {g} {d}/game --game --label q47_start --script {d}/idle.txt"}) {
        SCOPED_TRACE(args);
        const kest_test::ToolRun run = RunTool(dir, Fill(args, dir));
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_EQ(LastLine(run.out), "stopped at q47(2): the choice menu offers no entry to choose") << run.out;
        EXPECT_NE(run.err.find("kesttool: the run stopped at q47(2): the choice menu offers no entry to choose\n"),
                  std::string::npos)
            << run.err;
    }
}


// An --answers id that no entry of the demo's menu in q47 offers is refused alike by every command that takes --answers:
// "kesttool: the choice menu in q47(24) offers no entry <id>", status 1, no error box, and no
// branch plays past the menu (the plays then wait at it, on --auto a stop). Before, the plain
// play handed the id to the player: its error box, then a branch nobody chose to the story's end.
TEST(KesttoolPreviewStatus, AnAnswerNoEntryOffersIsRefusedByEveryCommand) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const struct {
        const char* command;
        const char* last;  // the last line of standard output that is no flag
    } commands[] = {
        {"scenario play {g} {d}/plain --auto --answers {id}", "stopped waiting at choice menu in q47(24)"},
        {"scenario play {g} {d}/game --game --auto --answers {id}", "stopped waiting at choice menu in q47(24)"},
        {"scenario trace {g} --answers {id}", "term"},
    };
    for (const char* id : {"9"}) {
        for (const auto& c : commands) {
            std::string command = c.command;
            command.replace(command.find("{id}"), 4, id);
            SCOPED_TRACE(command);
            const kest_test::ToolRun run = RunTool(dir, Fill(command, dir));
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.err.find(std::string("kesttool: the choice menu in q47(24) offers no entry ") + id + "\n"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("ended "), std::string::npos) << run.out;
            const size_t flags = run.out.find("\nflag ");
            EXPECT_EQ(LastLine(run.out.substr(0, flags == std::string::npos ? run.out.size() : flags + 1)), c.last) << run.out;
        }
    }
}


// A close by the input script ends a screen preview at every moment of it, as the game and the
// other previews end on a close: the command's close line last, nothing on standard error but
// the close's question, status 0. Before, game config failed with "the window was closed while
// the page ran" and status 1 at every moment but the idle end's.
TEST(KesttoolPreviewStatus, AScriptsCloseEndsTheScreenPreviewsWithZeroAtEveryMoment) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const struct {
        const char* args;
        const char* last;  // the pattern of the last line
    } previews[] = {
        {"game config {g} --script {d}/close.txt", "[0-9]+ closed"},
        {"game config {g} --page volume --script {d}/close.txt", "[0-9]+ closed"},
        {"game title {g} --script {d}/close.txt", "closed"},
        // Its script runs from the game's start: an early close comes while the game starts.
        {"game saveload {g} --script {d}/close.txt", "[0-9]+ closed|closed at [0-9]+ ms, while the game started"},
    };
    for (const int32_t ms : {0, 300, 700, 1500, 3000, 6000, 12000}) {
        kest_test::WriteFile(dir / "close.txt", std::to_string(ms) + " close\n");
        for (const auto& p : previews) {
            SCOPED_TRACE(std::to_string(ms) + " ms: " + p.args);
            const kest_test::ToolRun run = RunTool(dir, Fill(p.args, dir));
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(p.last))) << run.out;
            EXPECT_EQ(run.err.find("kesttool:"), std::string::npos) << run.err;
        }
    }
}

// Both plays treat a scene fade the page waits for alike, as the game does: the first page
// brings the window in with the page's fade in both, a waited fade of an hour holds the run
// until the idle end cuts it (on --auto a stop: "stopped waiting at stage in ...", status 1,
// since no click passes it and only the skip key would), and a short one is waited for and
// passed. Before, the plain play showed its window from the start, so a waited fade on the
// first page ran only in the --game play: the plain one reached `$exit` with 0 where --game
// stopped with 1.
TEST(KesttoolPreviewStatus, BothPlaysTreatAWaitedSceneFadeAlike) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const std::string head = "%line%,%seq%,%bg%,%effect%,%text%\n1,@q47_start,,,\n";
    const struct {
        const char* what;
        std::string rows;  // after the label row
        int status;
        const char* last;  // the last line of both plays
    } cases[] = {
        {"an hour's fade on the first page", "2,,,<s_fade time=3600000 wa>,a\n3,,,,b\n4,$exit normal,,,\n", 1,
         "stopped waiting at stage in q47(2)"},
        {"an hour's fade on a later page", "2,,,,a\n3,,1,<s_fade time=3600000 wa>,b\n4,$exit normal,,,\n", 1,
         "stopped waiting at stage in q47(3)"},
        {"fades of 3 s", "2,,,<s_fade time=3000 wa>,a\n3,,1,<s_fade time=3000 wa>,b\n4,$exit normal,,,\n", 0,
         "ended at $exit normal after 2 pages"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv", head + c.rows));
        for (const char* command : {"scenario play {g} {d}/plain --auto --label q47_start",
                                    "scenario play {g} {d}/game --game --auto --label q47_start"}) {
            SCOPED_TRACE(std::string(c.what) + ": " + command);
            const kest_test::ToolRun run = RunTool(dir, Fill(command, dir));
            EXPECT_EQ(run.status, c.status) << run.out << run.err;
            EXPECT_EQ(LastLine(run.out), c.last) << run.out;
        }
    }
}

}  // namespace preview_status_test
