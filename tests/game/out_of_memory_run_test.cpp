// Memory that cannot be had: no program aborts. A plain size that the packed input cannot yield
// is refused before it is allocated; kesttool under a tight memory limit ends with its line and
// status 1; the game ends through its fatal box with "out of memory" in its log; a picture whose
// pixels cannot be allocated is logged as such (not as a damaged file) and the play goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/game/game_fixture.h"
#include "tests/game/run_checks.h"
#include "tests/render/picture_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

struct LimitedRun {
    int status;  // -1 when a signal ended the shell
    std::string err;
    std::string log;  // the game folder's "log_system.txt", as UTF-8
};

// The command under a virtual memory limit of `limitKb`, through a shell as a user would.
LimitedRun Limited(const kest_test::TempDir& dir, int limitKb, const std::string& command) {
    const std::string line = "cd / && sh -c 'ulimit -v " + std::to_string(limitKb) + "; exec " + command + "' > '" +
                             (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kest_test::ReadFile(dir / "err.txt"),
            kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"))};
}

std::string GameCommand(const kest_test::TempDir& dir, const fs::path& script) {
    return "env XDG_RUNTIME_DIR=" + OwnRuntimeDir(dir).string() + " KEST_PLATFORM=headless KEST_GAME_DIR=" +
           GameDir(dir).string() + " KEST_SCRIPT=" + script.string() + " " + std::string(KEST_GAME_BUILD_DIR) + "/halvenne";
}

TEST(OutOfMemoryRun, APlainSizeThePackedInputCannotYieldIsRefusedBeforeItIsAllocated) {
    kest_test::TempDir dir;
    kest_test::WriteFile(dir / "in.lz", std::string(20, '\x00'));
    const struct {
        const char* size;
        int status;
        std::string err;
    } cases[] = {
        {"4294967295", 1,
         "kesttool: " + (dir / "in.lz").string() + " (20 bytes) expands to at most 180 bytes; the plain size 4294967295 is larger\n"},
        {"181", 1, "kesttool: " + (dir / "in.lz").string() + " (20 bytes) expands to at most 180 bytes; the plain size 181 is larger\n"},
        // Up to the bound the decode itself judges the data.
        {"180", 1, "kesttool: " + (dir / "in.lz").string() + " ends before 180 bytes are produced\n"},
        {"16", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "lzss decode " + (dir / "in.lz").string() + " " + (dir / "out.bin").string() + " " + c.size);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(OutOfMemoryRun, UnderATightLimitEveryProgramEndsWithItsLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any small limit allows";
#endif
    const std::string fatalBox = "messagebox: システムエラー: 致命的エラーが発生しました。復旧できません。(8007000E)";
    const std::string pictureBox = "messagebox: エラー: ロード失敗 Load (8007000e)";
    const struct {
        const char* name;
        int limitKb;
        bool game;  // else `kesttool demo`
        bool hugeBackground;  // the first page's background declares 8192 x 8192 (256 MB of pixels)
        int status;
        std::vector<std::string> errHolds;
        std::vector<std::string> logHolds;
    } cases[] = {
        {"kesttool demo", 70000, false, false, 1, {"kesttool: out of memory\n"}, {}},
        {"the game, from its start", 70000, true, false, 255,
         {"halvenne: out of memory\n", fatalBox + "\n", "messagebox: システムエラー: システムを終了します\n"}, {"out of memory\n"}},
        {"the game, a picture larger than what is left", 250000, true, true, 0,
         {pictureBox + "\n"},
         {"picture \"pic/bg/bg001.png\": out of memory, its pixels cannot be allocated (Load 8007000e)\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        LimitedRun run;
        if (c.game) {
            MakeGameFolder(dir);
            if (HasFatalFailure()) return;
            if (c.hugeBackground) {
                kest_test::WriteFile(GameDir(dir) / "data" / "pic" / "bg" / "bg001.png",
                                     kest_picture_test::Str(kest_picture_test::ZeroPng(8192, 8192)));
            }
            // Through the first page (its background), then the close box answered.
            kest_test::WriteFile(dir / "script.txt",
                                 FromNewGame("3000 move 400 300\n5000 button left down\n5050 button left up\n"
                                             "7000 answer ok\n7000 close\n"));
            run = Limited(dir, c.limitKb, GameCommand(dir, dir / "script.txt"));
        } else {
            run = Limited(dir, c.limitKb, std::string(KEST_BIN_DIR) + "/kesttool demo " + (dir / "demo").string());
        }
        EXPECT_EQ(run.status, c.status) << run.err.substr(0, 4000);
        EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err.substr(0, 4000);
        for (const std::string& text : c.errHolds) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err.substr(0, 4000);
        for (const std::string& text : c.logHolds) EXPECT_NE(run.log.find(text), std::string::npos) << text << "\n" << run.log;
        EXPECT_EQ(run.log.find("damaged or cut short"), std::string::npos) << run.log;
        if (c.status == 0) {
            // Every box but the close box is the picture's.
            std::vector<std::string> boxes = LinesWithPrefix(run.err, "messagebox: ");
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back(), "messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？");
            boxes.pop_back();
            for (const std::string& box : boxes) EXPECT_EQ(box, pictureBox);
        }
    }
}

}  // namespace
