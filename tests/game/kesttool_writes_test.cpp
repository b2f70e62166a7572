// Every file kesttool writes takes its name through the atomic replace: a symbolic or a hard link
// at an output's name (a page, a capture, an event log, the check's report, an archive, the
// demo's files) is replaced by the new file and its target keeps every byte; a write cut by the
// file-size limit keeps the older file and leaves nothing beside it, and the tool is not killed
// for it but names the cause; `archive pack` takes a link that stays inside the packed folder and refuses one that
// leads out of it. A write a preview keeps in the game folder (--keep-saves) that fails ends the
// command with status 1 and the write's cause.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "tools/common/demo_save.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

enum class Link { Symbolic, Hard };

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A file outside every folder the tool is given, and a link of the kind to it at `name`.
struct Planted {
    fs::path target;
    std::string bytes;
};
Planted PlantLink(const fs::path& name, Link kind, const fs::path& outside, std::string bytes = "") {
    static int count = 0;
    const fs::path target = outside / ("target" + std::to_string(++count));
    if (bytes.empty()) bytes = "someone else's file in place of " + name.filename().string() + "\n";
    kest_test::WriteFile(target, bytes);
    fs::create_directories(name.parent_path());
    if (kind == Link::Symbolic) {
        fs::create_symlink(target, name);
    } else {
        fs::create_hard_link(target, name);
    }
    return {target, bytes};
}

// A short input script: clicks that turn the first pages.
std::string PageTurnScript() {
    std::string script = "100 move 400 300\n";
    for (int32_t t = 2000; t <= 8000; t += 2000) script += std::to_string(t) + " button left down\n+50 button left up\n";
    return script;
}

// The writing commands, each with the output names it writes, on the demo game (`game`) and
// the small inputs made beside it in `dir`.
struct WriteCase {
    const char* what;
    std::string args;
    std::vector<fs::path> outputs;
};

std::vector<WriteCase> WritingCommands(const kest_test::TempDir& dir) {
    const fs::path game = GameDir(dir);
    const std::string g = Quoted(game);
    const std::string script = Quoted(dir / "script.txt");
    return {
        {"scenario play", "scenario play " + g + " " + Quoted(dir / "play") + " --events --script " + script,
         {dir / "play/page-0001.png", dir / "play/events.txt"}},
        {"scenario play --game", "scenario play " + g + " " + Quoted(dir / "gameplay") + " --game --events --script " + script,
         {dir / "gameplay/events.txt"}},
        {"minigame play", "minigame play " + g + " " + Quoted(dir / "mini") + " --mode 1 --song 101 --script " + Quoted(dir / "mini.txt"),
         {dir / "mini/events.txt"}},
        {"game gallery", "game gallery " + g + " " + Quoted(dir / "gallery"), {dir / "gallery/pictures.png"}},
        {"game fin", "game fin " + g + " " + Quoted(dir / "fin") + " --seed 7 --at 0", {dir / "fin/fin-0.png"}},
        {"game textwin", "game textwin " + g + " " + Quoted(dir / "textwin.png") + " text", {dir / "textwin.png"}},
        {"game nameq", "game nameq " + g + " " + Quoted(dir / "nameq.png") + " 'Keep?'", {dir / "nameq.png"}},
        {"scenario check", "scenario check " + g, {game / "debug.txt"}},
        {"archive pack", "archive pack " + Quoted(dir / "pack") + " " + Quoted(dir / "packed.arc"), {dir / "packed.arc"}},
        {"lzss encode", "lzss encode " + Quoted(dir / "plain.bin") + " " + Quoted(dir / "plain.lzss"), {dir / "plain.lzss"}},
        {"demo", "demo " + Quoted(dir / "demo"),
         {dir / "demo/data/scenario/q47.csv", dir / "demo/data/pic/bg/bg001.png", dir / "demo/game.ini"}},
    };
}

