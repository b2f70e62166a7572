// Allocation failures on purpose, through the allocation-fault hook of the builds that link it
// (KEST_ALLOC_FAULTS, on in the sanitized build that scripts/sanitize makes): each command and
// the game, with the n-th allocation failing or with fewer bytes than they need, for points
// spread over a run that has all it needs. Every such run ends with its out-of-memory line and
// status (kesttool 1, the game its fatal box and 255), never a signal, an abort or a sanitizer
// report (the sanitizers stop the process with a failing status and write their report), and
// no "kesttool: " line without its words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"
#include "tests/game/run_checks.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

struct Command {
    const char* name;
    const char* args;  // kesttool's words ({g} the game folder, {d} the test folder); empty: the game
    int countPoints;   // runs with the n-th allocation failing
    int bytePoints;    // runs with a byte budget
};

// The commands the out-of-memory reports came from. The longer plays take fewer points, so
// that each case stays within a minute under the sanitizers.
const Command kCommands[] = {
    {"plain play", "scenario play {g} {d}/out --auto --answers 3", 4, 3},
    {"game play", "scenario play {g} {d}/out --game --auto --answers 3", 2, 2},
    {"title", "game title {g} --script {d}/close.txt", 4, 8},
    {"check", "scenario check {g}", 6, 3},
    {"textwin", "game textwin {g} {d}/tw.png Good", 6, 4},
    {"the game", "", 6, 4},
};

// A case's name in GoogleTest's output.
void PrintTo(const Command& command, std::ostream* os) { *os << command.name; }

struct FaultRun {
    int status;  // -1 when a signal ended it
    std::string err;
    std::string report;  // the hook's lines
};

std::string Filled(std::string text, const kest_test::TempDir& dir) {
    for (size_t at; (at = text.find("{g}")) != std::string::npos;) text.replace(at, 3, GameDir(dir).string());
    for (size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, dir.path().string());
    return text;
}

FaultRun RunWithFault(const kest_test::TempDir& dir, const Command& command, const std::string& fault) {
    fs::remove(dir / "report.txt");
    fs::remove_all(dir / "out");
    const std::string program = *command.args == '\0'
                                    ? "env KEST_PLATFORM=headless KEST_GAME_DIR='" + GameDir(dir).string() + "' KEST_SCRIPT='" +
                                          (dir / "game.txt").string() + "' '" + std::string(KEST_GAME_BUILD_DIR) + "/halvenne'"
                                    : std::string(KEST_BIN_DIR) + "/kesttool " + Filled(command.args, dir);
    const std::string line = "cd / && XDG_RUNTIME_DIR='" + OwnRuntimeDir(dir).string() + "' KEST_ALLOC_FAIL='" + fault +
                             "' KEST_ALLOC_FAIL_REPORT='" + (dir / "report.txt").string() + "' " + program + " > '" +
                             (dir / "stdout.txt").string() + "' 2> '" + (dir / "stderr.txt").string() + "'";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kest_test::ReadFile(dir / "stderr.txt"),
            kest_test::ReadFile(dir / "report.txt")};
}

// The number after `word` in the hook's report, 0 when it is not there.
uint64_t Reported(const std::string& report, const std::string& word) {
    const size_t at = report.find(word + " ");
    return at == std::string::npos ? 0 : std::strtoull(report.c_str() + at + word.size() + 1, nullptr, 10);
}

class AllocFaultRun : public ::testing::TestWithParam<Command> {};

TEST_P(AllocFaultRun, EndsWithItsOutOfMemoryLineWhereverAnAllocationFails) {
#ifndef KEST_ALLOC_FAULTS
    GTEST_SKIP() << "the allocation-fault hook is linked only into builds with KEST_ALLOC_FAULTS (scripts/sanitize)";
#endif
    const Command& command = GetParam();
    const bool game = *command.args == '\0';
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "close.txt", "3000 close\n");
    kest_test::WriteFile(dir / "game.txt", "3000 answer ok\n3000 close\n");
    const FaultRun free = RunWithFault(dir, command, "0");
    ASSERT_EQ(free.status, 0) << free.err.substr(0, 2000);
    const uint64_t allocations = Reported(free.report, "allocations");
    const uint64_t peak = Reported(free.report, "peak");
    ASSERT_GT(allocations, 0u) << free.report;
    ASSERT_GT(peak, 0u) << free.report;
    std::vector<std::string> faults;
    for (int i = 1; i <= command.countPoints; ++i) faults.push_back(std::to_string(allocations * i / (command.countPoints + 1)));
    for (int i = 1; i <= command.bytePoints; ++i) faults.push_back("bytes:" + std::to_string(peak * i / (command.bytePoints + 1)));
    for (const std::string& fault : faults) {
        SCOPED_TRACE("KEST_ALLOC_FAIL=" + fault);
        const FaultRun run = RunWithFault(dir, command, fault);
        // A run can take another way than the free one (what is left of a budget) and need
        // less: one that never met the fault must have succeeded.
        if (Reported(run.report, "failed") == 0) {
            EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
            continue;
        }
        EXPECT_EQ(run.status, game ? 255 : 1) << run.err.substr(0, 4000);
        EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err.substr(0, 4000);
        if (game) {
            EXPECT_NE(run.err.find("halvenne: out of memory\n"), std::string::npos) << run.err.substr(0, 4000);
            EXPECT_NE(run.err.find("messagebox: システムエラー: 致命的エラーが発生しました。復旧できません。(8007000E)\n"), std::string::npos)
                << run.err.substr(0, 4000);
            continue;
        }
        const std::vector<std::string> lines = LinesWithPrefix(run.err, "kesttool:");
        ASSERT_FALSE(lines.empty()) << run.err.substr(0, 4000);
        EXPECT_EQ(lines.back(), "kesttool: out of memory") << run.err.substr(0, 4000);
        for (const std::string& line : lines) EXPECT_GT(line.size(), std::string("kesttool: ").size()) << run.err.substr(0, 4000);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, AllocFaultRun, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

}  // namespace