// The inputs of the writing commands: the demo game, the script, a folder to pack and a file to
// compress (64 KiB that do not compress, so that a cut write cuts it).
void MakeInputs(const kest_test::TempDir& dir) {
    MakeToolDemoFolder(dir);
    kest_test::WriteFile(dir / "script.txt", PageTurnScript());
    // The minigame left with Escape; every later wait for a press answered.
    std::string mini = "6000 key 27 down\n12000 key 27 up\n";
    for (int32_t t = 12500; t < 40000; t += 400) mini += std::to_string(t) + " key 32 down\n" + std::to_string(t + 50) + " key 32 up\n";
    kest_test::WriteFile(dir / "mini.txt", mini);
    std::string noise(65536, '\0');
    uint32_t state = 1;
    for (char& c : noise) {
        state = state * 214013u + 2531011u;
        c = static_cast<char>(state >> 16);
    }
    kest_test::WriteFile(dir / "plain.bin", noise);
    kest_test::WriteFile(dir / "pack/a.txt", "a");
    kest_test::WriteFile(dir / "pack/sub/b.bin", noise);
}

// One writing command (by its name in WritingCommands), once with symbolic links and once with
// hard links at every output name it writes.
class KesttoolLinkedOutputs : public ::testing::TestWithParam<const char*> {};

TEST_P(KesttoolLinkedOutputs, AreReplacedAndTheirTargetsKept) {
    // The demo writes a whole game, by far the slowest run: one run covers both kinds of link,
    // taking turns over its names.
    const bool once = GetParam() == std::string("demo");
    for (const Link kind : {Link::Symbolic, Link::Hard}) {
        if (once && kind == Link::Hard) break;
        SCOPED_TRACE(once ? "both kinds of link" : kind == Link::Symbolic ? "symbolic links" : "hard links");
        kest_test::TempDir dir;
        MakeInputs(dir);
        if (HasFatalFailure()) return;
        const std::vector<WriteCase> commands = WritingCommands(dir);
        const auto c = std::find_if(commands.begin(), commands.end(), [](const WriteCase& w) { return w.what == std::string(GetParam()); });
        ASSERT_NE(c, commands.end()) << GetParam();
        std::vector<Planted> planted;
        for (const fs::path& name : c->outputs) {
            // The demo merges its keys into a settings file that lacks them (a line of the user's
            // own kept): the file is written, not kept as it is.
            const bool ini = name.filename() == "game.ini";
            const Link planting = once && planted.size() % 2 == 1 ? Link::Hard : kind;
            planted.push_back(PlantLink(name, planting, dir / "outside", ini ? "[mine]\nkey=1\n" : ""));
        }
        const kest_test::ToolRun run = kest_test::Kesttool(dir, c->args);
        EXPECT_NE(run.status, -1) << run.err;
        for (const fs::path& name : c->outputs) {
            struct stat st;
            ASSERT_EQ(lstat(name.c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name << ": not replaced by a regular file\n" << run.err;
            EXPECT_EQ(st.st_nlink, 1u) << name << ": still shares its file with the link's target\n" << run.err;
            EXPECT_EQ(kest_test::ReadFile(name).rfind("someone else's file", 0), std::string::npos) << name;
            EXPECT_EQ(TemporariesBeside(name), std::vector<std::string>{}) << name;
        }
        for (const Planted& p : planted) EXPECT_EQ(kest_test::ReadFile(p.target), p.bytes) << p.target << " was written through";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWritingCommand, KesttoolLinkedOutputs,
                         ::testing::Values("scenario play", "scenario play --game", "minigame play", "game gallery",
                                           "game fin", "game textwin", "game nameq", "scenario check", "archive pack",
                                           "lzss encode", "demo"),
                         game_test::CommandCaseName);

// One command of each way of writing under a file-size limit below its output's size: the whole
// file of a converter, a capture, an event log, the streamed archive and the check's report.
// The tool is not killed, says it failed, and the older file stays whole with nothing beside it.
TEST(KesttoolWrites, AWriteCutByTheFileSizeLimitKeepsTheOlderFile) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const std::string g = Quoted(GameDir(dir));
    const struct {
        const char* what;
        std::string args;
        fs::path output;
        uint64_t limit;
        int status;  // -2: any exit status
    } cases[] = {
        {"lzss encode", "lzss encode " + Quoted(dir / "plain.bin") + " " + Quoted(dir / "plain.lzss"), dir / "plain.lzss", 16384, 1},
        {"game textwin", "game textwin " + g + " " + Quoted(dir / "textwin.png") + " text", dir / "textwin.png", 4096, 1},
        {"minigame play", "minigame play " + g + " " + Quoted(dir / "mini") + " --mode 1 --song 101 --script " + Quoted(dir / "mini.txt"),
         dir / "mini/events.txt", 128, 1},
        {"archive pack", "archive pack " + Quoted(dir / "pack") + " " + Quoted(dir / "packed.arc"), dir / "packed.arc", 16384, 1},
        {"scenario check", "scenario check " + g, GameDir(dir) / "debug.txt", 256, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kest_test::WriteFile(c.output, "the older file");
        kest_test::ToolRun run{};
        {
            // Its lines read through a pipe, which the limit does not cut.
            kest_test::FileSizeLimit limit(c.limit);
            run = kest_test::KesttoolThroughPipe("", c.args);
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        // A line names the output's failed write and the system's cause.
        EXPECT_NE(run.err.find("(File too large))"), std::string::npos) << run.err;
        EXPECT_EQ(kest_test::ReadFile(c.output), "the older file");
        EXPECT_EQ(TemporariesBeside(c.output), std::vector<std::string>{});
    }
}

// `archive pack` names each member by its path below the folder: a link whose target stays
// inside is packed under the link's own name, one that leads outside (to a file or a folder) is
// refused with one line naming it, and nothing is written.
TEST(KesttoolWrites, ArchivePackTakesOnlyWhatLiesInsideTheFolder) {
    kest_test::TempDir dir;
    kest_test::WriteFile(dir / "pack/a.txt", "inside");
    kest_test::WriteFile(dir / "outside/secret.txt", "a file of this disk");
    fs::create_directories(dir / "pack/sub");
    fs::create_symlink("../a.txt", dir / "pack/sub/in.txt");
    const kest_test::ToolRun packed = kest_test::Kesttool(dir, "archive pack " + Quoted(dir / "pack") + " " + Quoted(dir / "in.arc"));
    ASSERT_EQ(packed.status, 0) << packed.err;
    const kest_test::ToolRun list = kest_test::Kesttool(dir, "archive list " + Quoted(dir / "in.arc"));
    EXPECT_EQ(list.out, "6\tA.TXT\n6\tSUB/IN.TXT\n");

    const struct {
        const char* link;
        fs::path target;
    } refused[] = {{"away.txt", dir / "outside/secret.txt"}, {"sub/away", dir / "outside"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.target, dir / "pack" / c.link);
        kest_test::WriteFile(dir / "out.arc", "the older file");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "archive pack " + Quoted(dir / "pack") + " " + Quoted(dir / "out.arc"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kesttool: " + (dir / "pack" / c.link).string() + " is a link that leads outside " + (dir / "pack").string() + "\n");
        EXPECT_EQ(kest_test::ReadFile(dir / "out.arc"), "the older file");
        EXPECT_EQ(TemporariesBeside(dir / "out.arc"), std::vector<std::string>{});
        fs::remove(dir / "pack" / c.link);
    }
}

// Every preview that keeps what it writes (--keep-saves), with a folder in the place of the file
// it writes into the game folder, so that the write fails (the smallest fixture of a full disk or
// a read-only folder, which root does not feel): a quick save from the toolbar, a slot save, the
// settings and the rest of the global data at the end of a screen, a minigame's ranking, a story
// played to its end. The run goes on as the game's does, then ends 1 with a last line that names
// the write and its cause. The same run on the copy of the saves (no --keep-saves) loses
// nothing the folder holds: 0.
TEST(KesttoolWrites, AWriteKeptInTheGameFolderThatFailsEndsOne) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    const std::string g = Quoted(game);
    kest_test::WriteFile(dir / "quick.txt", PlayFromNewGame(ClickBarButton(600, 6) + "3000 close\n"));
    kest_test::WriteFile(dir / "slot.txt", "1500 move " + std::to_string(kDemoSaveList.left + 100) + " " +
                                               std::to_string(kDemoSaveList.top + 45) +
                                               "\n+30 button left down\n+50 button left up\n"
                                               "+500 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n"
                                               "+1500 key escape down\n+40 key escape up\n");
    kest_test::WriteFile(dir / "escape.txt", "1000 key escape down\n1050 key escape up\n");
    kest_test::WriteFile(dir / "close.txt", "2000 close\n");
    const std::string global = "global save data: cannot write save/data0000.sav: a folder has its name";
    const struct {
        const char* what;
        std::string args;
        const char* blocked;  // made a folder in the game folder ("savestream": a file)
        std::string line;     // what the last line says failed
    } cases[] = {
        {"scenario play --game, a quick save", "scenario play " + g + " " + Quoted(dir / "quick") + " --game --script " + Quoted(dir / "quick.txt"),
         "save/quick.sav", "quick save: cannot write save/quick.sav: a folder has its name"},
        {"scenario play --game, the quick save's history copy",
         "scenario play " + g + " " + Quoted(dir / "quick") + " --game --script " + Quoted(dir / "quick.txt"), "savestream",
         "quick save: the \"history\" copy was not written: the save folder \"savestream\" is not a folder"},
        {"game saveload --mode save", "game saveload " + g + " --mode save --script " + Quoted(dir / "slot.txt"), "save/data001.sav",
         "save: cannot write save/data001.sav: a folder has its name"},
        {"game config", "game config " + g + " --script " + Quoted(dir / "escape.txt"), "save/data0000.sav", global},
        {"game title", "game title " + g + " --script " + Quoted(dir / "close.txt"), "save/data0000.sav", global},
        {"minigame play", "minigame play " + g + " " + Quoted(dir / "mini") + " --mode 1 --song 101 --script " + Quoted(dir / "mini.txt"),
         "save/data0000.sav", global},
        {"scenario play --game --answers 1 --auto", "scenario play " + g + " " + Quoted(dir / "auto") + " --game --answers 1 --auto",
         "save/data0000.sav", global},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game / c.blocked);
        const bool file = c.blocked == std::string("savestream");
        if (file) {
            kest_test::WriteFile(game / c.blocked, "a file");
        } else {
            fs::create_directories(game / c.blocked);
        }
        kest_test::ToolRun run = kest_test::Kesttool(dir, c.args + " --keep-saves");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        // The last line: "a write ... failed: <line>", or "<n> writes ... failed, the first: <line>"
        // where the run wrote the global data more than once.
        const size_t last = run.err.rfind("\nkesttool: ", run.err.size() - 2);
        const std::string lastLine = run.err.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_NE(lastLine.find(" into the game folder failed"), std::string::npos) << run.err;
        EXPECT_EQ(lastLine.substr(lastLine.size() - std::min(lastLine.size(), c.line.size() + 1)), c.line + "\n") << run.err;
        run = kest_test::Kesttool(dir, c.args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err.find("kesttool: a write into the game folder failed"), std::string::npos) << run.err;
        EXPECT_EQ(fs::is_directory(game / c.blocked), !file);
        fs::remove_all(game / c.blocked);
    }
}

// A write that fails in the preview's own copy of the saves (the folder's "save" is a plain file,
// so the copy's is too) loses nothing of the folder: no line on standard error reads as if the
// folder lost something, the status stays 0, and the folder's log says where the write failed.
TEST(KesttoolWrites, AWriteThatFailsInTheCopyOfTheSavesIsSaidAsSuch) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    const std::string g = Quoted(game);
    kest_test::WriteFile(dir / "close.txt", "2000 close\n");
    fs::remove_all(game / "save");
    kest_test::WriteFile(game / "save", "a file");
    for (const std::string args :
         {"scenario play " + g + " " + Quoted(dir / "auto") + " --game --answers 1 --auto", "game saveload " + g + " --script " + Quoted(dir / "close.txt"),
          "minigame play " + g + " " + Quoted(dir / "mini") + " --mode 1 --song 101 --script " + Quoted(dir / "mini.txt")}) {
        SCOPED_TRACE(args);
        fs::remove(game / "log_system.txt");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err.find("cannot write save/data0000.sav"), std::string::npos) << run.err;
        const std::string log = kest_test::ReadFile(game / "log_system.txt");
        EXPECT_NE(log.find("global save data: cannot write save/data0000.sav in the preview's copy of the saves: "), std::string::npos)
            << log;
        EXPECT_EQ(kest_test::ReadFile(game / "save"), "a file");
    }
}

}  // namespace
